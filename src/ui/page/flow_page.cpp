/*
 * Builds the flow page from two workers, one for operations on the canvas and one for files and
 * the project, and connects them to the window, the shell and the run controls. Menu commands and
 * shell requests come in as handlers that capture the page and pass the call on to one of the two
 * workers; their notices go out through one message bar. The file worker shares the undo history
 * the operations worker owns, so the operations worker has to be created first. Run commands take
 * a detour through the file worker's review question before they reach the run controls.
 */
#include "ui/page/flow_page.h"

#include "core/shell/closing_decisions.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "core/tour/ftx_controller.h"
#include "ui/acl/data/acl_data_view_controller.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/page/field_error_badge.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page_controller.h"
#include "ui/page/page_undo_stack.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/shell/status_panel.h"
#include "ui/sidebar/workspace_view_close_button.h"
#include "ui/tour/ftx_integration.h"
#include "ui/viewer/benford_results_viewer.h"
#include "ui/viewer/table_viewer_dialog.h"

namespace fernhollow::ui {
namespace {

// Success leaves the switch by break and shares the final return, so a level outside the
// enumerators would also show as success.
MessageBar::Kind barKind(NoticeLevel level) {
    switch (level) {
        case NoticeLevel::warning:
            return MessageBar::Kind::warning;
        case NoticeLevel::error:
            return MessageBar::Kind::error;
        case NoticeLevel::success:
            break;
    }
    return MessageBar::Kind::success;
}

// The commands the destructor unhooks. Their handlers capture this page or its undo history, so
// these must not stay callable once the page is gone.
constexpr ShellCommand kPageCommands[] = {ShellCommand::undo,         ShellCommand::redo,
                                          ShellCommand::saveFlow,     ShellCommand::saveFlowAs,
                                          ShellCommand::confirmOrder, ShellCommand::recalculateFieldPropagation,
                                          ShellCommand::newVisualFlow};

}  // namespace

// The main page owns the result as its QObject parent, so callers keep the pointer without
// deleting it.
FlowPage* FlowPage::install(MainWindow& window, ShellController& shell, FlowModel& model, FlowRunController& runs) {
    return new FlowPage(window, shell, model, runs);
}

FlowPage::FlowPage(MainWindow& window, ShellController& shell, FlowModel& model, FlowRunController& runs)
    // A child of the main page: it goes while the window's actions are still there.
    : QObject(window.mainPage()), window_(window) {
    MainPageState& state = window.pageState();
    operations_ = new FlowPageController(model, state, &window, this);
    files_ = new FlowFileController(model, state, operations_->history(), &window.databaseWorker(), &window, this);
    // The cast gives null when the flow view is not installed or is of another type; the page then
    // comes up without task menu, connector details and close button, as nothing else here
    // attaches the canvas.
    if (auto* view = qobject_cast<FlowWorkspaceView*>(window.mainPage()->workspaceView(UiViewMode::ViewFlow))) {
        operations_->attachCanvas(view->canvas()->canvasScene());
        (new WorkspaceViewCloseButton([this] { files_->closeViewToBlank(); }, view->canvas()->viewport()))
            ->floatAtTopRight();
    }
    // The operations worker does not know the file worker. It asks for table fields through this
    // function, and the answer comes back through `ready`, not as a return value.
    operations_->setOpenTableFields([this](const std::vector<AnalyticsTask>& tasks,
                                           std::function<void(FlowPageController::FieldLoader)> ready) {
        files_->withOpenTableFields(tasks, std::move(ready));
    });
    // The task is looked up at each call, because the id may name a task deleted since. In ACL
    // mode the branch returns even when no data view controller is found, so the viewer of the
    // other mode never opens there.
    operations_->setDataOpener("view_data", [this, &model](const std::string& taskId) {
        if (files_->blockIfBusy("viewing table data")) return;
        const AnalyticsTask* task = model.task(taskId);
        if (task && window_.pageState().mode() == AppMode::ACL_Analytics) {
            if (auto* acl = AclDataViewController::of(window_)) acl->showTaskData(*task);
            return;
        }
        if (task) openTaskDataViewerWhenThere(window_, *task, [] { FtxController::instance().onTaskDataViewed(); });
    });
    // Having an opener under this key is also what makes the task menu report its results entry as
    // available.
    operations_->setDataOpener("view_results", [this, &model](const std::string& taskId) {
        if (const AnalyticsTask* task = model.task(taskId)) BenfordResultsViewer::showForTask(window_, *task, model.tasks());
    });
    window.mainPage()->statusPanel()->addTrailingWidget(
        new FieldErrorBadge(model, state, [this] { operations_->showClearFieldErrors(); }));
    const auto show = [this](const FlowNotice& notice) {
        MessageBar::show(&window_, QString::fromStdString(notice.text), barKind(notice.level), notice.durationMs);
    };
    connect(operations_, &FlowPageController::noticeShown, this, show);
    connect(files_, &FlowFileController::noticeShown, this, show);

    // Closing the project and leaving the application save the flow through the page.
    shell.setSaveHandler(SaveTarget::flow, [this](std::function<void(std::optional<std::string>)> done) {
        // The shell expects an error or nothing: nullopt means saved. A failed save hands over an
        // engaged optional even when its text is empty, so it still counts as a failure.
        files_->saveFlow([this, done](bool saved) {
            done(saved ? std::nullopt : std::optional<std::string>(files_->lastSaveError()));
        });
    });
    shell.setFlowFileLoader([this](const std::string& path) { files_->loadFlowFile(path); });
    bindCommands(runs);
}

// Runs before the child objects are deleted, so the handlers are gone before the undo history they
// refer to.
FlowPage::~FlowPage() {
    for (ShellCommand command : kPageCommands) window_.actions().clearHandler(command);
}

void FlowPage::setTaskOpener(std::function<void(const std::string&)> opener) {
    operations_->setTaskOpener(std::move(opener));
}

void FlowPage::bindCommands(FlowRunController& runs) {
    ShellActions& actions = window_.actions();
    PageUndoStack& history = operations_->history();
    // The reference stays good because the history belongs to the operations worker, which is a
    // child of this page.
    actions.setHandler(ShellCommand::undo, [&history] { history.undo(); });
    actions.setHandler(ShellCommand::redo, [&history] { history.redo(); });
    connect(&history, &PageUndoStack::changed, this, &FlowPage::refreshUndoRedo);
    // The signal reports later changes only; this call sets the initial state of Undo and Redo.
    refreshUndoRedo();
    actions.setHandler(ShellCommand::saveFlow, [this] { files_->saveFlow(); });
    actions.setHandler(ShellCommand::saveFlowAs, [this] { files_->saveFlowAs(); });
    actions.setHandler(ShellCommand::newVisualFlow, [this] {
        // A true answer from the gate ends the command here, before the file worker asks anything.
        // Other modes skip the gate.
        if (window_.pageState().mode() == AppMode::Fernhollow && FtxIntegration::gateNewFlow(&window_)) return;
        files_->newFlow();
    });
    actions.setHandler(ShellCommand::confirmOrder, [this] { operations_->confirmOrder(); });
    actions.setHandler(ShellCommand::recalculateFieldPropagation,
                       [this] { operations_->recalculateFieldPropagationFromStart(); });

    // A flow from outside is reviewed once before it first runs, whichever way the run starts.
    FlowRunController* run = &runs;
    // The review may answer later, so the run starts inside the callback. A false answer simply
    // leaves the run unstarted.
    actions.setHandler(ShellCommand::runFlow, [this, run] {
        files_->confirmReviewBeforeRun([run](bool go) {
            if (go) run->run();
        });
    });
    actions.setHandler(ShellCommand::continueRun, [this, run] {
        files_->confirmReviewBeforeRun([run](bool go) {
            if (go) run->continueRun();
        });
    });
    // The first function just answers whether a run could start at the task and asks no review;
    // the second does the run and goes through it. Passing two empty functions withdraws the offer
    // from the task menu, which is what happens when the run controls are destroyed.
    operations_->setRunFromHere([run](const std::string& id) { return run->canRunFromHere(id); },
                                [this, run](const std::string& id) {
                                    files_->confirmReviewBeforeRun([run, id](bool go) {
                                        if (go) run->runFromHere(id);
                                    });
                                });
    // The run controls may go before the window does.
    connect(run, &QObject::destroyed, this, [this] { operations_->setRunFromHere({}, {}); });
}

void FlowPage::refreshUndoRedo() {
    PageUndoStack& history = operations_->history();
    window_.actions().setAllowed(ShellCommand::undo, history.canUndo());
    window_.actions().setAllowed(ShellCommand::redo, history.canRedo());
}

}  // namespace fernhollow::ui
