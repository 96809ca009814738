#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/importers/json/json_import_column_settings.h"
#include "core/importers/json/json_tabular_parser.h"
#include "core/importers/rest_api/rest_api_import_config.h"
#include "core/records/acl_field.h"
#include "ui/importers/import_wizard_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace fernhollow::ui {

class DatabaseWorker;
class ImportColumnsPane;
class ImportRawJsonCard;
class ImportRecordsPathCard;
class ImportSecretsManagerLink;
class SecretNamePicker;

enum class RestApiImportScreenMode { directToDatabase, visualFlowTaskOnly };

struct RestApiImportScreenInputs {
    RestApiImportScreenMode mode = RestApiImportScreenMode::directToDatabase;
    std::string initialConfigJson;
    std::string projectPath;
};

struct RestApiImportResult {
    std::string tableName;
    int64_t rowCount = 0;
};

struct RestApiImportWizardSaveResult {
    std::string configJson;
    std::string tableName;
    std::vector<AclField> outputFields;
};

// The REST API import wizard: a GET address with its authentication (a saved secret, never a
// typed credential), a 50-record preview of the reply with the array that holds the records, and
// the table with each column's type. Fetch and import run on the database worker.
class RestApiImportScreen : public ImportWizardPage {
    Q_OBJECT
public:
    RestApiImportScreen(RestApiImportScreenInputs inputs, DatabaseWorker& worker, QWidget* parent = nullptr);

    const JsonImportColumnSettings& settings() const { return settings_; }
    bool isFetching() const { return fetching_; }
    const std::vector<std::string>& recordsPath() const { return recordsPath_; }
    const QString& fetchError() const { return fetchError_; }
    const QString& parseError() const { return parseError_; }
    RestApiAuthMode authMode() const { return authMode_; }

    void fetchPreview();
    std::optional<RestApiImportConfig> tryBuildConfig() const;
    void runPrimary() override;

signals:
    void imported(const fernhollow::ui::RestApiImportResult& result);
    void saved(const fernhollow::ui::RestApiImportWizardSaveResult& result);
    // After each fetch, with or without a reply (tests wait for it).
    void fetchFinished();

protected:
    void pickFile() override {}  // no file: the frame's file button is hidden

private:
    QWidget* buildLeftPane();
    QWidget* buildRightPane();
    void restoreFromInitialJson();
    void applyParse(const std::vector<std::string>& preferredPath);
    void secretsChanged();
    void refresh() override;
    bool canSubmit() const;
    void checkRecordsThenCarryOut(const RestApiImportConfig& config);
    void carryOut(const RestApiImportConfig& config);

    RestApiImportScreenInputs inputs_;
    DatabaseWorker& worker_;
    JsonImportColumnSettings settings_;
    RestApiAuthMode authMode_ = RestApiAuthMode::none;
    std::optional<std::string> secretName_;
    int secretsReload_ = 0;
    std::string rawText_;
    std::string prettyText_;
    std::vector<JsonDataPathOption> pathOptions_;
    std::vector<std::string> recordsPath_;
    bool fetching_ = false;
    // The name was typed by the user or stored with the task: a fetch or a records path keeps it.
    bool nameChosen_ = false;
    int fetchGeneration_ = 0;
    QString fetchError_;
    QString parseError_;

    QLineEdit* url_;
    QComboBox* auth_;
    QWidget* headerGroup_;
    QLineEdit* headerName_;
    SecretNamePicker* secret_;
    QLabel* basicHint_;
    QPushButton* fetch_;
    QLabel* fetchErrorLabel_;
    ImportRecordsPathCard* recordsPaths_;
    ImportRawJsonCard* rawJson_;
    ImportColumnsPane* columns_;
    QLineEdit* tableName_;
};

}  // namespace fernhollow::ui
