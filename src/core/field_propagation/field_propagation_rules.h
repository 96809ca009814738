#pragma once

#include <string>
#include <vector>

#include "core/field_propagation/flow_index.h"
#include "core/models/analytics_task.h"

namespace fernhollow {

// The output field rules of the kinds that field propagation computes itself, and the storing of
// fields that arrive along connectors. Holds no state; changes only the task it is given.
class FieldPropagationRules {
public:
    FieldPropagationRules() = delete;

    // Output fields of the task by its own rule (the table of output_field_rule_table.h). A kind
    // without a rule of its own yields an empty list. Never fails for lack of configuration.
    static FieldList calculateOutputFields(const AnalyticsTask& task, const FieldList& inputFields);
    static FieldList calculateJoinTableOutputFields(const AnalyticsTask& task);
    static FieldList calculateAppendOutputFields(const AnalyticsTask& task);

    // Join Table / Find and Replace: accepts the fields from one source, or holds them in
    // pendingIncomingFields (status "Needs attention") when a name changed.
    static void smartSetIncomingFields(AnalyticsTask& task, const std::string& sourceTaskId,
                                       const FieldList& fields);
    // A re-made connection into any other kind.
    static void setIncomingFields(AnalyticsTask& task, const std::string& sourceTaskId, const FieldList& fields,
                                  std::vector<AnalyticsTask>& allTasks);
    static void setIncomingFields(AnalyticsTask& task, const std::string& sourceTaskId, const FieldList& fields,
                                  const FlowIndex& index);
    // One list per input connection, at the connection's position, from the sources' outputs.
    static void rebuildJoinTableInputFieldLists(AnalyticsTask& task, std::vector<AnalyticsTask>& allTasks);
    static void rebuildJoinTableInputFieldLists(AnalyticsTask& task, const FlowIndex& index);
    // Exactly two inputs, both found with output fields.
    static bool isJoinTaskComplete(const AnalyticsTask& task, std::vector<AnalyticsTask>& allTasks);
    static bool isJoinTaskComplete(const AnalyticsTask& task, const FlowIndex& index);
    // Same length, same number of distinct names, and every name of b is a name of a.
    static bool fieldNamesMatchAsSet(const FieldList& a, const FieldList& b);
};

}  // namespace fernhollow
