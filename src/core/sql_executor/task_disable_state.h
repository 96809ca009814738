#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// Which canvas tasks may run: tasks the user disabled, and every task downstream of one, are
// inactive. Computed afresh from the lists it is given; stores nothing.
class TaskDisableState {
public:
    static TaskDisableState compute(const std::vector<const AnalyticsTask*>& tasks,
                                    const std::vector<TaskConnection>& connections);
    static TaskDisableState compute(const std::vector<AnalyticsTask>& tasks,
                                    const std::vector<TaskConnection>& connections);

    // The runnable tasks in list order.
    static std::vector<AnalyticsTask*> filterRunnable(std::vector<AnalyticsTask>& tasks,
                                                      const std::vector<TaskConnection>& connections);
    static std::set<std::string> runnableTaskIds(const std::vector<AnalyticsTask>& tasks,
                                                 const std::vector<TaskConnection>& connections);

    bool isRunnable(const AnalyticsTask& task) const { return !isInactive(task.id); }
    bool isInactive(const std::string& taskId) const;
    bool isUserDisabled(const std::string& taskId) const;
    bool isBlocked(const std::string& taskId) const;
    std::optional<std::string> tooltipFor(const std::string& taskId) const;

    const std::set<std::string>& userDisabledIds() const { return userDisabledIds_; }
    const std::set<std::string>& blockedIds() const { return blockedIds_; }
    const std::map<std::string, std::string>& blockedReasons() const { return blockedReasons_; }

private:
    std::set<std::string> userDisabledIds_;
    std::set<std::string> blockedIds_;
    std::map<std::string, std::string> blockedReasons_;
};

struct MergePointValidationResult {
    bool isValid = true;
    std::string message;
};

// Walks along connectors.
class TaskTraversal {
public:
    // Every task reachable from the task along connectors, each once, in discovery order.
    static std::vector<const AnalyticsTask*> findDownstreamTasks(const std::vector<TaskConnection>& connections,
                                                                 const std::vector<const AnalyticsTask*>& tasks,
                                                                 const AnalyticsTask& task);
    // Before a Run from here: every Join Table and Append input must run too or be completed.
    static MergePointValidationResult validateMergePoints(const std::vector<TaskConnection>& connections,
                                                          const std::vector<const AnalyticsTask*>& tasksToRun,
                                                          const std::vector<const AnalyticsTask*>& allTasks);
};

}  // namespace fernhollow
