#pragma once

#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// The fields of the tasks at either end of a connector that was made, re-made or removed.
// Join Table and Find and Replace targets of a new or re-made connector go through
// FieldPropagationManager::reconcileJoinTableAfterConnectionChange instead. Holds no state.
class ConnectionManager {
public:
    ConnectionManager() = delete;

    // The connector is already recorded in both tasks and in the connector list.
    static void handleNewConnection(AnalyticsTask& sourceTask, AnalyticsTask& targetTask,
                                    std::vector<AnalyticsTask>& allTasks,
                                    const std::vector<TaskConnection>& connections);
    static void handleConnectionReconnection(AnalyticsTask& sourceTask, AnalyticsTask& targetTask,
                                             std::vector<AnalyticsTask>& allTasks,
                                             const std::vector<TaskConnection>& connections);
    // The connector is already gone from both tasks and from the connector list.
    static void handleConnectionDeletion(AnalyticsTask& targetTask, std::vector<AnalyticsTask>& allTasks,
                                         const std::vector<TaskConnection>& connections);
    static void updateAllTaskFieldPropagationStatus(std::vector<AnalyticsTask>& tasks);

    // The first fields of a newly connected target, by its kind.
    static void applyNewConnectionRules(AnalyticsTask& targetTask, const AnalyticsTask& sourceTask);
};

// The Running Totals rule that the task details dialog applies when its configuration is saved.
class NewConnectionRules {
public:
    NewConnectionRules() = delete;

    static FieldList calculateRunningTotalsOutputFieldsForConnection(const AnalyticsTask& task,
                                                                     const FieldList& inputFields);
};

}  // namespace fernhollow
