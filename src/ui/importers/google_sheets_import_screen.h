#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/importers/excel/excel_import_column_model.h"
#include "core/importers/google_sheets/google_sheets_import_config.h"
#include "core/importers/google_sheets/google_sheets_loader.h"
#include "core/records/acl_field.h"
#include "ui/importers/import_wizard_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace fernhollow::ui {

class DatabaseWorker;
class ImportColumnsPane;
class ImportRawRowsCard;
class ImportSheetOptionsCard;

enum class GoogleSheetsImportScreenMode { directToDatabase, visualFlowTaskOnly };

struct GoogleSheetsImportScreenInputs {
    GoogleSheetsImportScreenMode mode = GoogleSheetsImportScreenMode::directToDatabase;
    std::string initialConfigJson;
    std::string projectPath;
};

struct GoogleSheetsImportResult {
    std::string tableName;
    int64_t rowCount = 0;
};

struct GoogleSheetsImportWizardSaveResult {
    std::string configJson;
    std::string tableName;
    std::vector<AclField> outputFields;
};

// The Google Sheets import wizard: a spreadsheet shared by link, one tab of it. The link's page
// and the tab's first 50 rows are fetched off the UI thread; Import runs the importer on the
// database worker, which downloads the whole tab again.
class GoogleSheetsImportScreen : public ImportWizardPage {
    Q_OBJECT
public:
    GoogleSheetsImportScreen(GoogleSheetsImportScreenInputs inputs, DatabaseWorker* worker, QWidget* parent = nullptr);

    const ExcelImportColumnModel& model() const { return model_; }
    bool isLoading() const { return loading_; }
    const std::optional<std::string>& selectedSheet() const { return selectedSheet_; }
    const std::optional<GoogleSheetsWorkbookData>& workbook() const { return workbook_; }

    void loadLink();
    // None unless a tab of a loaded spreadsheet, a table name and columns are there.
    std::optional<GoogleSheetsImportConfig> tryBuildConfig() const;
    void runPrimary() override;

signals:
    void imported(const fernhollow::ui::GoogleSheetsImportResult& result);
    void saved(const fernhollow::ui::GoogleSheetsImportWizardSaveResult& result);

protected:
    // The title bar's button: "Open in browser" once a spreadsheet is loaded; "Try again" of
    // the error body loads the link again.
    void pickFile() override;

private:
    QWidget* buildLeftPane();
    QWidget* buildRightPane();
    void workbookLoaded(GoogleSheetsWorkbookData workbook);
    void chooseSheet(const std::string& sheet);
    void sheetRowsLoaded(const std::string& sheet, GoogleSheetRows rows);
    void suggestTableName(const std::string& sheet);
    void syncColumns();
    void refresh() override;
    bool hasWorkbook() const { return workbook_ && !workbook_->hasError(); }

    GoogleSheetsImportScreenInputs inputs_;
    DatabaseWorker* worker_;
    ExcelImportColumnModel model_;
    std::optional<GoogleSheetsWorkbookData> workbook_;
    std::optional<std::string> selectedSheet_;
    std::optional<GoogleSheetsImportConfig> pendingConfig_;
    // Per tab longer than the preview, its rows below the preview tallied (the export is read whole).
    std::map<std::string, XlsxSheetProfile> profiles_;
    bool loading_ = false;
    int loadGeneration_ = 0;

    QLineEdit* link_;
    QToolButton* load_;
    QComboBox* sheets_;
    QLabel* linkHint_;
    ImportSheetOptionsCard* options_;
    QLabel* wholeSheet_;
    ImportRawRowsCard* rawRows_;
    ImportColumnsPane* columns_;
    QLineEdit* tableName_;
    QToolButton* browser_;
};

}  // namespace fernhollow::ui
