#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"
#include "core/sql_generators/csv_reader_file.h"
#include "core/models/app_mode.h"
#include "core/task_editors/task_settings_saver.h"

namespace fernhollow {

// The kind of source an Import Data task reads, as the editor names it.
namespace import_kind {
inline constexpr const char* csv = "CSV";
inline constexpr const char* parquet = "Parquet";
inline constexpr const char* excel = "Excel";
inline constexpr const char* printReport = "Print Report";
inline constexpr const char* restApi = "REST API";
inline constexpr const char* json = "JSON";
inline constexpr const char* googleSheets = "Google Sheets";
inline constexpr const char* odbc = "ODBC";
}  // namespace import_kind

// The kind, path, delimiter and count read from an Import Data inputData.
struct ImportDataInitialInput {
    std::string kind = import_kind::csv;
    std::string path;
    std::string delimiter = ",";
    int linesToIgnore = 0;
    bool header = true;  // false: the first line is data
    CsvTextShape shape{};
};

ImportDataInitialInput parseImportDataInitialInput(const std::string& inputData);
std::string encodeImportDataInput(const std::string& kind, const std::string& path, const std::string& delimiter,
                                  int linesToIgnore, bool header = true, const CsvTextShape& shape = {});
// An output table name the application made up rather than one chosen in the CSV wizard.
bool isCsvPlaceholderTableName(const std::string& tableName, const std::string& taskName);

// The Import Data editor's working copy. Wizard results are applied through the apply* calls.
class ImportDataEditorState {
public:
    struct Inputs {
        std::string taskName;
        std::string inputData;
        FieldList outputFields;  // without "Ignore" fields
        AppMode mode = AppMode::NotSelected;
        std::optional<std::string> printReportJson, excelImportJson, restApiImportJson, jsonImportJson,
            googleSheetsImportJson, odbcImportJson;
        std::string outputTableName;
    };
    explicit ImportDataEditorState(const Inputs& inputs);

    // "Excel", "CSV", "Print Report", and in the application's own mode "Parquet", "JSON",
    // "Google Sheets", "REST API", "ODBC"; a stored kind the mode does not offer is listed too.
    std::vector<std::string> offeredKinds() const;
    const std::string& kind() const { return kind_; }
    // Drops what belongs to every other kind; delimiter and count stay.
    void setKind(const std::string& kind);

    const std::string& path() const { return path_; }
    const std::string& delimiter() const { return delimiter_; }
    int linesToIgnore() const { return linesToIgnore_; }
    bool firstLineIsHeader() const { return header_; }
    const CsvTextShape& csvShape() const { return shape_; }
    const FieldList& fileFields() const { return fileFields_; }
    const std::string& csvTableName() const { return csvTableName_; }
    const std::string& parquetTableName() const { return parquetTableName_; }
    // Whether the editor should detect a CSV file's fields on opening.
    bool needsCsvFieldDetection() const;

    void applyCsvResult(const std::string& path, const std::string& delimiter, const std::string& tableName,
                        FieldList fields, int linesToIgnore, bool header = true, const CsvTextShape& shape = {});
    void applyParquetResult(const std::string& path, const std::string& tableName, FieldList fields);
    void setDetectedCsvFields(FieldList fields) { fileFields_ = std::move(fields); }
    // The configuration a wizard kind holds (Excel, REST API, JSON, Google Sheets, ODBC), for its wizard.
    std::optional<std::string> wizardConfigJson(const std::string& kind) const;
    // Excel, REST API, JSON, Google Sheets, ODBC.
    void applyWizardResult(const std::string& kind, const std::string& configJson, const std::string& tableName,
                           FieldList fields);

    // The one-line summary under the kind list, and the "Table name: ..." line (empty for none).
    std::string summary() const;
    std::string tableNameLine() const;
    bool canSave() const;

    struct SaveArguments {
        std::string name;
        std::string config;
        FieldList fields;
        ImportDataSaveResults results;
    };
    SaveArguments saveArguments() const;

private:
    struct WizardSlot {
        std::optional<std::string> json;
        FieldList fields;
        std::string tableName;
    };
    WizardSlot* slot(const std::string& kind);
    const WizardSlot* slot(const std::string& kind) const;

    std::string taskName_;
    AppMode mode_;
    std::string kind_;
    std::string storedKind_;
    std::string path_;
    std::string delimiter_ = ",";
    int linesToIgnore_ = 0;
    bool header_ = true;
    CsvTextShape shape_{};
    FieldList fileFields_;
    std::string csvTableName_, parquetTableName_;
    WizardSlot excel_, restApi_, json_, googleSheets_, odbc_, printReport_;
};

}  // namespace fernhollow
