#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "core/flow_canvas/flow_model.h"
#include "ui/editors/flow_editor_page.h"
#include "ui/editors/task_opening.h"

class QDialog;
class QWidget;

namespace fernhollow {
class MainPageState;
}

namespace fernhollow::ui {

class DatabaseWorker;
class FlowWorkspaceView;
class MainWindow;

// Opens a task's editor from the window: a click on a canvas tile, the page's "Edit" entry. It
// hands the task details dialog the flow copy of a FlowEditorPage, the page's mode and project
// and the shell's database worker; a save goes back into the flow model as one undo step.
class TaskEditorOpener : public QObject {
    Q_OBJECT
public:
    TaskEditorOpener(FlowModel& model, MainPageState& state, DatabaseWorker* database, QWidget* context,
                     QObject* parent = nullptr);

    // The editor of the task, opened (not blocking); null when the task has none or is gone. An
    // editor that reads a draft starts from it instead of the task's stored configuration.
    QDialog* open(const std::string& taskId, const std::optional<std::string>& draft = std::nullopt);
    // The editor opened again from within itself; the flow's fields are refreshed after it (or at
    // once, for the kinds whose editor is not waited for).
    void reopen(const std::string& taskId, const std::optional<std::string>& draft);
    FlowEditorPage& page() { return page_; }

    // The opener of the window's flow: canvas tile clicks open the task's editor. The window owns it.
    static TaskEditorOpener* install(MainWindow& window, FlowModel& model, FlowWorkspaceView& workspace);

private:
    FlowModel& model_;
    MainPageState& state_;
    DatabaseWorker* database_;
    QWidget* context_;
    FlowEditorPage page_;
};

}  // namespace fernhollow::ui
