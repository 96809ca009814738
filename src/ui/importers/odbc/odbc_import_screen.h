#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDialog>
#include <QElapsedTimer>

#include "core/importers/odbc/odbc_duckdb_importer.h"
#include "core/importers/odbc/odbc_import_progress.h"
#include "core/importers/odbc/odbc_wizard_session.h"
#include "core/records/acl_field.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace fernhollow::ui {

class DatabaseWorker;
class OdbcMappingCard;
class OdbcTableProgressBlock;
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
// the project at `projectPath` through `worker` and reports the tables it wrote. It opens on
// loading the driver manager from `engineLibrary`, and says so when that fails, with Retry.
class OdbcImportScreen : public QDialog {
    Q_OBJECT
public:
    OdbcImportScreen(DatabaseWorker& worker, std::string projectPath, QWidget* parent = nullptr,
                     OdbcImportScreenMode mode = OdbcImportScreenMode::addTable,
                     const std::string& initialConfigJson = {},
                     std::string engineLibrary = OdbcLibrary::kDefaultFile);
    ~OdbcImportScreen() override;

    OdbcWizardStep step() const { return step_; }
    OdbcWizardSession& session() { return *session_; }

    // Closing with settings made asks first: stay, copy the connection string and close, or discard.
    void reject() override;

signals:
    void imported(const fernhollow::OdbcImportResult& result);
    void saved(const fernhollow::ui::OdbcTaskSaveResult& result);

private:
    // Rows read from the source at a time, as the "Batch size" field starts and at most.
    static constexpr int kDefaultBatchRows = 10000;
    static constexpr int kMaxBatchRows = 100000;

    QWidget* buildDriverStep();
    QWidget* buildConnectionStep();
    QWidget* buildTablesStep();
    QWidget* buildMappingStep();
    QWidget* buildImportStep();
    QLabel* inlineError(QVBoxLayout* layout, const QString& objectName);
    QListWidget* searchableList(QVBoxLayout* layout, const QString& name, QLineEdit*& search, QLabel*& error);

    void bootstrap();
    void engineStarted(OdbcEngineListing listing);
    QWidget* buildLoadingPage();
    QWidget* buildFailurePage();
    QWidget* captioned(QLineEdit* edit, QLabel** error, QLabel* extra = nullptr);
    bool fileDriver() const;
    bool accessFileDriver() const;
    OdbcDataSourceInfo chosenDataSource() const;
    void refreshFileRow();
    void pickDatabaseFile();
    bool checkConnectionFields();
    void autoMapAll();
    void resetImportRun();
    // The settings `table` would be imported with now, as stored text (empty when none map).
    std::string importConfigJson(const std::string& table);
    void refreshProgressBlock(std::size_t entry);
    void retryTable(std::size_t entry);
    void finishRun();
    void showCompletion();
    void fillDrivers();
    void fillDataSources();
    struct TableStats {
        bool loading = false;
        std::optional<long long> rows;
        std::optional<long long> columns;
    };
    QString tableItemText(const std::string& table) const;
    bool isSelected(const std::string& table) const;
    std::optional<std::string> selectedDriverVersion() const;
    void selectTable(const std::string& table);
    void unselectTable(const std::string& table);
    std::string destinationOf(const std::string& table) const;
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
    void forgetTest();
    void clearTestResult();
    void showTestFailure(const QString& text);
    void loadMapping();
    void clearMappingCards();
    void fillMappingCards();
    void keepMappingEdits();
    QString destinationNamesProblem() const;
    void applyInitialConfig(const std::string& json);
    void refreshSecretBinding();
    void allowSecretHere();
    void setAllTablesChecked(bool checked);
    void refreshTableCount();
    void refreshImportStep();
    std::optional<long long> rowLimitOrSay();
    void saveTask();
    void runImport();
    void startImport();
    void importNext(std::size_t position);
    void setBusy(bool busy);

    DatabaseWorker& worker_;
    std::string projectPath_;
    OdbcImportScreenMode mode_;
    std::string engineLibrary_;
    std::string initialConfigJson_;  // applied once, when the engine has started
    bool engineReady_ = false;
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
    int listing_ = 0;  // each listing's number: statistics of an older one are dropped
    int bindingReads_ = 0;  // each reading of the secret's binding: an older answer is dropped
    std::vector<std::string> selectedTables_;  // in the order they were ticked
    std::map<std::string, std::string> destinations_;
    std::map<std::string, std::vector<OdbcSourceColumn>> mappings_;
    // The DSN chosen (or saved with the task): kept when the list is filled again.
    std::optional<std::string> wantedDsn_;
    // The task's saved settings, whose column choices go back on its table once it is read.
    std::optional<OdbcImportConfig> savedConfig_;
    // Read once when an import starts, for every table of it.
    std::optional<long long> importLimit_;
    long long importBatch_ = kDefaultBatchRows;
    // Every table imported in this wizard, the latest import of each; the progress list is the
    // last run's, and a retry runs only its entry again.
    OdbcImportResult result_;
    // What each table imported in this wizard was imported with, and what its block showed: a run
    // after Back shows it done again instead of importing it twice.
    struct DoneImport {
        std::string configJson;
        OdbcTableImportProgress progress;
    };
    std::map<std::string, DoneImport> doneImports_;
    std::vector<OdbcTableImportProgress> progressList_;
    std::vector<OdbcTableProgressBlock*> blocks_;
    std::vector<std::size_t> runQueue_;  // entries of the run in progress
    QElapsedTimer clock_;
    QTimer* progressTick_ = nullptr;
    std::shared_ptr<std::atomic<int64_t>> liveRows_;  // written by the worker, read on the tick
    std::optional<std::size_t> runningEntry_;
    std::optional<std::string> dbqFile_;

    QStackedWidget* frame_ = nullptr;  // loading, could not load, the wizard
    QWidget* secretsLink_ = nullptr;
    QLabel* loadFailure_ = nullptr;
    QPushButton* retryLoad_ = nullptr;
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
    QWidget* dbqRow_ = nullptr;
    QLabel* dbqLabel_ = nullptr;
    QPushButton* dbqButton_ = nullptr;
    QLabel* dbqError_ = nullptr;
    QLabel* dsnError_ = nullptr;
    QLabel* hostError_ = nullptr;
    QLabel* databaseError_ = nullptr;
    QWidget* dsnBox_ = nullptr;
    QWidget* hostBox_ = nullptr;
    QWidget* portBox_ = nullptr;
    QWidget* databaseBox_ = nullptr;
    QLabel* passwordF2Caption_ = nullptr;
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
    QVBoxLayout* cardsLayout_ = nullptr;
    std::vector<OdbcMappingCard*> cards_;
    QLabel* mappingError_ = nullptr;
    QLabel* mappingStatus_ = nullptr;
    QPushButton* autoMap_ = nullptr;
    QLineEdit* rowLimit_ = nullptr;
    QCheckBox* replaceExisting_ = nullptr;
    QSpinBox* batchSize_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* passwordWarning_ = nullptr;
    QLabel* skippedWarning_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QWidget* runView_ = nullptr;
    QVBoxLayout* blocksLayout_ = nullptr;
    QWidget* completeView_ = nullptr;
    QLabel* completeSummary_ = nullptr;
    QLabel* completeNotice_ = nullptr;
    QPushButton* viewImported_ = nullptr;
};

// Opens the wizard window-modal over `parent`; `imported` runs when the user closes it with tables
// imported. The wizard deletes itself when closed.
OdbcImportScreen* openOdbcImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                       std::function<void(const OdbcImportResult&)> imported = {});

}  // namespace fernhollow::ui
