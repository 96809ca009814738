/*
 * Declares the JSON import page, the inputs it opens with and the two results it can signal:
 * imported after a direct import, saved when it only configures a task. loadPath() fills the text,
 * records path and column settings, and runPrimary() builds the configuration from them.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/importers/json/json_import_column_settings.h"
#include "core/importers/json/json_tabular_parser.h"
#include "core/records/acl_field.h"
#include "ui/importers/import_wizard_page.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace fernhollow::ui {

class DatabaseWorker;
class ImportColumnsPane;
class ImportFileBox;
class ImportRawJsonCard;
class ImportRecordsPathCard;

enum class JsonImportScreenMode { directToDatabase, visualFlowTaskOnly };

struct JsonImportScreenInputs {
    JsonImportScreenMode mode = JsonImportScreenMode::directToDatabase;
    // Blank for a new import; otherwise the constructor reads it and loads the file it names.
    std::string savedConfigJson;
    std::string projectPath;
};

struct JsonImportResult {
    std::string tableName;
    int64_t rowCount = 0;
};

struct JsonImportWizardSaveResult {
    std::string configJson;
    std::string tableName;
    std::vector<AclField> outputFields;
};

// The JSON import wizard: the file and its text on the left with the array that holds the
// records; on the right the table name and the flattened records under each column's type.
class JsonImportScreen : public ImportWizardPage {
    Q_OBJECT
public:
    JsonImportScreen(JsonImportScreenInputs inputs, DatabaseWorker* worker, QWidget* parent = nullptr);

    const JsonImportColumnSettings& settings() const { return settings_; }
    bool isLoading() const { return loading_; }
    const std::vector<std::string>& recordsPath() const { return recordsPath_; }
    const QString& errorText() const { return errorText_; }

    void loadPath(const std::string& path);
    void pickFile() override;
    void runPrimary() override;

signals:
    void imported(const fernhollow::ui::JsonImportResult& result);
    void saved(const fernhollow::ui::JsonImportWizardSaveResult& result);

private:
    QWidget* buildLeftPane();
    QWidget* buildRightPane();
    void applyParse(const std::vector<std::string>& preferredPath);
    void refresh() override;
    bool canSubmit() const;
    void checkRecordsThenCarryOut(const JsonImportConfig& config);
    void carryOut(const JsonImportConfig& config);

    JsonImportScreenInputs inputs_;
    DatabaseWorker* worker_;
    JsonImportColumnSettings settings_;
    // Holds the saved configuration until a file has been read, then is emptied so that later
    // files do not get its types.
    std::optional<JsonImportConfig> pendingConfig_;
    std::string path_;
    // Text of the last file that could be read; a failed load does not change it.
    std::string rawText_;
    std::string prettyText_;
    std::vector<JsonDataPathOption> pathOptions_;
    std::vector<std::string> recordsPath_;
    bool loading_ = false;
    bool fileMissing_ = false;
    // Raised by each load, so a reply carrying an older number can be recognised and dropped.
    int loadGeneration_ = 0;
    QString errorText_;

    // These pointers have no initial value; the pane builders set them during construction, and
    // nothing may read them earlier.
    ImportFileBox* fileBox_;
    ImportRecordsPathCard* recordsPaths_;
    ImportRawJsonCard* rawJson_;
    ImportColumnsPane* columns_;
    QLineEdit* tableName_;
};

}  // namespace fernhollow::ui
