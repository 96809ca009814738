// The storing of incoming field lists (the second half of FieldPropagationRules).
#include <algorithm>
#include <unordered_set>

#include "core/field_propagation/field_propagation_rules.h"
#include "core/field_propagation/field_propagation_status.h"
#include "core/field_propagation/propagation_diagnostics.h"
#include "core/field_propagation/task_rule_groups.h"

namespace fernhollow {

namespace {

// Gives the first match, so a source connected twice resolves to its earlier position; -1 means
// the source is not an input of the task.
std::ptrdiff_t positionOf(const AnalyticsTask& task, const std::string& sourceTaskId) {
    auto it = std::find(task.inputConnections.begin(), task.inputConnections.end(), sourceTaskId);
    return it == task.inputConnections.end() ? -1 : it - task.inputConnections.begin();
}

// Writes the same fields by position and by source id, so both views of the inputs agree. Missing
// earlier positions are padded with empty lists: storing at position 1 in a task without lists
// leaves an empty list at 0 and the fields at 1.
void storeAt(AnalyticsTask& task, std::size_t position, const std::string& sourceTaskId, const FieldList& fields) {
    while (task.inputFieldLists.size() <= position) task.inputFieldLists.emplace_back();
    task.inputFieldLists[position] = fields;
    if (!task.inputFields) task.inputFields.emplace();
    (*task.inputFields)[sourceTaskId] = fields;
}

}  // namespace

// Compares the arriving fields with those stored at the source's position and ends in one of four
// ways: an unknown source stores nothing, a first or equal list is stored, a list with the same
// names is stored and clears the held change, and any other list is held.
void FieldPropagationRules::smartSetIncomingFields(AnalyticsTask& task, const std::string& sourceTaskId,
                                                   const FieldList& fields) {
    const std::ptrdiff_t found = positionOf(task, sourceTaskId);
    if (found < 0) {
        PropagationDiagnostics::printLazy([&] {
            return "Source " + sourceTaskId + " is not an input of " + task.name + "; nothing stored";
        });
        return;
    }
    const auto position = static_cast<std::size_t>(found);
    static const FieldList none;
    // A position past the end counts as an empty list, so the first fields from a source are
    // accepted without approval.
    const FieldList& current = position < task.inputFieldLists.size() ? task.inputFieldLists[position] : none;

    if (current.empty() || FieldPropagationStatus::areFieldListsEqual(current, fields)) {
        storeAt(task, position, sourceTaskId, fields);
        PropagationDiagnostics::printLazy([&] {
            return "Set " + std::to_string(fields.size()) + " input fields for " + task.name + " from " + sourceTaskId;
        });
        return;
    }
    // Reached when order, type or decimals differ but the names do not: stored A, B and incoming
    // B, A is accepted here. A change held earlier for this source is dropped, because the newer
    // list replaces it.
    if (fieldNamesMatchAsSet(current, fields)) {
        storeAt(task, position, sourceTaskId, fields);
        task.pendingIncomingFields.erase(sourceTaskId);
        PropagationDiagnostics::printLazy([&] {
            return "Accepted type-only field changes for " + task.name + " from " + sourceTaskId;
        });
        return;
    }
    // The stored lists keep the old fields while the new ones wait. A later change from the same
    // source overwrites the held one, so only the latest is kept. The status rule for two-input
    // kinds reads this map, so recomputing the status gives the same answer while an entry
    // remains.
    task.pendingIncomingFields[sourceTaskId] = fields;
    task.fieldPropagationStatus = kStatusNeedsAttention;
    PropagationDiagnostics::printLazy([&] {
        return "Holding changed fields from " + sourceTaskId + " for " + task.name + " until the user approves";
    });
}

void FieldPropagationRules::setIncomingFields(AnalyticsTask& task, const std::string& sourceTaskId,
                                              const FieldList& fields, std::vector<AnalyticsTask>& allTasks) {
    setIncomingFields(task, sourceTaskId, fields, FlowIndex(allTasks));
}

void FieldPropagationRules::setIncomingFields(AnalyticsTask& task, const std::string& sourceTaskId,
                                              const FieldList& fields, const FlowIndex& index) {
    if (TaskRuleGroups::ignoresUpstreamPropagatedFields(task.type)) return;
    // These kinds rebuild all their lists from the sources' current outputs, so the passed fields
    // and source id play no part in what is stored.
    if (TaskRuleGroups::isVariableInputTask(task.type)) {
        task.clearInputFieldLists();
        for (const auto& id : task.inputConnections) {
            const AnalyticsTask* source = index.find(id);
            // Skipped sources leave no gap, so a list's position may differ from its connection's:
            // with three inputs of which the second has no outputs, the third source's fields are
            // added second.
            if (source == nullptr || !source->hasOutputFields()) continue;
            task.addInputFieldList(source->getOutputFields());
        }
        PropagationDiagnostics::printLazy([&] {
            return "Rebuilt " + std::to_string(task.inputFieldLists.size()) + " input lists of " + task.name;
        });
        return;
    }
    task.setPrimaryInputFields(fields);
    PropagationDiagnostics::printLazy([&] {
        return "Set " + std::to_string(fields.size()) + " input fields for " + task.name + " from " + sourceTaskId;
    });
}

void FieldPropagationRules::rebuildJoinTableInputFieldLists(AnalyticsTask& task,
                                                            std::vector<AnalyticsTask>& allTasks) {
    rebuildJoinTableInputFieldLists(task, FlowIndex(allTasks));
}

void FieldPropagationRules::rebuildJoinTableInputFieldLists(AnalyticsTask& task, const FlowIndex& index) {
    if (!TaskRuleGroups::isMultiInputTask(task.type)) return;
    task.clearInputFieldLists();
    task.inputFields.emplace();
    for (const auto& id : task.inputConnections) {
        const AnalyticsTask* source = index.find(id);
        // A missing source or one without outputs still contributes an empty list, which keeps
        // later lists at their connection's position. The map entry is copied before the move
        // below empties the local list.
        FieldList fields = source != nullptr && source->hasOutputFields() ? source->getOutputFields() : FieldList{};
        (*task.inputFields)[id] = fields;
        task.addInputFieldList(std::move(fields));
    }
    PropagationDiagnostics::printLazy([&] {
        return "Rebuilt " + std::to_string(task.inputFieldLists.size()) + " input lists of " + task.name;
    });
}

bool FieldPropagationRules::isJoinTaskComplete(const AnalyticsTask& task, std::vector<AnalyticsTask>& allTasks) {
    return isJoinTaskComplete(task, FlowIndex(allTasks));
}

bool FieldPropagationRules::isJoinTaskComplete(const AnalyticsTask& task, const FlowIndex& index) {
    if (task.type != "Join Table" || task.inputConnections.size() != 2) return false;
    for (const auto& id : task.inputConnections) {
        const AnalyticsTask* source = index.find(id);
        if (source == nullptr || source->getOutputFields().empty()) return false;
    }
    return true;
}

// Order and types are ignored, but the lengths must agree. A, B, C against A, A, B passes the
// length and lookup tests and fails at the end with 3 distinct names against 2; A, A, B against A,
// B, B matches. The views point into the two lists, so nothing is copied.
bool FieldPropagationRules::fieldNamesMatchAsSet(const FieldList& a, const FieldList& b) {
    if (a.size() != b.size()) return false;
    std::unordered_set<std::string_view> namesA;
    namesA.reserve(a.size() * 2);
    for (const auto& field : a) namesA.insert(field.name);
    std::unordered_set<std::string_view> namesB;
    namesB.reserve(b.size() * 2);
    for (const auto& field : b) {
        if (namesA.find(field.name) == namesA.end()) return false;
        namesB.insert(field.name);
    }
    return namesA.size() == namesB.size();
}

}  // namespace fernhollow
