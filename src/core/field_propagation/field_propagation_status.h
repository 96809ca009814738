#pragma once

#include <string>
#include <vector>

#include "core/field_propagation/flow_index.h"
#include "core/models/analytics_task.h"

namespace fernhollow {

// The field propagation status of a task against its upstream: "Complete" or "Needs attention",
// chosen by the task's display name. Holds no state.
class FieldPropagationStatus {
public:
    FieldPropagationStatus() = delete;

    // Computes the status and stores it when it changed.
    static void updateTaskFieldPropagationStatus(AnalyticsTask& task, std::vector<AnalyticsTask>& allTasks);
    static void updateTaskFieldPropagationStatus(AnalyticsTask& task, const FlowIndex& index);
    static std::string determineFieldPropagationStatus(const AnalyticsTask& task, const FlowIndex& index);

    // Whether the primary input differs from the upstream task's output fields.
    static bool hasFieldMismatch(const AnalyticsTask& task, std::vector<AnalyticsTask>& allTasks);
    static bool hasFieldMismatch(const AnalyticsTask& task, const FlowIndex& index);

    // Same length; per position the same name, type category and decimals.
    static bool areFieldListsEqual(const FieldList& a, const FieldList& b);
    // The same set of field signatures; order and repeats do not matter.
    static bool areFieldListsEqualByUniqueNames(const FieldList& a, const FieldList& b);
    // name ":" category ":" decimals (one fixed marker when absent).
    static std::string fieldSignature(const AclField& field);
    // Type texts by category: equal texts need no normalising.
    static bool sameCategory(const std::string& a, const std::string& b);
};

}  // namespace fernhollow
