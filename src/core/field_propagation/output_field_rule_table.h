#pragma once

#include "core/models/field_rules.h"
#include "core/models/analytics_task.h"

namespace fernhollow {

// Which input a rule of field propagation reads.
enum class RuleInput {
    primary,     // the first input list; nothing is computed while it is empty
    allJoined,   // every input list joined (Join Table); nothing is computed while empty
    ownLists,    // the rule reads the task's own input lists (Append, Find and Replace)
};

// One row per kind that field propagation computes itself; kinds without a row use the task
// model's rule object. "sqlColumnNaming" applies DuckDB's renaming of repeated column names, for
// the kinds whose statement can select a name twice.
struct OutputFieldRuleRow {
    FieldRuleTaskType kind;
    FieldList (*calculate)(const AnalyticsTask& task, const FieldList& input);
    RuleInput input;
    bool sqlColumnNaming;
};

class OutputFieldRuleTable {
public:
    OutputFieldRuleTable() = delete;

    // The row of the kind, or null.
    static const OutputFieldRuleRow* find(FieldRuleTaskType kind);
};

}  // namespace fernhollow
