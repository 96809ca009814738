#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/analytics_task.h"
#include "core/models/undo_snapshot.h"

namespace fernhollow {

// The canvas rebuilt from one undo state.
struct RestoredCanvas {
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connectors;
};

// Turns the task and connector maps of an undo snapshot back into canvas objects. Every task
// key the snapshot holds comes back, the five import configurations included; what a snapshot
// does not hold takes the value of a new task (run status, variables, record counts).
class SnapshotLoader {
public:
    SnapshotLoader() = delete;

    // Builds the whole canvas before anything is replaced, so a malformed state (which this
    // system never writes) throws JsonTypeError and leaves the caller's canvas as it was.
    static RestoredCanvas restore(const Snapshot& snapshot);
    static AnalyticsTask taskFromMap(const nlohmann::ordered_json& map);
    // "color" is {"value": ARGB}; without it the connector is blue.
    static TaskConnection connectorFromMap(const nlohmann::ordered_json& map);

    // Every task without output fields ("Ignore" not counted), without input lists and in
    // "Needs attention"; an empty canvas too.
    static bool hasNoFieldsYet(const std::vector<AnalyticsTask>& tasks);
    // Field propagation after a restore runs unless the restored state is the history's first
    // and its tasks have no fields yet (a freshly loaded flow keeps exactly what it holds).
    static bool shouldRecalculate(bool isBaseline, const std::vector<AnalyticsTask>& tasks);

    static constexpr ArgbColor kDefaultConnectorColor = 0xFF2196F3;
};

}  // namespace fernhollow
