#pragma once

#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// The first task of the list with the id, or none.
inline const AnalyticsTask* findTaskById(const std::vector<AnalyticsTask>& tasks, const std::string& id) {
    for (const auto& task : tasks) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

inline AnalyticsTask* findTaskById(std::vector<AnalyticsTask>& tasks, const std::string& id) {
    for (auto& task : tasks) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

}  // namespace fernhollow
