/*
 * Updates task fields and statuses when a connector is made, re-made or removed. A new connector
 * gives the target provisional outputs from a table keyed by task type, while a re-made one runs
 * the regular propagation rules. In both cases the target is brought up to date first and its
 * fields are then passed on to the tasks after it. A removal refreshes the status of all tasks,
 * but recomputes fields only for multi-input targets.
 */
#include "core/field_propagation/connection_manager.h"

#include <string_view>
#include <unordered_map>

#include "core/field_propagation/field_propagation_engine.h"
#include "core/field_propagation/field_propagation_manager.h"
#include "core/field_propagation/field_propagation_rules.h"
#include "core/field_propagation/field_propagation_status.h"
#include "core/field_propagation/flow_index.h"
#include "core/field_propagation/output_field_rules.h"
#include "core/field_propagation/propagation_diagnostics.h"
#include "core/field_propagation/task_rule_groups.h"
#include "core/models/benford_analysis_definitions.h"
#include "core/models/field_rules.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Print = PropagationDiagnostics;

// What a newly connected target shows as outputs until its own rules recompute them; kinds
// without a row pass the source's fields through.
using ConnectionOutputRule = void (*)(AnalyticsTask& target, const FieldList& sourceFields);

// Needed as an explicit entry: a type missing from the table would have its outputs replaced by
// the source's fields.
void keepOutputs(AnalyticsTask&, const FieldList&) {}

// An unconfigured task shows no outputs, since there is no configuration to derive them from.
void runningTotalsOutputs(AnalyticsTask& target, const FieldList& sourceFields) {
    target.outputFieldList = target.inputData.empty()
                                 ? FieldList{}
                                 : NewConnectionRules::calculateRunningTotalsOutputFieldsForConnection(target, sourceFields);
}

// The source's fields play no part: a configured analysis has a fixed set of outputs. A
// configuration of spaces alone counts as none here.
void benfordOutputs(AnalyticsTask& target, const FieldList&) {
    target.outputFieldList = config_text::isBlank(target.inputData) ? FieldList{} : benfordWorkflowOutputFields();
}

// Colliding names are renamed last, once the whole list is known, because a suffix depends on the
// names before it.
void flattenFileOutputs(AnalyticsTask& target, const FieldList& sourceFields) {
    FieldList outputs = calculateFlattenFileOutputFields(target, sourceFields);
    makeDuckDbColumnNamesDistinct(outputs);
    target.outputFieldList = std::move(outputs);
}

// Lookup is exact, including case, which is why Do Script appears in two spellings. The
// string_view keys are sound because they point at literals; a key made from a temporary string
// would dangle.
const std::unordered_map<std::string_view, ConnectionOutputRule>& connectionOutputRules() {
    static const std::unordered_map<std::string_view, ConnectionOutputRule> rules{
        {"Open Table", keepOutputs},          {"Import Data", keepOutputs},
        {"Do Script", keepOutputs},           {"Do SCRIPT", keepOutputs},
        {"Export to Excel", keepOutputs},     {"Export to Delimited", keepOutputs},
        {"Export to PNG", keepOutputs},       {"Visualization", keepOutputs},
        {"Running Totals", runningTotalsOutputs}, {"Benford Analysis", benfordOutputs},
        {"Flatten File", flattenFileOutputs},
    };
    return rules;
}

}  // namespace

void ConnectionManager::applyNewConnectionRules(AnalyticsTask& targetTask, const AnalyticsTask& sourceTask) {
    FieldList sourceFields = sourceTask.getOutputFields();
    // Types that ignore upstream fields keep their input list, but their output rule below still
    // runs.
    if (!TaskRuleGroups::ignoresUpstreamPropagatedFields(targetTask.type)) targetTask.setPrimaryInputFields(sourceFields);
    const auto& rules = connectionOutputRules();
    if (auto it = rules.find(targetTask.type); it != rules.end()) {
        it->second(targetTask, sourceFields);
    } else {
        // The fields may be moved from here, as this is their last use.
        targetTask.outputFieldList = std::move(sourceFields);
    }
    Print::printLazy([&] {
        return "New connection " + sourceTask.name + " -> " + targetTask.name + ": " +
               std::to_string(targetTask.outputFieldList.size()) + " output fields";
    });
}

void ConnectionManager::handleNewConnection(AnalyticsTask& sourceTask, AnalyticsTask& targetTask,
                                            std::vector<AnalyticsTask>& allTasks,
                                            const std::vector<TaskConnection>& connections) {
    applyNewConnectionRules(targetTask, sourceTask);
    // Set without a mismatch check, unlike on reconnection, since the inputs were just taken from
    // the source.
    targetTask.fieldPropagationStatus = kStatusComplete;
    FieldPropagationEngine::propagateFieldsToConnectedTasksRespectingModifiers(targetTask, allTasks, connections);
}

// The order matters: the source's current outputs are stored under its id, the rules derive the
// target's outputs from them, the status is judged on that result, and only then do later tasks
// receive it.
void ConnectionManager::handleConnectionReconnection(AnalyticsTask& sourceTask, AnalyticsTask& targetTask,
                                                     std::vector<AnalyticsTask>& allTasks,
                                                     const std::vector<TaskConnection>& connections) {
    const FlowIndex index(allTasks, connections);
    FieldPropagationRules::setIncomingFields(targetTask, sourceTask.id, sourceTask.getOutputFields(), index);
    FieldPropagationManager::applyFieldPropagationRules(targetTask);
    targetTask.fieldPropagationStatus =
        FieldPropagationStatus::hasFieldMismatch(targetTask, index) ? kStatusNeedsAttention : kStatusComplete;
    FieldPropagationEngine::propagate(targetTask, index, connections, true);
}

void ConnectionManager::handleConnectionDeletion(AnalyticsTask& targetTask, std::vector<AnalyticsTask>& allTasks,
                                                 const std::vector<TaskConnection>& connections) {
    const FlowIndex index(allTasks, connections);
    const bool twoInput = TaskRuleGroups::isMultiInputTask(targetTask.type);
    // Only multi-input targets rebuild their input lists from the connectors that remain. Others
    // keep their fields, and just their status is evaluated again.
    if (twoInput) {
        FieldPropagationRules::rebuildJoinTableInputFieldLists(targetTask, index);
        FieldPropagationManager::applyFieldPropagationRules(targetTask);
    }
    FieldPropagationStatus::updateTaskFieldPropagationStatus(targetTask, index);
    for (auto& task : allTasks) {
        // Compares addresses, so targetTask is expected to be an element of allTasks and not a
        // copy. Its own status was updated just above.
        if (&task != &targetTask) FieldPropagationStatus::updateTaskFieldPropagationStatus(task, index);
    }
    // Recomputed fields travel on only when the target is complete; otherwise the tasks after it
    // keep the fields they have.
    if (twoInput && targetTask.fieldPropagationStatus == kStatusComplete) {
        FieldPropagationEngine::propagate(targetTask, index, connections, true);
    }
}

void ConnectionManager::updateAllTaskFieldPropagationStatus(std::vector<AnalyticsTask>& tasks) {
    // The index is built from the tasks alone here, without a connector list.
    const FlowIndex index(tasks);
    for (auto& task : tasks) FieldPropagationStatus::updateTaskFieldPropagationStatus(task, index);
}

// Applies the same renaming as the Flatten File rule, after the outputs are calculated.
FieldList NewConnectionRules::calculateRunningTotalsOutputFieldsForConnection(const AnalyticsTask& task,
                                                                              const FieldList& inputFields) {
    FieldList outputs = calculateRunningTotalsOutputFields(task, inputFields);
    makeDuckDbColumnNamesDistinct(outputs);
    return outputs;
}

}  // namespace fernhollow
