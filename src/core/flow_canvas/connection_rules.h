#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/flow_canvas/task_palette.h"
#include "core/models/analytics_task.h"
#include "core/models/app_mode.h"

namespace fernhollow {

// Which connectors a flow may hold. The type rules and the cycle test do not look at input
// capacity; `canReceiveInput` adds it for the places that must respect it (the drag's hovered
// target, bridging after a delete). Holds no state; reads the lists it is given.
class ConnectionRules {
public:
    ConnectionRules(const std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections)
        : tasks_(tasks), connections_(connections) {}

    // Refused when the target already feeds the source, when a path leads from the target back
    // to the source (a task to itself included), and by the type rules of Export to PNG,
    // Visualization and Do SCRIPT.
    bool canConnect(const AnalyticsTask& source, const AnalyticsTask& target) const;
    bool wouldCreateCircularDependency(const AnalyticsTask& source, const AnalyticsTask& target) const;
    // Depth-first along the connectors; a connector to a missing task is a dead end.
    bool hasPathToTask(const std::string& fromId, const std::string& toId) const;
    // The red message of a refused connection, in the order the tests run.
    std::string refusalMessage(const AnalyticsTask& source, const AnalyticsTask& target) const;

    // The kind takes inputs and has a free one.
    static bool canReceiveInput(const AnalyticsTask& target);
    // What a connection drag may hover: not the source, a free input, and the rules allow it.
    bool isDragTarget(const AnalyticsTask& source, const AnalyticsTask& target) const;

    // The palette entries a picker offers after the source: visible on the ribbon in the mode,
    // taking input, and allowed by the rules for a fresh unconnected task of the kind.
    std::vector<PaletteEntry> connectableTaskTypesFor(const AnalyticsTask& source, AppMode mode) const;

private:
    const AnalyticsTask* find(const std::string& id) const;

    const std::vector<AnalyticsTask>& tasks_;
    const std::vector<TaskConnection>& connections_;
};

}  // namespace fernhollow
