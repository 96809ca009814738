/*
 * Replaces a task's output fields in place and reports whether it did. recalculate turns the
 * display type into a kind and looks for its row in the rule table. A row leads to
 * recalculateByOwnRule, which gathers the input that the row names, runs its function and stores
 * the result; a kind without a row goes to its rule object instead. Either path assigns
 * outputFieldList only once a result exists.
 */
#include "core/field_propagation/output_field_calculator.h"

#include "core/models/field_rules.h"
#include "core/field_propagation/output_field_rule_table.h"
#include "core/field_propagation/propagation_diagnostics.h"

namespace fernhollow {

namespace {

FieldList joinedInputs(const AnalyticsTask& task) {
    FieldList all;
    for (const auto& list : task.inputFieldLists) all.insert(all.end(), list.begin(), list.end());
    return all;
}

bool recalculateByOwnRule(AnalyticsTask& task, const OutputFieldRuleRow& row, OutputRecalculation caller) {
    FieldList input;
    switch (row.input) {
        case RuleInput::primary:
            input = task.getPrimaryInputFields();
            break;
        case RuleInput::allJoined:
            input = joinedInputs(task);
            break;
        case RuleInput::ownLists:
            if (caller == OutputRecalculation::entryPoint && task.inputFieldLists.empty()) {
                PropagationDiagnostics::printLazy([&] {
                    return task.type + " " + task.name + " has no input field lists to calculate output from";
                });
                return false;
            }
            break;
    }
    // For ownLists the local input is still empty by design, so this test must exempt it or those
    // rules would never run.
    if (row.input != RuleInput::ownLists && input.empty()) {
        PropagationDiagnostics::printLazy([&] {
            return task.type + " " + task.name + " has no input fields to calculate output from";
        });
        return false;
    }
    // Held in a local because a rule may still read the old outputFieldList and return it, as Find
    // and Replace does.
    FieldList output = row.calculate(task, input);
    if (row.sqlColumnNaming) makeDuckDbColumnNamesDistinct(output);
    task.outputFieldList = std::move(output);
    return true;
}

}  // namespace

bool OutputFieldCalculator::recalculate(AnalyticsTask& task, OutputRecalculation caller) {
    const FieldRuleTaskType kind = fieldRuleTaskTypeFromDisplayName(task.type);
    if (const OutputFieldRuleRow* row = OutputFieldRuleTable::find(kind)) return recalculateByOwnRule(task, *row, caller);
    auto rules = TaskFieldRules::getRulesForTaskType(kind);
    auto output = rules->calculateOutputFields(task.inputFieldLists, task.getTaskConfiguration());
    if (!output) return false;
    task.outputFieldList = std::move(*output);
    return true;
}

}  // namespace fernhollow
