#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QStringList>

#include "core/importers/csv/csv_whole_file_check.h"

#include "ui/importers/import_local_file_missing_panel.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace fernhollow {
class DuckDbManager;
class JsonImportColumnSettings;
struct JsonImportConfig;
}

namespace fernhollow::ui {

class DatabaseWorker;
class ImportSplitPanes;

// The frame every import wizard page shares: a title bar with the file name and a folder
// button, a body of two panes over a bar with Close and the primary button, and the missing-file
// panel that stands in for the body while the file cannot be read. Object names start with the
// wizard's prefix ("csvTitle", "csvPrimary", ...).
class ImportWizardPage : public QDialog {
    Q_OBJECT
public:
    QPushButton* primaryButton() const { return primary_; }
    bool isImporting() const { return importing_; }
    ImportSplitPanes* panes() const { return panes_; }

protected:
    struct Frame {
        QString prefix;          // "csv"
        QString emptyTitle;      // "Import CSV"
        QString folderTooltip;   // "Select CSV file"
        bool taskMode = false;   // Save instead of Import
    };
    ImportWizardPage(const Frame& frame, QWidget* parent);

    virtual void pickFile() = 0;
    virtual void runPrimary() = 0;
    virtual void refresh() = 0;
    // Whether the page holds choices that Escape would lose (a file read, columns set): then
    // Escape asks before closing. Close closes at once.
    virtual bool holdsChoices() const { return false; }
    void keyPressEvent(QKeyEvent* event) override;

    // Runs `import` on the worker (after opening `projectPath` when given) while the primary
    // button reads "Importing..."; a success hands the rows to `imported` and closes the page,
    // a failure shows "Import failed: <error>" in red and keeps every choice. Without the prefix
    // for project failures, a project that cannot be opened or is not open is said alone.
    // `losses`, when given, is asked after a success: a text says which values did not convert,
    // and the page then asks whether to keep the table or stay open to change the columns' types.
    void startDirectImport(DatabaseWorker* worker, const std::string& projectPath, const std::string& table,
                           std::function<std::optional<int64_t>(DuckDbManager&)> import,
                           std::function<void(int64_t rows)> imported, bool prefixProjectFailures = true,
                           std::function<QString()> losses = {}, std::function<bool()> heldBack = {});

    void askAboutConversionLosses(const QString& summary);
    // Before an import another program writes: the user goes back to change the types, or
    // `proceed` imports as the types stand.
    void askBeforeConversionLosses(const QString& summary, std::function<void()> proceed);

    // The whole `source` ("file", "reply") was read against the column types before anything was
    // made, and these columns would lose values: the user takes the choices that keep every value
    // (`apply`), goes on as the types stand (`anyway`) or goes back. Object names:
    // <prefix>Contradictions, ...Apply, ...Anyway, ...Back.
    void askAboutColumnContradictions(const std::vector<CsvColumnContradiction>& contradictions, const QString& source,
                                      std::function<void()> apply, std::function<void()> anyway);

    // Every record of the JSON `text` (a file, a reply) read against `columns` on a pool thread,
    // the primary button busy meanwhile: nothing lost runs `carryOut`; otherwise the user is
    // asked, and the choices that keep every value go into `settings` before runPrimary again.
    void checkJsonRecordsThen(const std::string& text, const JsonImportConfig& columns,
                              JsonImportColumnSettings& settings, const QString& source, std::function<void()> carryOut);

    struct DirectImport {
        DatabaseWorker* worker;
        std::string projectPath;
        std::string table;
        std::function<std::optional<int64_t>(DuckDbManager&)> import;
        std::function<void(int64_t rows)> imported;
        bool prefixProjectFailures;
        std::function<QString()> losses;
        // True when the import made nothing and the wizard asks the user itself.
        std::function<bool()> heldBack;
    };
    void askToReplaceTable(DirectImport job);
    void runDirectImportJob(DirectImport job);
    void setPanes(QWidget* left, QWidget* right);
    // The title shows the file name of `path` (or the empty title); the folder turns red without one.
    void setShownPath(const std::string& path);
    void setFileButtonsEnabled(bool enabled);
    void showMissingFile(const ImportLocalFileMissingPanel::Contents& contents);
    void showPanes();
    // Only a centred progress bar in place of the body.
    void showBusy();
    void setPrimaryState(bool enabled, bool busy);

    static std::string fileNameOf(const std::string& path);

    bool importing_ = false;

private:
    void askConversionQuestion(const QString& summary, const QString& lead, const QString& keepLabel,
                               std::function<void()> keep, bool lost = true);

    Frame frame_;
    QLabel* title_;
    QToolButton* folder_;
    QStackedWidget* body_;
    QWidget* main_;
    QWidget* missingHolder_;
    QWidget* busy_;
    ImportSplitPanes* panes_ = nullptr;
    QPushButton* primary_;
};

}  // namespace fernhollow::ui
