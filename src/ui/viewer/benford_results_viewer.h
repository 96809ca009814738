#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "core/models/analytics_task.h"
#include "core/table_viewer/benford_results.h"

class QPushButton;
class QScrollArea;

namespace fernhollow::ui {

class MainWindow;

// What the viewer shows: the title row, the summary panel, the notes and (for one and two digits)
// the charts block. The export layout draws the charts whole, without scrolling.
class BenfordResultsPanel : public QWidget {
    Q_OBJECT
public:
    BenfordResultsPanel(const BenfordResults& results, bool exportLayout, bool titleSpace, QWidget* parent = nullptr);
};

// The results dialog: at most 920 wide (2400 while a copy lays the charts out whole), a close button,
// the scrolling panel and "Click here to copy to clipboard".
class BenfordResultsDialog : public QDialog {
    Q_OBJECT
public:
    BenfordResultsDialog(BenfordResults results, QWidget* parent);

    BenfordResultsPanel* panel() const { return panel_; }
    QPushButton* copyButton() const { return copy_; }
    // Renders the panel (wide for two digits) and puts the PNG on the clipboard.
    void copyToClipboard();

private:
    void rebuild(bool wide);

    BenfordResults results_;
    QScrollArea* scroll_;
    BenfordResultsPanel* panel_ = nullptr;
    QPushButton* copy_;
    bool copying_ = false;
};

class BenfordResultsViewer {
public:
    // Loads the results on the database worker and opens the dialog over the window; a failure shows
    // "Could not open Benford results: <error>".
    static void show(MainWindow& window, int leadingDigits, const std::string& resultsTable,
                     const std::string& analyzedField, const std::string& sourceTable, bool fromTask = true);
    // A table recorded as Benford results (the sidebar's menu, the table view's button): its record
    // gives the digits, the field and the source; a table without one says so.
    static void showForTable(MainWindow& window, const std::string& table);
    // "View Results" of a Benford Analysis task: its configuration's field and digits, its output table
    // and the table of the task that feeds it. Own mode with a project only.
    static void showForTask(MainWindow& window, const AnalyticsTask& task, const std::vector<AnalyticsTask>& tasks);
    // The export image, drawn off screen whether or not a window is shown: 920 wide (2400 for two
    // or three digits) at pixel ratio 2. Throws ViewCaptureError when the panel cannot be captured.
    static QImage renderExportImage(const BenfordResults& results);
    // Writes the export image as a PNG, replacing the file; the failure's reason, or none.
    static std::optional<std::string> savePngToPath(const BenfordResults& results, const std::string& path);
};

}  // namespace fernhollow::ui
