/*
 * Carries the progress of an ACL run from the project's status log to the canvas. A file
 * monitoring manager, built on first use, does the polling and calls back into this object for the
 * order, the statuses and the completions. The monitor works on its own copy of the canvas tasks,
 * with the run order as pointers into that copy, and passes each status on to the canvas by task
 * id. Starting and stopping end by copying the manager's state to the page's monitoring flag,
 * which in turn enables the stop command.
 */
#include "ui/acl/run/acl_status_monitor.h"

#include "core/flow_canvas/flow_model.h"
#include "core/run_control/page_run_control.h"
#include "core/run_control/record_counts.h"
#include "core/shell/main_page_state.h"
#include "core/table_viewer/task_data_table.h"
#include "core/utils/qxj_status_log/file_monitoring_manager.h"
#include "core/utils/qxj_status_log/task_completion_handler.h"
#include "ui/acl/run/qt_poll_timer.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {

AclStatusMonitor::AclStatusMonitor(MainWindow& window, FlowModel& flow, QObject* parent)
    : QObject(parent), window_(window), flow_(flow) {
    listenerId_ = window_.pageState().addListener([this] {
        const bool monitoring = window_.pageState().isMonitoring();
        window_.actions().setAllowed(ShellCommand::stopFileMonitoring, monitoring);
    });
    // Sets the starting state by hand, since the listener is there for later changes of the page
    // state.
    window_.actions().setAllowed(ShellCommand::stopFileMonitoring, false);
}

AclStatusMonitor::~AclStatusMonitor() {
    // The listener captures `this` and the page state belongs to the window, so it must be gone
    // before the flag is cleared below.
    window_.pageState().removeListener(listenerId_);
    if (manager_) {
        manager_->stopMonitoring();
        manager_->dispose();
    }
    window_.pageState().setMonitoring(false);
}

// The callbacks capture `this`, so the manager must not outlive the monitor. The poll interval is
// handed to the timer here and is not read again for this manager.
FileMonitoringManager& AclStatusMonitor::manager() {
    if (!manager_) {
        FileMonitoringCallbacks callbacks;
        callbacks.getExecutionOrder = [this] { return order_; };
        callbacks.setExecutionOrder = [this](std::vector<AnalyticsTask*> order) { order_ = std::move(order); };
        callbacks.determineExecutionOrder = [this] { determineExecutionOrder(); };
        callbacks.resetAllTaskStatuses = [this] {
            PageRunControl control;
            control.resetAllTaskStatuses(tasks_, [this](AnalyticsTask& task, TaskStatus status) {
                setStatus(task, status);
            });
        };
        callbacks.setStatus = [this](AnalyticsTask& task, TaskStatus status) { setStatus(task, status); };
        callbacks.onTaskCompleted = [this](const std::string& name) { handleCompletion(name); };
        manager_ = std::make_unique<FileMonitoringManager>("", std::move(callbacks), tasks_,
                                                           std::make_unique<QtPollTimer>(pollInterval_));
    }
    return *manager_;
}

void AclStatusMonitor::setPollInterval(std::optional<std::chrono::milliseconds> interval) {
    pollInterval_ = interval;
    // Dropping an idle manager makes the next start build one whose timer has the new interval.
    if (manager_ && !manager_->isMonitoring()) manager_.reset();
}

// The task is the monitor's copy; the canvas holds its own, so both are written to keep them
// equal.
void AclStatusMonitor::setStatus(AnalyticsTask& task, TaskStatus status) {
    task.status = status;
    flow_.setTaskStatus(task.id, status);
}

// The two assignments belong together: replacing `tasks_` leaves the pointers of the old order
// dangling until the order is rebuilt.
void AclStatusMonitor::determineExecutionOrder() {
    // Pointers into the list stay valid until the next start takes the canvas again.
    tasks_ = flow_.tasks();
    order_ = PageRunControl::determineExecutionOrder(tasks_, flow_.connections());
}

// The path goes in before monitoring starts; with no open project it is empty. The flag is then
// read back from the manager rather than assumed true.
void AclStatusMonitor::start() {
    auto& monitor = manager();
    monitor.setProjectPath(window_.pageState().aclProjectPath().value_or(""));
    monitor.startMonitoring();
    syncFlag();
}

void AclStatusMonitor::stop() {
    if (manager_) manager_->stopMonitoring();
    syncFlag();
}

void AclStatusMonitor::clearTaskStatus() {
    if (isMonitoring()) stop();
    // The canvas is walked as well as the copy, because tasks added since the last start exist
    // only there.
    for (const AnalyticsTask& task : flow_.tasks()) flow_.setTaskStatus(task.id, TaskStatus::notProcessed);
    for (AnalyticsTask& task : tasks_) task.status = TaskStatus::notProcessed;
    order_.clear();
    selectiveRun_ = false;
}

bool AclStatusMonitor::isMonitoring() const { return manager_ && manager_->isMonitoring(); }

AclStatusMonitor::Unreported AclStatusMonitor::finishAfterProgramExit() {
    Unreported unreported;
    if (!isMonitoring()) return unreported;
    // Lines written between the last poll and the program's exit would otherwise be missed. This
    // check can complete the run and stop the monitoring by itself.
    manager_->_checkStatusLogFile();
    if (!isMonitoring()) return unreported;  // the last lines ended the run
    // With three tasks in the order and one completed, this gives runTasks 3 and two names.
    unreported.runTasks = order_.size();
    for (const AnalyticsTask* task : order_) {
        if (task->status != TaskStatus::completed) unreported.names.push_back(task->name);
    }
    stop();
    return unreported;
}

std::vector<std::string> AclStatusMonitor::executionOrderIds() const {
    std::vector<std::string> ids;
    for (const AnalyticsTask* task : order_) ids.push_back(task->id);
    return ids;
}

void AclStatusMonitor::syncFlag() { window_.pageState().setMonitoring(isMonitoring()); }

void AclStatusMonitor::reloadProject() {
    if (auto reload = window_.aclHooks().reloadProject) reload([] {});
}

void AclStatusMonitor::calculateRecordCounts() {
    const std::string project = window_.pageState().aclProjectPath().value_or("");
    // The calculator is given the whole task list, not just the run order.
    std::vector<const AnalyticsTask*> all;
    for (const AnalyticsTask& task : tasks_) all.push_back(&task);
    RecordCounts::calculateRecordCounts(order_, [&](AnalyticsTask& task) {
        TaskRecordCountCalculator::calculateTaskRecordCount(project, all, task);
        flow_.setTaskRecordCounts(task.id, task.inputRecordCount, task.outputRecordCount);
    }, false);
}

// Wires the shared completion logic to this object: it decides what a reported name means, and the
// lambdas carry out the changes here.
void AclStatusMonitor::handleCompletion(const std::string& name) {
    TaskCompletionContext context;
    context.projectPath = manager_ ? manager_->projectPath() : std::string();
    context.executionOrder = order_;
    context.allTasks = &tasks_;
    context.reloadProjectData = [this] { reloadProject(); };
    context.markPreviousTasksAsCompleted = [this](int index) {
        PageRunControl::markPreviousTasksAsCompleted(order_, index, [this](AnalyticsTask& task, TaskStatus status) {
            setStatus(task, status);
        });
    };
    context.startRecordCounts = [this] { calculateRecordCounts(); };
    context.resetSelectiveRun = [this] { selectiveRun_ = false; };
    context.stopMonitoring = [this] { stop(); };
    context.setStatus = [this](AnalyticsTask& task, TaskStatus status) { setStatus(task, status); };
    TaskCompletionHandler::handleTaskCompletion(context, name);
}

}  // namespace fernhollow::ui
