#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/records/acl_field.h"
#include "core/sql_generators/csv_reader_file.h"

namespace fernhollow {

// An Import Data task's output fields derived from its saved settings, for a loaded flow that
// carries none. True when it set the task's fields (and its settings status). Reading a CSV
// header can throw (an unreadable file, a header that is not text in its chosen encoding); the
// task then stays.
bool restoreImportDataOutputFieldsIfNeeded(AnalyticsTask& task);

// One field per configured column of a wizard configuration (Excel, REST API, JSON, Google
// Sheets: the same columnNames / columnTypes / columnDecimals members); empty when the text does
// not read.
std::vector<AclField> aclFieldsFromExcelImportJson(const std::string& json);
std::vector<AclField> aclFieldsFromJsonImportJson(const std::string& json);
std::vector<AclField> aclFieldsFromRestApiImportJson(const std::string& json);
std::vector<AclField> aclFieldsFromGoogleSheetsImportJson(const std::string& json);
// An ODBC configuration's destination columns, by the DuckDB type each is imported as.
std::vector<AclField> aclFieldsFromOdbcImportJson(const std::string& json);
// One field per named field of a print-report definition's records; empty when it does not read.
std::vector<AclField> aclFieldsFromPrintReportJson(const std::string& json);
// Character fields of length 50 named by the pieces of the file's header record, the first past
// the `linesToSkip` lines the import skips, read as the import reads the file: in the shape's
// encoding (detected when it names none) and with its quote. Empty for a missing file or one
// without that record. "\t" (backslash, t) stands for a tab.
std::vector<AclField> aclFieldsFromCsvPath(const std::string& path, const std::string& delimiter, int linesToSkip = 0,
                                           const CsvTextShape& shape = {});

// The fields of column i of a wizard configuration by its type word; decimals up to `mostDecimals`.
AclField wizardColumnField(const std::string& name, int position, const std::string& typeWord,
                           std::optional<int> decimals, int mostDecimals = 8);

// What the canvas shows of an Import Data task: the kind of source and a table or file name.
struct ImportDataFlowDisplay {
    std::string kind;  // "CSV", "Parquet", "Excel", "JSON", "REST API", "Google Sheets", "ODBC", "Print Report", "PDF Report"
    std::string name;
    bool isConfigured() const { return !kind.empty() && !name.empty(); }
};

struct ImportDataWizardTexts {
    std::optional<std::string> printReportJson = std::nullopt;
    std::optional<std::string> excelImportJson = std::nullopt;
    std::optional<std::string> restApiImportJson = std::nullopt;
    std::optional<std::string> jsonImportJson = std::nullopt;
    std::optional<std::string> googleSheetsImportJson = std::nullopt;
};

ImportDataFlowDisplay importDataFlowDisplay(const std::string& inputData, const std::string& outputTableName,
                                            const std::string& taskName, const ImportDataWizardTexts& texts = {});

}  // namespace fernhollow
