#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// Orders tasks so that each comes after the tasks that feed it (Kahn's method); among ready tasks
// the highest on the canvas comes first, then the leftmost. Tasks on a cycle, below one, or fed
// from a task outside the list are left out. Works on anything with `id` and `position`.
template <class Task>
std::vector<Task*> determineExecutionOrder(const std::vector<Task*>& tasks,
                                           const std::vector<TaskConnection>& connections) {
    if (tasks.empty()) return {};
    std::map<std::string, std::size_t> indexById;
    for (std::size_t i = 0; i < tasks.size(); ++i) indexById.emplace(tasks[i]->id, i);
    std::vector<std::vector<std::size_t>> successors(tasks.size());
    std::vector<int> inDegree(tasks.size(), 0);
    for (const auto& connection : connections) {
        auto target = indexById.find(connection.targetTaskId);
        if (target == indexById.end()) continue;
        auto source = indexById.find(connection.sourceTaskId);
        if (source != indexById.end()) successors[source->second].push_back(target->second);
        ++inDegree[target->second];
    }
    auto byPosition = [&](std::size_t a, std::size_t b) {
        const auto& pa = tasks[a]->position;
        const auto& pb = tasks[b]->position;
        if (pa.y != pb.y) return pa.y < pb.y;
        return pa.x < pb.x;
    };
    std::vector<std::size_t> ready;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (inDegree[i] == 0) ready.push_back(i);
    }
    std::stable_sort(ready.begin(), ready.end(), byPosition);
    std::vector<Task*> order;
    while (!ready.empty()) {
        std::size_t next = ready.front();
        ready.erase(ready.begin());
        order.push_back(tasks[next]);
        for (std::size_t successor : successors[next]) {
            if (--inDegree[successor] == 0) {
                ready.push_back(successor);
                std::stable_sort(ready.begin(), ready.end(), byPosition);
            }
        }
    }
    return order;
}

template <class Task>
    requires(!std::is_pointer_v<Task>)
std::vector<Task*> determineExecutionOrder(std::vector<Task>& tasks, const std::vector<TaskConnection>& connections) {
    std::vector<Task*> pointers;
    pointers.reserve(tasks.size());
    for (auto& task : tasks) pointers.push_back(&task);
    return determineExecutionOrder(pointers, connections);
}

}  // namespace fernhollow
