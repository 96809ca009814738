#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

#include "core/importers/odbc/odbc_duckdb_importer.h"
#include "core/importers/odbc/odbc_wizard_session.h"
#include "core/records/acl_field.h"

class QButtonGroup;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;

namespace fernhollow::ui {

class DatabaseWorker;
class SecretNamePicker;

enum class OdbcWizardStep { driver, connection, selectTables, mapping, import };

// Add Table imports the tables; an Import Data task only keeps the settings of one table.
enum class OdbcImportScreenMode { addTable, visualFlowTaskOnly };

struct OdbcTaskSaveResult {
    std::string configJson;
    std::string tableName;
    std::vector<AclField> outputFields;
};

// The ODBC import wizard: driver, connection, tables, column mapping, import. It imports into
// the project at `projectPath` through `worker` and reports the tables it wrote.
class OdbcImportScreen : public QDialog {
    Q_OBJECT
public:
    OdbcImportScreen(DatabaseWorker& worker, std::string projectPath, QWidget* parent = nullptr,
                     OdbcImportScreenMode mode = OdbcImportScreenMode::addTable,
                     const std::string& initialConfigJson = {});
    ~OdbcImportScreen() override;

    OdbcWizardStep step() const { return step_; }
    OdbcWizardSession& session() { return *session_; }

    // Closing with settings made asks first: stay, copy the connection string and close, or discard.
    void reject() override;

signals:
    void imported(const fernhollow::OdbcImportResult& result);
    void saved(const fernhollow::ui::OdbcTaskSaveResult& result);

private:
    QWidget* buildDriverStep();
    QWidget* buildConnectionStep();
    QWidget* buildTablesStep();
    QWidget* buildMappingStep();
    QWidget* buildImportStep();
    QLabel* inlineError(QVBoxLayout* layout, const QString& objectName);
    QListWidget* searchableList(QVBoxLayout* layout, const QString& name, QLineEdit*& search, QLabel*& error);

    void loadDrivers();
    void fillDrivers();
    void fillDataSources();
    struct TableStats {
        bool loading = false;
        std::optional<long long> rows;
        std::optional<long long> columns;
    };
    static QString tableItemText(const std::string& table, const TableStats& stats);
    void fillTables();
    void listTables();
    void loadStatsFrom(std::size_t index, int generation);
    void showStep(OdbcWizardStep step);
    void goNext();
    void goBack();
    void refreshIndicator();
    void refreshConnectionMode();
    void refreshDisplayString();
    OdbcConnectionInputs connectionInputs() const;
    void testConnection();
    void showTestFailure(const QString& text);
    void loadMapping();
    void fillMappingTables();
    void showMappingOf(const std::string& table);
    void keepMappingEdits();
    QString destinationNamesProblem() const;
    void applyInitialConfig(const std::string& json);
    void refreshSecretBinding();
    void allowSecretHere();
    void setAllTablesChecked(bool checked);
    void refreshTableCount();
    void refreshMappedCount();
    void refreshImportStep();
    std::optional<long long> rowLimitOrSay();
    void saveTask();
    void runImport();
    void startImport();
    void importNext(std::size_t index);
    void setBusy(bool busy);

    DatabaseWorker& worker_;
    std::string projectPath_;
    OdbcImportScreenMode mode_;
    // Shared with the worker's requests, so a request still running when the wizard closes keeps
    // the connection it reads until it ends.
    std::shared_ptr<OdbcWizardSession> session_ = std::make_shared<OdbcWizardSession>();
    OdbcWizardStep step_ = OdbcWizardStep::driver;
    OdbcWizardStep furthest_ = OdbcWizardStep::driver;
    std::vector<OdbcDriverInfo> drivers_;
    std::vector<OdbcDataSourceInfo> dataSources_;
    std::optional<std::string> selectedDriver_;
    std::optional<std::string> secretName_;
    bool tested_ = false;
    bool busy_ = false;
    std::vector<std::string> tables_;
    std::map<std::string, TableStats> stats_;
    int listing_ = 0;
    int bindingReads_ = 0;  // each reading of the secret's binding: an older answer is dropped  // each listing's number: statistics of an older one are dropped
    std::set<std::string> selectedTables_;
    std::map<std::string, std::string> destinations_;
    std::map<std::string, std::vector<OdbcSourceColumn>> mappings_;
    std::string mappingShown_;
    // The DSN chosen (or saved with the task): kept when the list is filled again.
    std::optional<std::string> wantedDsn_;
    // The task's saved settings, whose column choices go back on its table once it is read.
    std::optional<OdbcImportConfig> savedConfig_;
    // Read once when an import starts, for every table of it.
    std::optional<long long> importLimit_;
    OdbcImportResult result_;
    std::vector<std::string> importOrder_;

    std::vector<QLabel*> stepNodes_;
    QStackedWidget* pages_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* close_ = nullptr;
    QLineEdit* driverSearch_ = nullptr;
    QListWidget* driverList_ = nullptr;
    QLabel* driverVersion_ = nullptr;
    QLabel* driverError_ = nullptr;
    QRadioButton* modeDsn_ = nullptr;
    QRadioButton* modeManual_ = nullptr;
    QComboBox* dsnCombo_ = nullptr;
    QFormLayout* connectionForm_ = nullptr;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* database_ = nullptr;
    QLineEdit* dbqPath_ = nullptr;
    QLineEdit* uid_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* passwordCaption_ = nullptr;
    QLabel* secretBinding_ = nullptr;
    QPushButton* secretAllow_ = nullptr;
    SecretNamePicker* secretPicker_ = nullptr;
    QLabel* displayString_ = nullptr;
    QPushButton* test_ = nullptr;
    QLabel* testResult_ = nullptr;
    QLabel* testError_ = nullptr;
    QLineEdit* tableFilter_ = nullptr;
    QListWidget* tableList_ = nullptr;
    QLabel* tablesError_ = nullptr;
    QLabel* tablesStatus_ = nullptr;
    QLabel* tablesCount_ = nullptr;
    QComboBox* mappingTable_ = nullptr;
    QLineEdit* destinationName_ = nullptr;
    QTableWidget* mappingGrid_ = nullptr;
    QLabel* mappingError_ = nullptr;
    QLabel* mappingStatus_ = nullptr;
    QLabel* mappedCount_ = nullptr;
    QLineEdit* rowLimit_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* passwordWarning_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QLabel* progress_ = nullptr;
    QPushButton* done_ = nullptr;
};

// Opens the wizard window-modal over `parent`; `imported` runs when the user closes it with tables
// imported. The wizard deletes itself when closed.
OdbcImportScreen* openOdbcImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                       std::function<void(const OdbcImportResult&)> imported = {});

}  // namespace fernhollow::ui
