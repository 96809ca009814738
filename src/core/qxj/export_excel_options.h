#pragma once

#include <string>
#include <vector>
#include <optional>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// Text form: "ExportExcelValidationException: " followed by the message.
class ExportExcelValidationException : public FernhollowException {
public:
    explicit ExportExcelValidationException(const std::string& message) : FernhollowException(message) {}
    std::string toString() const { return "ExportExcelValidationException: " + std::string(what()); }
};

enum class ExportGroupingMode { none, alternatingGroups };

struct ExportExcelOptions {
    std::string sourceTableName;
    std::string outputFolder;
    std::string fileName;
    bool includeDateTime = false;
    bool worksheetNameFromTable = true;
    bool freezeTopRow = false;
    bool autoFilterHeaderRow = false;
    bool autoColumnWidths = false;
    ExportGroupingMode groupingMode = ExportGroupingMode::none;
    std::optional<std::string> groupField;
    bool includeAllFields = true;
    std::vector<std::string> selectedFieldNames;

    bool operator==(const ExportExcelOptions&) const = default;

    // Throws ExportExcelValidationException with the first failing message.
    void validate() const;

    // Options of an Export to Excel task: the upstream table (getTableNameForTask) and the task's
    // configuration text (path|fields|datetime|sheet1|layout segments 4..9).
    static ExportExcelOptions fromExportExcelTask(const std::string& upstreamTableName, const std::string& inputData);
};

}  // namespace fernhollow
