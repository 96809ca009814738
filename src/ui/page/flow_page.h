#pragma once

#include <functional>
#include <string>

#include <QObject>

#include "core/flow_canvas/flow_model.h"

namespace fernhollow::ui {

class FlowFileController;
class FlowPageController;
class FlowRunController;
class MainWindow;
class ShellController;

// The page's operations wired into the window: the Edit menu's Undo, Redo, Confirm order and
// Recalculate field propagation, File's Save Flow, Save Flow As and New Visual Flow, the canvas's
// task context menu and connector details, the shell's flow saver (closing, exit) and flow file
// loader, the review of a flow from outside before its first run, and the page's notices in the
// window's message bar. Lives as long as the window.
//
//   auto* page = FlowPage::install(window, shell, flow, runs);
//   page->setTaskOpener([](const std::string& taskId) { ... });
class FlowPage : public QObject {
    Q_OBJECT
public:
    // Needs the flow workspace view installed first (FlowWorkspaceView::install).
    static FlowPage* install(MainWindow& window, ShellController& shell, FlowModel& model, FlowRunController& runs);
    ~FlowPage() override;

    FlowPageController& operations() const { return *operations_; }
    FlowFileController& files() const { return *files_; }
    // What "Edit" in the task menu opens (the editors set it).
    void setTaskOpener(std::function<void(const std::string& taskId)> opener);

private:
    FlowPage(MainWindow& window, ShellController& shell, FlowModel& model, FlowRunController& runs);
    void bindCommands(FlowRunController& runs);
    void refreshUndoRedo();

    MainWindow& window_;
    FlowPageController* operations_;
    FlowFileController* files_;
};

}  // namespace fernhollow::ui
