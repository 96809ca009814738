#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/importers/excel/excel_import_column_model.h"
#include "core/importers/excel/excel_workbook_loader.h"
#include "core/records/acl_field.h"
#include "ui/importers/import_wizard_page.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace fernhollow::ui {

class DatabaseWorker;
class ImportFileBox;
class ImportColumnsPane;
class ImportRawRowsCard;
class ImportSheetOptionsCard;

// aclProjectTable: configure an import into the open ACL project; the wizard imports nothing.
enum class ExcelImportScreenMode { directToDatabase, visualFlowTaskOnly, aclProjectTable };

struct ExcelImportScreenInputs {
    ExcelImportScreenMode mode = ExcelImportScreenMode::directToDatabase;
    std::string initialConfigJson;
    std::string projectPath;
};

struct ExcelImportResult {
    std::string tableName;
    int64_t rowCount = 0;
};

struct ExcelImportWizardSaveResult {
    std::string configJson;
    std::string tableName;
    std::vector<AclField> outputFields;
};

// The Excel import wizard: one worksheet of an .xlsx workbook. The sheet names are read first and
// a sheet's first 50 rows only when it is chosen (off the UI thread); Import runs the workbook
// importer on the database worker.
class ExcelImportScreen : public ImportWizardPage {
    Q_OBJECT
public:
    ExcelImportScreen(ExcelImportScreenInputs inputs, DatabaseWorker* worker, QWidget* parent = nullptr);

    const ExcelImportColumnModel& model() const { return model_; }
    bool isLoading() const { return loading_; }
    // True while the pass over the whole sheet runs; Import waits for it.
    bool isCheckingSheet() const { return checking_; }
    const std::optional<std::string>& selectedSheet() const { return selectedSheet_; }

    void loadPath(const std::string& path);
    void pickFile() override;
    void runPrimary() override;

signals:
    void imported(const fernhollow::ui::ExcelImportResult& result);
    void saved(const fernhollow::ui::ExcelImportWizardSaveResult& result);
    void configured(const fernhollow::ExcelImportConfig& config);

private:
    QWidget* buildLeftPane();
    QWidget* buildRightPane();
    void workbookLoaded(ExcelWorkbookData workbook);
    void chooseSheet(const std::string& sheet);
    void sheetRowsLoaded(const std::string& sheet, RawSheetRows rows);
    void checkWholeSheet(const std::string& sheet);
    void wholeSheetChecked(const std::string& sheet, std::optional<XlsxSheetProfile> profile, std::string error);
    void showWholeSheetNotes();
    void syncColumns();
    void refresh() override;
    bool forAclProject() const { return inputs_.mode == ExcelImportScreenMode::aclProjectTable; }
    bool hasWorkbook() const { return workbook_ && !workbook_->hasError(); }
    bool holdsChoices() const override { return hasWorkbook(); }

    ExcelImportScreenInputs inputs_;
    DatabaseWorker* worker_;
    ExcelImportColumnModel model_;
    std::optional<ExcelWorkbookData> workbook_;
    std::optional<std::string> selectedSheet_;
    std::optional<ExcelImportConfig> pendingConfig_;
    bool loading_ = false;
    bool checking_ = false;
    int loadGeneration_ = 0;
    std::map<std::string, XlsxSheetProfile> profiles_;  // per sheet of the workbook shown
    std::set<std::string> checkingSheets_;              // sheets whose whole-sheet pass runs
    std::string checkError_;

    ImportFileBox* fileBox_;
    QComboBox* sheets_;
    ImportSheetOptionsCard* options_;
    ImportRawRowsCard* rawRows_;
    QLabel* wholeSheet_;
    ImportColumnsPane* columns_;
    QLineEdit* tableName_;
};

}  // namespace fernhollow::ui
