#pragma once

#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// The field work the canvas runs around a connector it made or removed, in place on the flow's
// lists. Holds no state.
class FlowFieldSteps {
public:
    FlowFieldSteps() = delete;

    // A new connector, already recorded in both tasks and the list: the target's fields follow.
    static void afterConnectionMade(const std::string& sourceId, const std::string& targetId,
                                    std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections);
    // A removed connector, already gone from both tasks and the list.
    static void afterConnectionRemoved(const std::string& sourceId, const std::string& targetId,
                                       std::vector<AnalyticsTask>& tasks,
                                       const std::vector<TaskConnection>& connections);
    // The field check of a connection: when the target's list for this source differs from the
    // source's output fields, the target is reconnected.
    static void checkConnectionFields(AnalyticsTask& source, AnalyticsTask& target, std::vector<AnalyticsTask>& tasks,
                                      const std::vector<TaskConnection>& connections);
    // A full refresh of every task's fields (after bridging).
    static void ensureConsistentFieldState(std::vector<AnalyticsTask>& tasks,
                                           const std::vector<TaskConnection>& connections, bool aclMode);
};

}  // namespace fernhollow
