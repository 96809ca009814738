#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// Hash look-ups over the page's task and connector lists, built once per walk so that no step
// scans the lists again. An id resolves to the first task in the list that bears it; outgoing
// connectors keep connector-list order. Pointers stay valid while the lists are not resized.
class FlowIndex {
public:
    explicit FlowIndex(std::vector<AnalyticsTask>& tasks);
    FlowIndex(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections);

    AnalyticsTask* find(const std::string& id) const;
    // The connectors whose source is the id, in connector-list order.
    const std::vector<const TaskConnection*>& outgoing(const std::string& id) const;
    std::vector<AnalyticsTask>& tasks() const { return *tasks_; }

private:
    std::vector<AnalyticsTask>* tasks_;
    std::unordered_map<std::string, AnalyticsTask*> byId_;
    std::unordered_map<std::string, std::vector<const TaskConnection*>> outgoing_;
};

}  // namespace fernhollow
