#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// Which connectors keep a flow joined when tasks are deleted: each surviving upstream task of a
// deleted task is paired with the first surviving tasks below the deleted chain. Deleted Join
// Table and Append tasks are barriers (nothing is bridged around or through them). Read on the
// lists as they are before the deletion; holds no state.
class BridgePlanner {
public:
    using Pair = std::pair<std::string, std::string>;  // (source id, target id)

    BridgePlanner(const std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections,
                  const std::vector<std::string>& deletedIds)
        : tasks_(tasks), connections_(connections), deleted_(deletedIds) {}

    // Pairs in the order first found, each once, none that already exists as a connector.
    std::vector<Pair> collectBridgePairs() const;
    // The first surviving tasks on each path below `startId`, in connector order, each once.
    std::vector<std::string> survivingExits(const std::string& startId) const;

private:
    bool isDeleted(const std::string& id) const;
    const AnalyticsTask* find(const std::string& id) const;
    bool connected(const std::string& source, const std::string& target) const;

    const std::vector<AnalyticsTask>& tasks_;
    const std::vector<TaskConnection>& connections_;
    const std::vector<std::string>& deleted_;
};

}  // namespace fernhollow
