/*
 * Sorts tasks into behaviour groups by searching fixed lists of display names. The comparison is
 * exact, case included, so a spelling that no list holds gives false from every predicate. Groups
 * may overlap: "Open Table" is both a first point and a task that ignores upstream fields.
 */
#include "core/field_propagation/task_rule_groups.h"

#include <algorithm>
#include <array>

namespace fernhollow {

namespace {

template <std::size_t N>
bool isIn(const std::array<std::string_view, N>& group, std::string_view name) {
    return std::find(group.begin(), group.end(), name) != group.end();
}

// The declared size must equal the number of names: a spare slot would be an empty view and match
// an empty display name.
constexpr std::array<std::string_view, 4> exportTasks{"Export to Excel", "Export to Delimited",
                                                      "Export to PNG", "Visualization"};
// Holds "Do Script" but not "Do SCRIPT": a Do SCRIPT task with an input is resynchronised.
constexpr std::array<std::string_view, 4> firstPointTasks{"Open Table", "Import Data", "Do Script",
                                                          "Set Variable"};
constexpr std::array<std::string_view, 1> variableInputTasks{"Append"};
// "Append" is absent here, so a caller that means both groups has to ask both predicates.
constexpr std::array<std::string_view, 2> multiInputTasks{"Join Table", "Find and Replace"};
// Unlike firstPointTasks, this holds both spellings of the script task and leaves out "Set
// Variable".
constexpr std::array<std::string_view, 4> upstreamIgnoringTasks{"Open Table", "Import Data",
                                                                "Do Script", "Do SCRIPT"};

}  // namespace

bool TaskRuleGroups::isExportTask(std::string_view displayName) {
    return isIn(exportTasks, displayName);
}

bool TaskRuleGroups::isFirstPointTask(std::string_view displayName) {
    return isIn(firstPointTasks, displayName);
}

bool TaskRuleGroups::isVariableInputTask(std::string_view displayName) {
    return isIn(variableInputTasks, displayName);
}

bool TaskRuleGroups::isMultiInputTask(std::string_view displayName) {
    return isIn(multiInputTasks, displayName);
}

bool TaskRuleGroups::ignoresUpstreamPropagatedFields(std::string_view displayName) {
    return isIn(upstreamIgnoringTasks, displayName);
}

}  // namespace fernhollow
