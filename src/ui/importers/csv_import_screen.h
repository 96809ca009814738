#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>


#include "core/sql_generators/csv_file_head.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "core/importers/csv/csv_table_import.h"
#include "core/records/acl_field.h"
#include "ui/importers/import_wizard_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace fernhollow::ui {

class DatabaseWorker;
class ImportFileBox;
class ImportPreviewArea;
class ImportPreviewTable;
class ImportIgnoreLinesRow;
class ImportRawRowsModel;

enum class CsvImportScreenMode { directToDatabase, visualFlowTaskOnly };

struct CsvImportScreenInputs {
    CsvImportScreenMode mode = CsvImportScreenMode::directToDatabase;
    std::string initialPath;
    std::string initialDelimiter;  // storage form
    int initialIgnoreRows = 0;
    bool initialHeader = true;  // false: the first line is data
    CsvTextShape initialShape{};  // a saved encoding holds for the initial file only
    std::string initialTableName;
    std::vector<AclField> initialOutputFields;
    std::string projectPath;
    std::string aclProjectPath;  // not blank: a direct import goes into this ACL project
};

struct CsvImportResult {
    std::string tableName;
    int64_t rowCount = 0;
};

struct CsvImportWizardSaveResult {
    std::string path;
    std::string delimiter;  // value form
    std::string tableName;
    std::vector<AclField> outputFields;  // every column, ignored ones too
    int ignoreRows = 0;
    bool header = true;
    CsvTextShape shape{};
};

// The CSV import wizard: on the left the file, the separator, the lines to ignore and the raw
// first lines; on the right the table name and the parsed preview whose headers carry each
// column's type, decimals and format. Import (direct mode) runs the import statement on the
// database worker, or writes the table into the ACL project off the UI thread, and reports
// `imported`; Save (task mode) checks the whole file against the types as Import does, then
// reports `saved`; Close reports nothing.
class CsvImportScreen : public ImportWizardPage {
    Q_OBJECT
public:
    CsvImportScreen(CsvImportScreenInputs inputs, DatabaseWorker* worker, QWidget* parent = nullptr);

    const CsvImportPreviewModel& model() const { return model_; }
    bool isLoading() const { return loading_; }
    const QString& errorMessage() const { return errorMessage_; }
    const QString& readFailure() const { return readFailure_; }

    void loadPath(const std::string& path) { load(path, false); }
    void pickFile() override;
    void runPrimary() override;

signals:
    void imported(const fernhollow::ui::CsvImportResult& result);
    void saved(const fernhollow::ui::CsvImportWizardSaveResult& result);

private:
    QWidget* buildLeftPane();
    QWidget* buildRightPane();
    ImportLocalFileMissingPanel::Contents missingFileContents() const;
    // sameFile: the file read again with another encoding or quote; the separator stays.
    void load(const std::string& path, bool sameFile);
    CsvTextShape shape() const { return {chosenEncoding_, model_.quote()}; }
    void refreshShapeChoices();
    void finishLoad(int generation, const std::string& path, const CsvFileHead& head, const std::string& failure,
                    bool sameFile);
    void ensurePreviewCoverage();
    void refresh() override;
    bool holdsChoices() const override { return !path_.empty(); }
    void refreshPreview();
    bool intoAclProject() const;
    void importIntoAclProject(const std::string& table);
    void askDateOrder(std::size_t column, TextDateFormat dayFirst, TextDateFormat monthFirst);
    void startCsvImport(CsvTableImport request, bool checkFirst);
    void checkBeforeSave(CsvTableImport request);
    void saveTask(const std::string& table);
    // Records shorter than the header: imported with their missing fields empty only when the user says so.
    void askAboutShortRecords(const CsvShortRecords& found, CsvTableImport request, bool checkFirst);
    void askAboutContradictions(const std::vector<CsvColumnContradiction>& contradictions,
                                const CsvTableImport& request);
    void applyCsvColumnFix(const CsvColumnContradiction& contradiction);

    CsvImportScreenInputs inputs_;
    DatabaseWorker* worker_;
    CsvImportPreviewModel model_;
    std::string path_;
    bool loading_ = false;
    int loadGeneration_ = 0;
    QString errorMessage_;  // the file cannot be found: the missing-file panel stands in
    QString readFailure_;   // the file is there but did not read as text: the options stay to try again

    ImportFileBox* fileBox_;
    QComboBox* separator_;
    QWidget* customRow_;
    QLineEdit* customSeparator_;
    QCheckBox* decimalComma_;
    QCheckBox* firstLineIsData_;
    QLabel* firstLineNote_;
    QString firstLineReason_;  // of the last layout guess that took the first line for data
    QComboBox* encoding_;
    QComboBox* quote_;
    QLabel* invalidText_;
    QLabel* readFailureText_;
    std::optional<TextEncoding> chosenEncoding_;  // none until a file was read: then the detected one
    std::string detectedEncoding_;
    ImportIgnoreLinesRow* ignoreRows_;
    ImportPreviewArea* rawArea_;
    QTableView* rawView_;
    ImportRawRowsModel* rawModel_;
    QLineEdit* tableName_;
    QLabel* previewCounts_;
    ImportPreviewArea* previewArea_;
    ImportPreviewTable* preview_;
};

}  // namespace fernhollow::ui
