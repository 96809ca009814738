/*
 * Works out which connectors to add so that a flow stays joined once some tasks are gone.
 * collectBridgePairs takes the deleted tasks one by one, gathers their surviving direct sources,
 * asks survivingExits for the surviving tasks further down, and pairs the two sets. In a deleted
 * chain only the tasks with a surviving source start a walk, and that walk runs through the rest
 * of the chain.
 */
#include "core/flow_canvas/bridge_planner.h"

#include <algorithm>
#include <set>

namespace fernhollow {
namespace {

bool isBarrier(const AnalyticsTask& task) {
    return task.type == "Join Table" || task.type == "Append";
}

template <typename T>
void appendOnce(std::vector<T>& list, const T& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

bool BridgePlanner::isDeleted(const std::string& id) const {
    return std::find(deleted_.begin(), deleted_.end(), id) != deleted_.end();
}

const AnalyticsTask* BridgePlanner::find(const std::string& id) const {
    for (const auto& task : tasks_) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

bool BridgePlanner::connected(const std::string& source, const std::string& target) const {
    return std::any_of(connections_.begin(), connections_.end(), [&](const TaskConnection& c) {
        return c.sourceTaskId == source && c.targetTaskId == target;
    });
}

std::vector<std::string> BridgePlanner::survivingExits(const std::string& startId) const {
    std::vector<std::string> exits;
    // Stops the walk on a cycle and keeps a task reached by two paths from being expanded twice.
    std::set<std::string> visited;
    // Recursion in connector order, as a depth-first walk should visit.
    auto visit = [&](auto&& self, const std::string& id) -> void {
        if (!visited.insert(id).second) return;
        for (const auto& connection : connections_) {
            if (connection.sourceTaskId != id) continue;
            const std::string& target = connection.targetTaskId;
            if (!isDeleted(target)) {
                appendOnce(exits, target);
                continue;
            }
            const AnalyticsTask* task = find(target);
            // A deleted barrier ends this path, so what lies below it gets no bridge by this
            // route.
            if (!task || isBarrier(*task)) continue;
            self(self, target);
        }
    };
    visit(visit, startId);
    return exits;
}

std::vector<BridgePlanner::Pair> BridgePlanner::collectBridgePairs() const {
    std::vector<Pair> pairs;
    for (const auto& id : deleted_) {
        const AnalyticsTask* task = find(id);
        if (!task || isBarrier(*task)) continue;
        std::vector<std::string> upstream;
        for (const auto& connection : connections_) {
            if (connection.targetTaskId == id && !isDeleted(connection.sourceTaskId)) {
                appendOnce(upstream, connection.sourceTaskId);
            }
        }
        // With A -> B -> C -> D and B and C deleted, B has source A and exit D, giving (A, D); C
        // has no surviving source and is skipped.
        if (upstream.empty()) continue;
        const std::vector<std::string> exits = survivingExits(id);
        for (const auto& source : upstream) {
            for (const auto& exit : exits) {
                if (!connected(source, exit)) appendOnce(pairs, Pair{source, exit});
            }
        }
    }
    return pairs;
}

}  // namespace fernhollow
