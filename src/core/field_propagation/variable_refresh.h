#pragma once

#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// The task-variable refresh that follows field propagation. Never fails its caller: a failure is
// printed with the given prefix and swallowed.
class VariableRefresh {
public:
    VariableRefresh() = delete;

    static void afterPropagation(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections,
                                 bool aclMode, const char* failurePrefix);
};

}  // namespace fernhollow
