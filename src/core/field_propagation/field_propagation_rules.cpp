/*
 * Derives a task's output field list by finding the rule row for its kind and running that row's
 * calculation; a pass that makes column names distinct follows only where the row asks for it.
 */
#include "core/field_propagation/field_propagation_rules.h"

#include "core/models/field_rules.h"
#include "core/field_propagation/output_field_rule_table.h"
#include "core/field_propagation/output_field_rules.h"

namespace fernhollow {

FieldList FieldPropagationRules::calculateOutputFields(const AnalyticsTask& task, const FieldList& inputFields) {
    const OutputFieldRuleRow* row = OutputFieldRuleTable::find(fieldRuleTaskTypeFromDisplayName(task.type));
    if (row == nullptr) return {};
    FieldList output = row->calculate(task, inputFields);
    if (row->sqlColumnNaming) makeDuckDbColumnNamesDistinct(output);
    return output;
}

FieldList FieldPropagationRules::calculateJoinTableOutputFields(const AnalyticsTask& task) {
    // The qualified name reaches the free function; unqualified, lookup would stop at this
    // one-argument member and the call would not compile.
    FieldList output = fernhollow::calculateJoinTableOutputFields(task, {});
    makeDuckDbColumnNamesDistinct(output);
    return output;
}

FieldList FieldPropagationRules::calculateAppendOutputFields(const AnalyticsTask& task) {
    return fernhollow::calculateAppendOutputFields(task, {});
}

}  // namespace fernhollow
