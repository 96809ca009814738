#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/utils/qxj_status_log/poll_timer.h"
#include "core/utils/qxj_status_log/status_log_reader.h"

namespace fernhollow {

// The page's operations the monitor calls.
struct FileMonitoringCallbacks {
    std::function<std::vector<AnalyticsTask*>()> getExecutionOrder;
    std::function<void(std::vector<AnalyticsTask*>)> setExecutionOrder;
    std::function<void()> determineExecutionOrder;
    std::function<void()> resetAllTaskStatuses;
    std::function<void(AnalyticsTask&, TaskStatus)> setStatus;  // with a repaint
    std::function<void(const std::string&)> onTaskCompleted;    // a newly reported task name
};

// Follows an ACL run through the status log: every 2 seconds the log is read, and each task
// name not yet reported since the start is handed to the page. Idle (no timer, flag off) or
// monitoring (timer running, flag on).
class FileMonitoringManager {
public:
    static constexpr std::chrono::milliseconds kPollInterval{2000};

    // `tasks` is the page's canvas task list itself, not a copy.
    FileMonitoringManager(std::string projectPath, FileMonitoringCallbacks callbacks,
                          std::vector<AnalyticsTask>& tasks, std::unique_ptr<PollTimer> timer,
                          StatusLogTrace trace = {});
    ~FileMonitoringManager();
    FileMonitoringManager(const FileMonitoringManager&) = delete;
    FileMonitoringManager& operator=(const FileMonitoringManager&) = delete;

    // The project whose folder the next start follows (the one open at that moment).
    void setProjectPath(std::string projectPath) { projectPath_ = std::move(projectPath); }
    const std::string& projectPath() const { return projectPath_; }
    bool isMonitoring() const { return monitoring_; }
    const std::set<std::string>& reportedTaskNames() const { return reported_; }

    // Takes a fresh execution order, resets the statuses, sets the first task in progress and
    // starts the poll; a running monitoring is stopped first. Without a path or a project
    // folder nothing starts.
    void startMonitoring();
    // Cancels the poll; tasks in progress go back to not processed, completed and failed ones
    // stay, and the page's execution order is emptied.
    void stopMonitoring();
    // Stops and forgets the names already reported.
    void dispose();

    // One poll: every newly reported name, in file order, to the page.
    void _checkStatusLogFile();

private:
    void _startStatusLogMonitoring();

    std::string projectPath_;
    FileMonitoringCallbacks callbacks_;
    std::vector<AnalyticsTask>& tasks_;
    std::unique_ptr<PollTimer> timer_;
    StatusLogTrace trace_;
    bool monitoring_ = false;
    std::set<std::string> reported_;
};

}  // namespace fernhollow
