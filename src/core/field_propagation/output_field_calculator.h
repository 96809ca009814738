#pragma once

#include "core/models/analytics_task.h"

namespace fernhollow {

// Who asks for a task's outputs: they differ only for an Append task without input lists, which
// the engine still recomputes (to an empty list) and the entry point leaves as it is.
enum class OutputRecalculation { engine, entryPoint };

// Recomputes one task's output fields from its inputs and configuration: by the kind's own rule
// when field propagation has one, else by the task-model rule object of the kind. The kind comes
// from the one display-name map (FieldRuleKindMap). Returns whether the outputs were replaced;
// a kind whose rule cannot compute yet, or a missing input, leaves them as they were.
class OutputFieldCalculator {
public:
    OutputFieldCalculator() = delete;

    static bool recalculate(AnalyticsTask& task, OutputRecalculation caller);
};

}  // namespace fernhollow
