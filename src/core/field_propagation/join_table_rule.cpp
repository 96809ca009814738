#include <algorithm>
#include <unordered_set>

#include "core/field_propagation/output_field_rules.h"
#include "core/models/join_table_config.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using namespace output_rule_support;

namespace {

const FieldList& inputListOf(const AnalyticsTask& task, const std::string& sourceId, bool& found) {
    static const FieldList none;
    auto it = std::find(task.inputConnections.begin(), task.inputConnections.end(), sourceId);
    found = it != task.inputConnections.end();
    if (!found) return none;
    const auto position = static_cast<std::size_t>(it - task.inputConnections.begin());
    return position < task.inputFieldLists.size() ? task.inputFieldLists[position] : none;
}

AclField selectedOrPlaceholder(const FieldList& side, const std::string& name) {
    return fieldOrPlaceholder(side, name, "Unknown", 0, 0);
}

// A join side that is left empty once its table prefix is removed gives no score column.
bool sideIsEmpty(const std::string& expression) {
    return config_text::trim(withoutJoinSidePrefixes(config_text::trim(expression))).empty();
}

}  // namespace

// The columns of the generated join: the selected primary fields (all primary fields when none
// is selected), the selected secondary fields with "2" added to a name already taken (all
// secondary fields when none is selected), then one score column per fuzzy condition that asks
// for one. Names that still collide are renamed by the column naming, as the created table has
// them. A join that the generator cannot write (no configuration, a side that is not an input,
// a fuzzy condition without an equality) has no output fields.
FieldList calculateJoinTableOutputFields(const AnalyticsTask& task, const FieldList&) {
    if (task.inputFieldLists.empty() || task.inputConnections.empty() || task.inputData.empty()) return {};
    const auto config = JoinTableConfig::parse(task.inputData);
    if (!config) return {};
    bool primaryConnected = false;
    bool secondaryConnected = false;
    const FieldList& primary = inputListOf(task, config->primaryTaskId, primaryConnected);
    const FieldList& secondary = inputListOf(task, config->secondaryTaskId, secondaryConnected);
    if (!primaryConnected || !secondaryConnected || joinHasFuzzyWithoutEquality(config->conditions)) return {};

    FieldList output;
    std::unordered_set<std::string> remembered;
    const auto primaryNames = config_text::trimmedParts(config->primaryFields);
    if (primaryNames.empty()) {
        output.insert(output.end(), primary.begin(), primary.end());
    }
    for (const auto& name : primaryNames) {
        output.push_back(selectedOrPlaceholder(primary, name));
        remembered.insert(name);
    }
    const auto secondaryNames = config_text::trimmedParts(config->secondaryFields);
    if (secondaryNames.empty()) {
        output.insert(output.end(), secondary.begin(), secondary.end());
    }
    for (const auto& name : secondaryNames) {
        const std::string outputName = remembered.count(name) != 0 ? name + "2" : name;
        output.push_back(renamedCopy(selectedOrPlaceholder(secondary, name), outputName));
        remembered.insert(outputName);
    }

    int scored = 0;
    for (const auto& condition : config->conditions) {
        if (JoinConditionOperator::normalize(condition.op) != "Fuzzy") continue;
        if (!condition.fuzzy || !condition.fuzzy->includeMatchScore) continue;
        ++scored;
        if (sideIsEmpty(condition.left) || sideIsEmpty(condition.right)) continue;
        output.push_back(madeField(scored == 1 ? "MatchScore" : "MatchScore" + std::to_string(scored), "Numeric", 12, 4));
    }
    return output;
}

}  // namespace fernhollow
