/*
 * Turns the toolbar's run commands into work on the database thread and brings the results back to
 * the flow. A run begins with control_, which grants or refuses a request; start() then copies the
 * flow into a job and posts it, task statuses come back as queued calls, and finish() closes the
 * run and shows its outcome. control_ holds the run flags, and syncPageState() copies them to the
 * page state, so it has to follow changes to them. A run opened as full or selective must be ended
 * as the same kind.
 */
#include "ui/runs/flow_run_controller.h"

#include <iostream>

#include <QMetaObject>
#include <QPointer>

#include "core/run_control/flow_run_job.h"
#include "core/run_control/run_from_here.h"
#include "core/run_control/unified_run_presentation.h"
#include "core/shell/main_page_state.h"
#include "core/sql_executor/failure_text.h"
#include "core/utils/console_log.h"
#include "ui/runs/flow_run_host.h"
#include "ui/runs/run_message.h"
#include "ui/runs/run_dialogs.h"
#include "ui/runs/run_tool_commands.h"
#include "ui/runs/window_png_export_surface.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {
namespace {

UserMessageKind barKind(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::success:
            return UserMessageKind::success;
        case RunOutcome::stopped:
            return UserMessageKind::warning;
        // Leaves the switch for the return below, so a value outside the known outcomes is shown
        // as an error too.
        case RunOutcome::error:
            break;
    }
    return UserMessageKind::error;
}

}  // namespace

FlowRunController::FlowRunController(MainWindow& window, FlowRunHost& host, QObject* parent)
    : QObject(parent), window_(window), host_(host) {
    auto& actions = window_.actions();
    actions.setHandler(ShellCommand::runFlow, [this] { run(); });
    actions.setHandler(ShellCommand::continueRun, [this] { continueRun(); });
    actions.setHandler(ShellCommand::stopRun, [this] { stop(); });
    actions.setHandler(ShellCommand::clearTaskStatus, [this] { clearTaskStatus(); });
    actions.setHandler(ShellCommand::stopTaskMonitoring, [this] { stopTaskMonitoring(); });
    // Copies the page's modes into control_ and writes nothing back; pushing the flags out is left
    // to syncPageState().
    listenerId_ = window_.pageState().addListener([this] {
        control_.appMode = window_.pageState().mode();
        control_.viewMode = window_.pageState().viewMode();
    });
    tools_ = std::make_unique<RunToolCommands>(window_, host_, *this);
    // A burst of edits (a run's statuses, a paste) is one toolbar refresh, once the burst is over.
    flowChangedRefresh_.setSingleShot(true);
    flowChangedRefresh_.setInterval(0);
    connect(&flowChangedRefresh_, &QTimer::timeout, this, &FlowRunController::refreshToolbar);
    host_.setFlowChanged([this] { flowChangedRefresh_.start(); });
    refreshToolbar();
}

// The host's callback and the tools go first, since both refer back to this controller. The job is
// asked to stop but not waited for: the posted work holds its own shared pointer, so the job
// outlives job_.
FlowRunController::~FlowRunController() {
    host_.setFlowChanged({});
    tools_.reset();
    if (job_) job_->requestStop();
    withdrawPngSurface();
    window_.pageState().removeListener(listenerId_);
    auto& actions = window_.actions();
    for (auto command : {ShellCommand::runFlow, ShellCommand::continueRun, ShellCommand::stopRun,
                         ShellCommand::clearTaskStatus, ShellCommand::stopTaskMonitoring})
        actions.clearHandler(command);
}

void FlowRunController::syncPageState() {
    auto& state = window_.pageState();
    state.setFlowRunning(control_.flags().flowRunning);
    const bool scriptRunning = control_.flags().scriptRunning;
    // A script may also be run by the page itself, and its flag must not be cleared from here.
    // With a page script running, scriptRunning and ownsScriptFlag_ are both false and the flag is
    // left alone. After a script of control_ ends, ownsScriptFlag_ is still true, so false is
    // written once and ownership is dropped.
    if (scriptRunning || ownsScriptFlag_) state.setScriptRunning(scriptRunning);
    ownsScriptFlag_ = scriptRunning;
    state.setStopRequested(control_.flags().stopRequested);
    state.setHasIncompleteRunnableTasks(
        PageRunControl::hasIncompleteRunnableTasks(host_.flowTasks(), host_.flowConnections()));
}

void FlowRunController::refreshToolbar() {
    control_.appMode = window_.pageState().mode();
    control_.viewMode = window_.pageState().viewMode();
    syncPageState();
}

void FlowRunController::run() {
    control_.viewMode = window_.pageState().viewMode();
    auto request = control_.beginRun();
    // An empty request means the run was refused, and nothing has been started.
    if (!request) return;
    start(*request, Kind::full);
}

void FlowRunController::continueRun(bool skipFileExports) {
    control_.viewMode = window_.pageState().viewMode();
    auto request = control_.beginContinue(host_.flowTasks(), host_.flowConnections(), skipFileExports);
    if (!request) return;
    // Selective, so that finish() calls endSelectiveRun() and not endRun().
    start(*request, Kind::selective);
}

// An id that is not in the flow gives false.
bool FlowRunController::canRunFromHere(const std::string& taskId) const {
    const auto tasks = host_.flowTasks();
    for (const auto& task : tasks) {
        if (task.id == taskId) return RunFromHere::canRunFromHere(control_, task, tasks, host_.flowConnections());
    }
    return false;
}

void FlowRunController::runFromHere(const std::string& taskId) {
    control_.viewMode = window_.pageState().viewMode();
    auto tasks = host_.flowTasks();
    const auto connections = host_.flowConnections();
    // Points into the local `tasks`, which must not grow or shrink while the pointer is in use.
    const AnalyticsTask* chosen = nullptr;
    for (const auto& task : tasks) {
        if (task.id == taskId) chosen = &task;
    }
    if (!chosen) return;
    auto plan = RunFromHere::plan(control_, *chosen, tasks, connections);
    // Without a plan the call ends silently; a plan that fails validation is refused with its
    // reason in a dialog.
    if (!plan) return;
    if (!plan->validation.isValid) {
        openTextDialog(window_.mainPage() ? static_cast<QWidget*>(window_.mainPage()) : &window_, "cannotRunFromHereDialog",
                       RunFromHere::kRefusedTitle, {}, QString::fromStdString(plan->validation.message));
        return;
    }
    auto request = control_.beginRunFromHere(tasks, plan->taskIds, [this](AnalyticsTask& task, TaskStatus status) {
        // Changes the local copy that control_ is working on as well as the host, because start()
        // reads the tasks from the host again for its snapshot.
        task.status = status;
        host_.showTaskStatus(task.id, status);
    });
    if (!request) return;
    start(*request, Kind::selective);
}

// Gathers what the job needs on the GUI thread, so the worker reads copies and later edits of the
// flow do not reach the run. The order matters: job_ is set before runStarted goes out, so a
// stop() from a listener already finds it.
void FlowRunController::start(const PageRunRequest& request, Kind kind) {
    const auto& state = window_.pageState();
    FlowRunSnapshot snapshot;
    snapshot.tasks = host_.flowTasks();
    snapshot.connections = host_.flowConnections();
    snapshot.ownProjectMode = state.mode() == AppMode::Fernhollow;
    snapshot.flowViewShowing = state.viewMode() == UiViewMode::ViewFlow;
    snapshot.projectDatabasePath = state.projectDbPath();
    snapshot.flowFilePath = host_.flowFilePath();
    snapshot.flowId = state.currentFlowId();
    snapshot.projectName = state.projectName();
    snapshot.settings = settings;
    job_ = std::make_shared<FlowRunJob>(std::move(snapshot), request);
    offerPngSurface();
    syncPageState();
    emit runStarted();

    QPointer<FlowRunController> self(this);
    auto job = job_;
    window_.databaseWorker().post<FlowRunReport>(
        [job, self](DuckDbManager& manager) {
            return job->run(manager, [self](const std::string& id, TaskStatus status) {
                if (!self) return;
                // The status arrives on the database thread, and the queued call moves it to the
                // controller's thread. The pointer is tested again there, because the controller
                // may be destroyed while the call waits.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, id, status] {
                        if (self) self->host_.showTaskStatus(id, status);
                    },
                    Qt::QueuedConnection);
            });
        },
        this, [this, kind](FlowRunReport report) { finish(report, kind); },
        [this, kind](const DatabaseError& error) {
            // A database error becomes a report too, so finish() still ends the run in control_;
            // otherwise its flags would stay set.
            FlowRunReport report;
            report.outcome = RunOutcome::error;
            report.message = "Error running SQL code: " + error.message;
            finish(report, kind);
        });
}

void FlowRunController::offerPngSurface() {
    // Drops the old offer first. Assigning alone would build the new one while the old still
    // exists.
    pngOffer_.reset();
    pngOffer_ = std::make_unique<PngExportSurfaceOffer>(this);
}

void FlowRunController::withdrawPngSurface() { pngOffer_.reset(); }

// Ends the run in control_ before syncPageState(), so the page gets the cleared flags, and hands
// the task results to the host before the reload and the messages.
void FlowRunController::finish(const FlowRunReport& report, Kind kind) {
    job_.reset();
    withdrawPngSurface();
    if (kind == Kind::full) control_.endRun();
    else control_.endSelectiveRun();
    for (const auto& [taskId, warning] : report.conversionWarnings) host_.showTaskConversionWarning(taskId, warning);
    for (const auto& [taskId, message] : report.runErrors) host_.showTaskRunError(taskId, message);
    for (const auto& [taskId, columns] : report.columnsReadPast) host_.keepTaskColumnsReadPast(taskId, columns);
    syncPageState();
    host_.reloadAfterRun();
    QWidget* where = window_.mainPage() ? static_cast<QWidget*>(window_.mainPage()) : &window_;
    // The bar may be shown later, from the error dialog, when the page could be gone.
    QPointer<QWidget> guard(where);
    const auto barLook = barKind(report.outcome);
    const QString message = QString::fromStdString(readableRunFailure(report.message));
    auto showBar = [guard, barLook, message] {
        if (guard) showRunMessage(guard, barLook, message);
    };
    // A failed task's statement and error first, as the run reported them; the run's own line after.
    // A stop is reported by the line alone.
    const auto shown = report.outcome == RunOutcome::error ? UnifiedRunPresentation::of(report.result, true)
                                                           : UnifiedRunPresentation{};
    if (shown.kind == UnifiedRunPresentation::Kind::errorDialog) {
        // A flow's user knows its tasks, not the statements of the script made from them.
        std::string heading = shown.heading;
        std::string text = readableRunFailure(shown.errorText.value_or(""));
        // For a failed task "Load" of type "csv" the heading becomes: Task "Load" (csv) failed. If
        // no task has that name any more, the type is left out; without a task name the reported
        // heading stays.
        if (const auto& failed = report.result.failedTaskName; failed && !failed->empty()) {
            heading = "Task \"" + *failed + "\"";
            for (const AnalyticsTask& task : host_.flowTasks()) {
                if (task.name == *failed) heading += " (" + task.type + ")";
            }
            heading += " failed";
            text += "\n\nOpen the task, correct what the error names, and run the flow again.";
        }
        openScriptFailedDialog(where, QString::fromStdString(heading), QString::fromStdString(text), showBar);
    } else {
        showBar();
    }
    emit runFinished(message, static_cast<int>(report.outcome));
}

// Asks for the stop and returns; the run is closed later by finish(), and job_ stays set until
// then.
void FlowRunController::stop() {
    auto tasks = host_.flowTasks();
    const bool flowStopped = control_.requestStop(tasks, [this](AnalyticsTask& task, TaskStatus status) {
        task.status = status;
        host_.showTaskStatus(task.id, status);
    });
    // A script run from the sidebar or its editor is the page's, not this controller's: its
    // statement is interrupted all the same, and the script stops there.
    if (!flowStopped && !window_.pageState().isScriptRunning()) return;
    // job_ is empty when the script belongs to the page, and the worker's stop alone applies then.
    if (job_) job_->requestStop();
    window_.databaseWorker().stop();
    syncPageState();
}

void FlowRunController::stopTaskMonitoring() {
    // Only the following of the run ends: what completed keeps its status.
    for (const AnalyticsTask& task : host_.flowTasks()) {
        if (task.status == TaskStatus::inProgress) host_.showTaskStatus(task.id, TaskStatus::notProcessed);
    }
    window_.pageState().setMonitoring(false);
    logTrace("SQL task monitoring stopped; in-progress tasks cleared (completed tasks unchanged).");
    syncPageState();
}

void FlowRunController::clearTaskStatus() {
    auto tasks = host_.flowTasks();
    control_.clearTaskStatus(tasks, [this](AnalyticsTask& task, TaskStatus status) {
        task.status = status;
        host_.showTaskStatus(task.id, status);
    });
    // Cleared statuses can change whether unfinished tasks remain, which syncPageState() works out
    // again from the host.
    syncPageState();
}

}  // namespace fernhollow::ui
