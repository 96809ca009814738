#pragma once

#include <vector>

#include "core/field_propagation/flow_index.h"
#include "core/models/analytics_task.h"

namespace fernhollow {

// Carries a task's output fields downstream along the connectors. Every task below the source
// is handled once, in topological order, after all of its changed inputs have their final
// fields; so a task fed along two paths (a diamond) sees both inputs' results, and everything
// below it sees its final state. At each task it stores the new inputs, recomputes the outputs
// and status, and walks on, or stops there (the change needs the user's approval, the task is
// not configured, or a two-input task still lacks an input). Holds no state; works in place.
class FieldPropagationEngine {
public:
    FieldPropagationEngine() = delete;

    // Walks downstream from the source, then refreshes the task variables (ACL mode off).
    static void propagateFieldsToConnectedTasksRespectingModifiers(AnalyticsTask& source,
                                                                   std::vector<AnalyticsTask>& allTasks,
                                                                   const std::vector<TaskConnection>& connections);
    // The walk over a prebuilt index, for callers that walk from several tasks in a row; the
    // variable refresh is left to the caller when refreshVariables is false.
    static void propagate(AnalyticsTask& source, const FlowIndex& index, const std::vector<TaskConnection>& connections,
                          bool refreshVariables);

    // Whether a task whose inputs were just replaced has its outputs recomputed.
    static bool shouldRecalculateOutputAfterInputUpdate(const AnalyticsTask& task);
    static void recalculateTaskOutputFields(AnalyticsTask& task);
    // Strict equality: same length, and per position the same name, the same type text as
    // stored and the same decimals.
    static bool areFieldListsEqual(const FieldList& a, const FieldList& b);
};

}  // namespace fernhollow
