/*
 * Runs the start, poll and stop cycle of following a status log. A start has the page work out its
 * run order and reset its statuses, then the timer has the log read again and again, and new names
 * go to the page through onTaskCompleted. The set of reported names keeps a task from being handed
 * over on each poll, since the log is read whole every time.
 */
#include "core/utils/qxj_status_log/file_monitoring_manager.h"

#include "core/utils/qxj_status_log/status_log_format.h"

namespace fernhollow {

FileMonitoringManager::FileMonitoringManager(std::string projectPath, FileMonitoringCallbacks callbacks,
                                             std::vector<AnalyticsTask>& tasks, std::unique_ptr<PollTimer> timer,
                                             StatusLogTrace trace)
    : projectPath_(std::move(projectPath)),
      callbacks_(std::move(callbacks)),
      tasks_(tasks),
      timer_(std::move(timer)),
      trace_(std::move(trace)) {}

// The timer's callback holds this object, so it must be stopped first. Task statuses and the
// page's run order are left alone here, unlike in stopMonitoring.
FileMonitoringManager::~FileMonitoringManager() {
    if (timer_) timer_->stop();
}

void FileMonitoringManager::startMonitoring() {
    if (projectPath_.empty()) {
        statusLogTraceLine(trace_, "Cannot start monitoring: No ACL project path set");
        return;
    }
    if (monitoring_) {
        statusLogTraceLine(trace_, "File monitoring already active - stopping previous monitoring");
        // This must come before the new order is determined: stopMonitoring empties the page's
        // execution order and would wipe a fresh one.
        stopMonitoring();
    }
    const std::filesystem::path folder = StatusLogReader::getStatusLogFile(projectPath_).parent_path();
    std::error_code ignored;
    // A project path without a separator gives an empty folder, which means the working directory.
    // With the error code, a failed query counts as no directory instead of throwing.
    if (!std::filesystem::is_directory(folder.empty() ? std::filesystem::path(".") : folder, ignored)) {
        statusLogTraceLine(trace_, "Project directory does not exist: " + folder.string());
        return;
    }
    statusLogTraceLine(trace_, "Starting file monitoring in: " + folder.string());
    if (callbacks_.determineExecutionOrder) callbacks_.determineExecutionOrder();
    if (callbacks_.resetAllTaskStatuses) callbacks_.resetAllTaskStatuses();
    const std::vector<AnalyticsTask*> order =
        callbacks_.getExecutionOrder ? callbacks_.getExecutionOrder() : std::vector<AnalyticsTask*>{};
    if (!order.empty()) callbacks_.setStatus(*order.front(), TaskStatus::inProgress);
    monitoring_ = true;
    statusLogTraceLine(trace_, "File monitoring started. Using QXJ_Status.log monitoring only...");
    _startStatusLogMonitoring();
}

void FileMonitoringManager::_startStatusLogMonitoring() {
    statusLogTraceLine(trace_,
                       "Starting QXJ_Status.log monitoring: " + StatusLogReader::getStatusLogFile(projectPath_).string());
    // With the set empty, the first poll hands over every completion already in the log, including
    // lines from earlier runs.
    reported_.clear();
    timer_->start(kPollInterval, [this] {
        if (monitoring_) _checkStatusLogFile();
    });
}

void FileMonitoringManager::stopMonitoring() {
    timer_->stop();
    monitoring_ = false;
    for (AnalyticsTask& task : tasks_) {
        if (task.status == TaskStatus::inProgress) callbacks_.setStatus(task, TaskStatus::notProcessed);
    }
    if (callbacks_.setExecutionOrder) callbacks_.setExecutionOrder({});
    statusLogTraceLine(trace_,
                       "Status log monitoring stopped - in-progress tasks reset to not started, completed tasks "
                       "preserved");
}

void FileMonitoringManager::dispose() {
    stopMonitoring();
    reported_.clear();
}

void FileMonitoringManager::_checkStatusLogFile() {
    if (projectPath_.empty()) return;
    // The path and names of this poll stay as they are even if a handler restarts monitoring.
    const std::vector<std::string> names = StatusLogReader::readCompletedTasks(projectPath_, reported_, trace_);
    for (const std::string& name : names) {
        // The name is recorded before the handler runs, so a handler that throws does not get it
        // again on the next poll.
        reported_.insert(name);
        statusLogTraceLine(trace_, "\xF0\x9F\x93\x8B STATUS LOG: Task " + name + " completed (from QXJ_Status.log)");
        if (callbacks_.onTaskCompleted) callbacks_.onTaskCompleted(name);
    }
}

}  // namespace fernhollow
