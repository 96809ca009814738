#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>

#include "core/models/app_mode.h"
#include "core/run_control/command_log_dialog_data.h"


namespace fernhollow::ui {

class CommandLogPanel;
class DatabaseWorker;

struct CommandLogCallbacks {
    std::function<void()> afterExecution;  // the page's refresh after ad-hoc SQL
    std::function<void()> metadataReload;  // the sidebar's lists
    std::function<void(UiViewMode)> setViewMode;
};

// "SQL Command Log": the newest finished entries of the project's command log, newest first,
// with tick boxes to save a selection as a new SQL script and an Edit/Run button per entry.
class CommandLogDialog : public QDialog {
    Q_OBJECT
public:
    CommandLogDialog(DatabaseWorker& worker, CommandLogDialogData data, std::optional<std::string> projectPath,
                     CommandLogCallbacks callbacks, QWidget* parent);

    // Loads on the database thread, then opens the dialog (or says why not). `opened` gets the
    // dialog once it is on screen.
    static void show(DatabaseWorker& worker, QWidget* parent, std::optional<std::string> projectPath,
                     CommandLogCallbacks callbacks, std::function<void(CommandLogDialog*)> opened = {});

    CommandLogPanel* panel() const { return panel_; }  // none for an empty log
    // The stored command text of a row (what copying gives).
    QString commandText(int row) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeOverWorkspace();
    void saveSelection();
    void editRow(int row);

    DatabaseWorker& worker_;
    std::optional<std::string> projectPath_;
    CommandLogCallbacks callbacks_;
    CommandLogPanel* panel_ = nullptr;
};

}  // namespace fernhollow::ui
