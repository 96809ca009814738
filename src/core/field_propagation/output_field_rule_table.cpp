#include "core/field_propagation/output_field_rule_table.h"

#include "core/field_propagation/output_field_rules.h"

namespace fernhollow {

namespace {

using K = FieldRuleTaskType;

// Kinds whose rule here differs from the task model's rule object. Sequence, Flatten File,
// Running Totals and Find and Replace are here because their generated tables lay the columns out
// differently from that rule (gap columns first, "_Flatten", a later "fields:" segment replacing
// an earlier one, the replaced field last).
const OutputFieldRuleRow rows[] = {
    {K::extractData, calculateExtractDataOutputFields, RuleInput::primary, true},
    {K::sortData, calculatePassThroughOutputFields, RuleInput::primary, false},
    {K::python, calculatePassThroughOutputFields, RuleInput::primary, false},
    {K::joinTable, calculateJoinTableOutputFields, RuleInput::allJoined, true},
    {K::append, calculateAppendOutputFields, RuleInput::ownLists, false},
    {K::duplicates, calculateDuplicatesOutputFields, RuleInput::primary, true},
    {K::summarize, calculateSummarizeOutputFields, RuleInput::primary, true},
    {K::crossTab, calculateCrossTabOutputFields, RuleInput::primary, false},
    {K::unpivot, calculateUnpivotOutputFields, RuleInput::primary, false},
    {K::unique, calculateUniqueOutputFields, RuleInput::primary, true},
    {K::textToColumns, calculateTextToColumnsOutputFields, RuleInput::primary, true},
    {K::sequence, calculateSequenceOutputFields, RuleInput::primary, true},
    {K::flattenFile, calculateFlattenFileOutputFields, RuleInput::primary, true},
    {K::runningTotals, calculateRunningTotalsOutputFields, RuleInput::primary, true},
    {K::findAndReplace, calculateFindReplaceOutputFields, RuleInput::ownLists, false},
};

}  // namespace

const OutputFieldRuleRow* OutputFieldRuleTable::find(FieldRuleTaskType kind) {
    for (const auto& row : rows) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

}  // namespace fernhollow
