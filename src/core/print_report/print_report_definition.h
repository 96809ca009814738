#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/print_report/report_reader_controller.h"
#include "core/sql_generators/print_report_json_payload.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A definition text that is not JSON, lacks its "import" object or its report path, or a command
// text whose payload cannot be found. Wrong JSON types raise JsonTypeError.
class PrintReportFormatError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// Path to report text; fails with the error the caller should see.
using PrintReportSourceReader = std::function<std::string(const std::string& path)>;

// The full definition document of the controller's state (two-space indentation).
std::string generatePrintReportJson(const ReportReaderController& controller);
// The same without the table names: the form an Import Data task and the command carry.
std::string generatePrintReportJsonForConfig(const ReportReaderController& controller);

struct PrintReportLoadOptions {
    std::optional<std::string> filePathOverride{};
    std::optional<int> maxPreviewLines{};
    std::optional<std::string> tableName{};
};

// Puts the definition into the controller: reads the report again unless the same one is loaded,
// then the table name, the filters (header and footer tests before the detail test) and fields.
void loadPrintReportFromJson(ReportReaderController& controller, const std::string& definition,
                             const PrintReportSourceReader& readSource, const PrintReportLoadOptions& options = {});

// The definition's JSON text from a definition or from an IMPORT PRINT REPORT command text
// (leading comment lines dropped, the quoted payload's doubled quotes made single).
std::string extractPrintReportJsonPayload(const std::string& text);
// The extracted definition re-encoded with two-space indentation.
std::string formatPrintReportJsonForEditor(const std::string& text);

struct PrintReportExpectedField {
    std::string name;
    std::string type;
};

struct PrintReportExpectedFileInfo {
    std::string path;
    std::string tableName;
    std::vector<PrintReportExpectedField> fields;
};

// What a stored definition expects to find; none when it names nothing or does not read.
std::optional<PrintReportExpectedFileInfo> expectedFileInfoFromPrintReportJson(const std::optional<std::string>& text);

// Whether the reader keeps a record type of this name: "Detail", "Header1", "Footer1", and the
// further tests of a definition that names them apart ("Header2", "Footer3").
bool isPrintReportRecordTypeName(const std::string& name);

// "Number", "Date", "DateTime", "Boolean" from a stored dataType (any case); else "String".
std::string printReportFieldTypeFromDataType(const std::string& dataType);

}  // namespace fernhollow
