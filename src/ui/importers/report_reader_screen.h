#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/print_report/report_reader_controller.h"
#include "core/records/acl_field.h"
#include "ui/importers/import_wizard_page.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace fernhollow::ui {

class DatabaseWorker;
class ImportFileBox;
class ImportPreviewArea;
class ReportDefinitionEditor;
class ReportSectionBanners;
class ReportTextPane;

struct ReportReaderScreenInputs {
    bool taskMode = false;      // Save a definition for an Import Data task instead of importing
    bool pdfPreferred = false;  // the PDF Report tile: PDF files only
    bool aclMode = false;       // the preview shows the ACL command instead of the definition JSON
    std::string savedDefinition;  // a definition or an IMPORT PRINT REPORT command to restore
    std::string projectPath;
    // ACL mode's direct import: the definition goes to the ACL program instead of the database.
    std::function<void(const std::string& definitionJson)> aclImport;
};

struct ReportReaderImportResult {
    std::string tableName;
    int64_t rowCount = 0;
};

struct ReportReaderSaveResult {
    std::string definitionJson;
    std::string tableName;
    std::vector<AclField> outputFields;
};

// The report reader: the report's first lines on the left, where the user marks header, detail
// and footer lines and cuts fields from them; on the right the table those fields give and the
// definition. Import reads the whole report into the project; Save hands the definition back.
class ReportReaderScreen : public ImportWizardPage {
    Q_OBJECT
public:
    static constexpr int kPreviewLines = 100;

    ReportReaderScreen(ReportReaderScreenInputs inputs, DatabaseWorker* worker, QWidget* parent = nullptr);
    ~ReportReaderScreen() override;

    ReportReaderController& controller() { return controller_; }
    ReportTextPane* textPane() const { return textPane_; }
    QTableWidget* previewTable() const { return preview_; }
    ReportDefinitionEditor* definitionEditor() const { return definition_; }
    const QString& errorText() const { return errorText_; }
    void loadPath(const std::string& path);
    void pickFile() override;
    void runPrimary() override;
    // The definition handed over: the full document in ACL mode, else the command payload form.
    std::string definitionJson() const;

signals:
    void imported(const fernhollow::ui::ReportReaderImportResult& result);
    void saved(const fernhollow::ui::ReportReaderSaveResult& result);

private:
    QWidget* buildLeftPane();
    QWidget* buildRightPane();
    void restore(const std::string& definition);
    void applySaved(const std::optional<std::string>& replacementPath);
    void refresh() override;
    void refreshPreview();
    // The transient message after a load: the restored definition, or the lines read.
    void showLoadedMessage(bool restored, bool pdf);
    void checkBeforeAclImport(const std::string& definition);
    // "Edit Field" for the field of a preview column, with its "Delete Field" confirmation.
    void showEditFieldDialog(int index);
    bool canSubmit() const;
    // The pointer over a preview column (or over none): the column's field becomes the hovered one.
    void hoverColumn(std::optional<int> column);
    bool eventFilter(QObject* watched, QEvent* event) override;

    ReportReaderScreenInputs inputs_;
    DatabaseWorker* worker_;
    ReportReaderController controller_;
    int listenerId_ = -1;
    QString errorText_;
    std::string savedPayload_;  // the definition the screen was opened with, for a replacement file
    bool missingFile_ = false;
    ReportTextPane* textPane_ = nullptr;
    ImportFileBox* fileBox_ = nullptr;
    QLabel* error_ = nullptr;
    QLineEdit* tableName_ = nullptr;
    QTableWidget* preview_ = nullptr;
    ImportPreviewArea* previewArea_ = nullptr;
    QLabel* previewCounts_ = nullptr;
    ReportSectionBanners* banners_ = nullptr;
    std::vector<int> columnFields_;  // the controller's field shown in each preview column
    bool hoverChanging_ = false;     // a hover change repaints the marks only
    ReportDefinitionEditor* definition_ = nullptr;
};

// "Import PDF report": true only when the user chooses "Continue".
bool showPdfImportWarningDialog(QWidget* parent);

// The Add Table entry: the reader over `parent` in direct mode; `imported` runs after an import.
ReportReaderScreen* openReportReader(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                     bool pdfPreferred, std::function<void(const ReportReaderImportResult&)> imported = {});

}  // namespace fernhollow::ui
