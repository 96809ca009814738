/*
 * Keeps inputs, outputs, statuses and variables of a whole workflow in step. A full refresh walks
 * the engine from the seed tasks, re-derives every task's inputs in dependency order, drops held
 * changes that no longer matter, sets the statuses and then refreshes the variables; the reconcile
 * restores table fields and then does the same. Two-input tasks have their own path for changed
 * connections and accepted changes, where inputFieldLists is matched to inputConnections by
 * position. Tasks are changed in place, and the only state kept between calls is the default
 * import restorer.
 */
#include "core/field_propagation/field_propagation_manager.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/field_propagation/connection_manager.h"
#include "core/field_propagation/field_propagation_engine.h"
#include "core/field_propagation/field_propagation_rules.h"
#include "core/field_propagation/field_propagation_status.h"
#include "core/field_propagation/output_field_calculator.h"
#include "core/field_propagation/propagation_diagnostics.h"
#include "core/field_propagation/task_rule_groups.h"
#include "core/field_propagation/variable_refresh.h"
#include "core/models/find_replace_config.h"

namespace fernhollow {

namespace {

using Print = PropagationDiagnostics;

// The grouping comes from TaskRuleGroups, whereas the engine tests type names itself, so a change
// to the group does not reach the engine's steps.
bool managerIsTwoInput(const AnalyticsTask& task) {
    return TaskRuleGroups::isMultiInputTask(task.type);
}

// A walk starts at tasks without inputs, and also at tasks in the middle of the flow whose outputs
// do not follow from upstream, provided they already have outputs to hand on.
bool isSeed(const AnalyticsTask& task) {
    if (task.inputConnections.empty()) return true;
    return TaskRuleGroups::ignoresUpstreamPropagatedFields(task.type) && task.hasOutputFields();
}

void printTaskState(const char* prefix, const AnalyticsTask& task) {
    Print::printLazy([&] {
        return std::string(prefix) + task.name + " [" + task.type + "] status=" + task.fieldPropagationStatus +
               " inputs=" + std::to_string(task.inputConnections.size()) +
               " inputLists=" + std::to_string(task.inputFieldLists.size()) +
               " outputs=" + std::to_string(task.outputFieldList.size());
    });
}

// Runs as a pass of its own after the fields are final, so that no status is judged against an
// upstream task that changes later in the same refresh.
void updateAllStatuses(std::vector<AnalyticsTask>& tasks, const FlowIndex& index) {
    for (auto& task : tasks) FieldPropagationStatus::updateTaskFieldPropagationStatus(task, index);
}

}  // namespace

void FieldPropagationManager::refreshAllTaskFields(std::vector<AnalyticsTask>& tasks,
                                                   const std::vector<TaskConnection>& connections, bool aclMode) {
    try {
        // Logged before anything is changed, to pair with the final states logged at the end.
        for (const auto& task : tasks) printTaskState("🔄 REFRESH: ", task);
        const FlowIndex index(tasks, connections);
        int seeds = 0;
        for (auto& task : tasks) {
            if (!isSeed(task)) continue;
            ++seeds;
            try {
                // The last refresh below decides the variables; the seed walks skip their own.
                FieldPropagationEngine::propagate(task, index, connections, false);
            } catch (const std::exception& error) {
                // Caught per seed, so one failing walk does not keep the other seeds from being
                // processed.
                Print::print("❌ REFRESH: ERROR: Failed to propagate fields from " + task.name + ": " + error.what());
            }
        }
        Print::printLazy([&] { return "🔄 REFRESH: Processed " + std::to_string(seeds) + " seed tasks"; });
        // The walks stop at a single-input task whose field names changed and keep its old inputs.
        // This pass stores the current upstream fields there without asking, which is how a full
        // refresh gets past such a stop.
        resyncTasksFromUpstreamOutputs(tasks, index);
        // Compares held changes with the input lists, so it has to follow the resync that rebuilds
        // those lists.
        for (auto& task : tasks) {
            if (managerIsTwoInput(task)) clearStaleJoinComparisonFields(task, index);
        }
        // Comes after the clearing, so statuses set during the walks are worked out again from the
        // final fields and the remaining held changes.
        updateAllStatuses(tasks, index);
        for (const auto& task : tasks) printTaskState("🔄 REFRESH: final ", task);
        Print::print("✅ REFRESH: Field propagation completed successfully");
    } catch (const std::exception& error) {
        Print::print(std::string("❌ REFRESH: ERROR in refreshAllTaskFields: ") + error.what());
        // Passed on so that callers such as the error clearing can report the failure. The
        // variable refresh below is then skipped.
        throw;
    }
    refreshTaskScalarVariables(tasks, connections, aclMode);
}

void FieldPropagationManager::propagateFieldsToConnectedTasksRespectingModifiers(
    AnalyticsTask& task, std::vector<AnalyticsTask>& allTasks, const std::vector<TaskConnection>& connections) {
    FieldPropagationEngine::propagateFieldsToConnectedTasksRespectingModifiers(task, allTasks, connections);
}

// The calculator's entry-point mode; the engine's recalculateTaskOutputFields asks for the engine
// mode instead. The result only decides whether a line is logged.
void FieldPropagationManager::applyFieldPropagationRules(AnalyticsTask& task) {
    if (OutputFieldCalculator::recalculate(task, OutputRecalculation::entryPoint)) {
        Print::printLazy([&] {
            return "Applied field propagation rules for " + task.name + ": " +
                   std::to_string(task.outputFieldList.size()) + " output fields";
        });
    }
}

void FieldPropagationManager::updateTaskFieldPropagationStatus(AnalyticsTask& task,
                                                               std::vector<AnalyticsTask>& allTasks) {
    FieldPropagationStatus::updateTaskFieldPropagationStatus(task, allTasks);
}

void FieldPropagationManager::handleConnectionReconnection(AnalyticsTask& sourceTask, AnalyticsTask& targetTask,
                                                           std::vector<AnalyticsTask>& allTasks,
                                                           const std::vector<TaskConnection>& connections) {
    // A two-input task is rebuilt from all of its connections, so it does not matter which source
    // was reconnected. Other tasks need that source, and it is passed on for them.
    if (managerIsTwoInput(targetTask)) {
        reconcileJoinTableAfterConnectionChange(targetTask, allTasks, connections);
    } else {
        ConnectionManager::handleConnectionReconnection(sourceTask, targetTask, allTasks, connections);
    }
}

void FieldPropagationManager::reconcileJoinTableAfterConnectionChange(AnalyticsTask& task,
                                                                      std::vector<AnalyticsTask>& allTasks,
                                                                      const std::vector<TaskConnection>& connections) {
    if (!managerIsTwoInput(task)) return;
    Print::printLazy([&] { return "Reconciling " + task.type + " " + task.name + " after connection change"; });
    // Has to come first: it may replace inputConnections, and the rebuild of the input lists works
    // from the task's connections.
    if (task.type == "Find and Replace") syncFindReplacePortsAfterConnectionChange(task);
    const FlowIndex index(allTasks, connections);
    FieldPropagationRules::rebuildJoinTableInputFieldLists(task, index);
    // Needs the rebuilt lists, since a held change counts as settled once the list in its position
    // equals the source's output.
    clearStaleJoinComparisonFields(task, index);
    applyFieldPropagationRules(task);
    FieldPropagationStatus::updateTaskFieldPropagationStatus(task, index);
    Print::printLazy([&] {
        return task.type + " " + task.name + " status after reconcile: " + task.fieldPropagationStatus +
               ", outputs: " + std::to_string(task.outputFieldList.size());
    });
    // An incomplete task passes nothing on, so the tasks below keep the fields they have until
    // both inputs and the settings are in order.
    if (task.fieldPropagationStatus != kStatusComplete) return;
    FieldPropagationEngine::propagate(task, index, connections, true);
    // The walk reaches only tasks downstream, so the others are updated here. The comparison by
    // address expects task to be an element of allTasks, not a copy.
    for (auto& other : allTasks) {
        if (&other != &task) FieldPropagationStatus::updateTaskFieldPropagationStatus(other, index);
    }
}

void FieldPropagationManager::acceptJoinTableIncomingFieldChanges(AnalyticsTask& task,
                                                                  std::vector<AnalyticsTask>& allTasks,
                                                                  const std::vector<TaskConnection>& connections) {
    if (!managerIsTwoInput(task)) return;
    const FlowIndex index(allTasks, connections);
    std::vector<std::string> ids;
    // With nothing held, accepting means taking over the current outputs of all connected sources.
    // Otherwise only the sources with held changes are adopted, and the other inputs keep their
    // lists.
    if (task.pendingIncomingFields.empty()) {
        // The same source may be connected twice; its id is then taken once, in the order of the
        // connections.
        std::unordered_set<std::string> seen;
        for (const auto& id : task.inputConnections) {
            if (seen.insert(id).second) ids.push_back(id);
        }
    } else {
        for (const auto& [id, fields] : task.pendingIncomingFields) ids.push_back(id);
    }
    for (const auto& id : ids) {
        auto at = std::find(task.inputConnections.begin(), task.inputConnections.end(), id);
        // A change held for a source that is no longer connected has no position to go to. It is
        // skipped here and dropped by the clear below.
        if (at == task.inputConnections.end()) continue;
        // With connections T1, T2 the id T2 gives position 1. If no lists exist yet, two empty
        // ones are appended below and the second is filled, so T1 keeps an empty slot of its own.
        const auto position = static_cast<std::size_t>(at - task.inputConnections.begin());
        FieldList adopted;
        // The held fields win over the source's present outputs, so what is adopted is the change
        // that was waiting for approval.
        if (auto held = task.pendingIncomingFields.find(id); held != task.pendingIncomingFields.end()) {
            adopted = held->second;
        } else if (const AnalyticsTask* source = index.find(id)) {
            adopted = source->getOutputFields();
        } else {
            continue;
        }
        while (task.inputFieldLists.size() <= position) task.inputFieldLists.emplace_back();
        // The same fields are kept by position and by source id, and both have to be written
        // together. This copy must come before the move into the map, which leaves adopted
        // unspecified.
        task.inputFieldLists[position] = adopted;
        if (!task.inputFields) task.inputFields.emplace();
        (*task.inputFields)[id] = std::move(adopted);
    }
    // Cleared before the outputs and the status are worked out, so neither is judged with the
    // accepted changes still pending.
    task.pendingIncomingFields.clear();
    applyFieldPropagationRules(task);
    FieldPropagationStatus::updateTaskFieldPropagationStatus(task, index);
    Print::printLazy([&] {
        return task.type + " " + task.name + ": accepted incoming field changes; status=" + task.fieldPropagationStatus;
    });
    // The accepted fields travel on only from a complete task that has outputs; until then the
    // tasks below stay as they are.
    if (task.fieldPropagationStatus == kStatusComplete && task.hasOutputFields()) {
        FieldPropagationEngine::propagate(task, index, connections, true);
    }
}

namespace {

// A static inside a function exists from the first call on, so the restorer can be set during
// start-up whatever the order in which other files' globals are initialised.
FieldPropagationManager::ImportDataOutputRestorer& defaultImportDataOutputRestorer() {
    static FieldPropagationManager::ImportDataOutputRestorer restorer;
    return restorer;
}

}  // namespace

// Applies to later reconciles that pass no restorer of their own; an empty function switches the
// default off.
void FieldPropagationManager::setDefaultImportDataOutputRestorer(ImportDataOutputRestorer restorer) {
    defaultImportDataOutputRestorer() = std::move(restorer);
}

void FieldPropagationManager::reconcileWorkflowFieldPropagation(std::vector<AnalyticsTask>& tasks,
                                                                const std::vector<TaskConnection>& connections,
                                                                const OpenTableFieldLoader& openTableFieldLoader,
                                                                const ImportDataOutputRestorer& importDataRestorer) {
    // Runs before the refresh because Open Table tasks feed the flow: their fields have to be
    // loaded before the walks carry them downstream.
    if (openTableFieldLoader) {
        for (auto& task : tasks) {
            if (task.type == "Open Table") openTableFieldLoader(task);
        }
    }
    // A restorer passed by the caller takes precedence over the default. If both are empty, Import
    // Data tasks are left as they are.
    const ImportDataOutputRestorer& restorer = importDataRestorer ? importDataRestorer : defaultImportDataOutputRestorer();
    if (restorer) {
        for (auto& task : tasks) {
            // Only tasks without outputs are restored; existing outputs are never replaced here.
            if (task.type == "Import Data" && !task.hasOutputFields()) restorer(task);
        }
    }
    // Drops every change waiting for approval, so a reconcile takes over the upstream fields
    // without asking the user about them.
    for (auto& task : tasks) task.pendingIncomingFields.clear();
    refreshAllTaskFields(tasks, connections, false);
}

void FieldPropagationManager::refreshTaskScalarVariables(std::vector<AnalyticsTask>& tasks,
                                                         const std::vector<TaskConnection>& connections, bool aclMode) {
    VariableRefresh::afterPropagation(tasks, connections, aclMode, "⚠️ refreshTaskScalarVariables failed: ");
}

void FieldPropagationManager::refreshTaskScalarVariablesAligned(std::vector<AnalyticsTask>& tasks,
                                                                const std::vector<TaskConnection>& connections,
                                                                const std::string& projectDatabasePath,
                                                                const AlignedVariableRefresh& alignedRefresh) {
    try {
        // Thrown only to reach the handler below, so that a missing callback and a failing one
        // both fall back to the plain refresh with ACL mode off.
        if (!alignedRefresh) throw std::runtime_error("no aligned refresh available");
        alignedRefresh(tasks, connections, projectDatabasePath);
    } catch (const std::exception& error) {
        Print::print(std::string("⚠️ refreshTaskScalarVariablesAligned failed: ") + error.what());
        refreshTaskScalarVariables(tasks, connections, false);
    }
}

FieldRuleTaskType FieldPropagationManager::getTaskTypeFromString(std::string_view displayName) {
    return fieldRuleTaskTypeFromDisplayName(displayName);
}

// Each task is appended after its inputs. For a list C, A, B in which C has the inputs A and B,
// the result is A, B, C. The pointers refer into tasks, so the vector must not be resized while
// they are in use.
std::vector<AnalyticsTask*> FieldPropagationManager::getTasksInExecutionOrder(std::vector<AnalyticsTask>& tasks) {
    // Built without connectors, because the order follows each task's own inputConnections.
    const FlowIndex index(tasks);
    std::vector<AnalyticsTask*> order;
    order.reserve(tasks.size());
    std::unordered_set<std::string> inProgress;
    std::unordered_set<std::string> done;
    // Iterative depth-first visit over the input connections, so deep flows need no deep stack.
    struct Frame {
        AnalyticsTask* task;
        std::size_t nextInput;
    };
    for (auto& root : tasks) {
        if (done.count(root.id) != 0 || inProgress.count(root.id) != 0) continue;
        AnalyticsTask* first = index.find(root.id);
        inProgress.insert(root.id);
        std::vector<Frame> stack{{first, 0}};
        while (!stack.empty()) {
            // This reference becomes invalid when push_back grows the stack, so the loop starts
            // over right after a push and does not use the frame again.
            Frame& frame = stack.back();
            if (frame.nextInput < frame.task->inputConnections.size()) {
                // The position advances before the input is visited, so the frame goes on with its
                // next input when it is on top again.
                const std::string& inputId = frame.task->inputConnections[frame.nextInput++];
                // An input still in progress means a cycle, and that connection is ignored. If A
                // and B feed each other and A comes first in the list, B is appended before A and
                // each appears once.
                if (done.count(inputId) != 0 || inProgress.count(inputId) != 0) continue;
                inProgress.insert(inputId);
                if (AnalyticsTask* input = index.find(inputId)) {
                    stack.push_back({input, 0});
                } else {
                    inProgress.erase(inputId);
                    // An id without a task is marked as done, so it adds nothing to the order and
                    // is looked up only once.
                    done.insert(inputId);
                }
                continue;
            }
            // All inputs have been dealt with at this point. The pop comes last because the lines
            // before it still read the frame.
            order.push_back(frame.task);
            inProgress.erase(frame.task->id);
            done.insert(frame.task->id);
            stack.pop_back();
        }
    }
    return order;
}

void FieldPropagationManager::resyncTasksFromUpstreamOutputs(std::vector<AnalyticsTask>& tasks,
                                                             const FlowIndex& index) {
    // Because of this order, a source's outputs are already recomputed when a task below copies
    // them, so one pass is enough for a flow without cycles.
    for (AnalyticsTask* task : getTasksInExecutionOrder(tasks)) {
        if (managerIsTwoInput(*task)) {
            FieldPropagationRules::rebuildJoinTableInputFieldLists(*task, index);
            // With fewer than two connections or lists the outputs are not recomputed and stay as
            // they were; the status pass follows later.
            if (task->inputConnections.size() >= 2 && task->inputFieldLists.size() >= 2) {
                applyFieldPropagationRules(*task);
            }
        } else if (task->type == "Append") {
            rebuildAppendInputFieldLists(*task, index);
            // Append needs no second input: one connection is enough for its outputs to be
            // recomputed.
            if (!task->inputConnections.empty()) applyFieldPropagationRules(*task);
        } else {
            // First-point and export tasks are passed over, so neither their inputs nor their
            // outputs change in this pass.
            if (TaskRuleGroups::isFirstPointTask(task->type) || TaskRuleGroups::isExportTask(task->type) ||
                task->inputConnections.empty()) {
                continue;
            }
            syncPrimaryInputFromFirstSource(*task, index);
            if (!task->getPrimaryInputFields().empty()) applyFieldPropagationRules(*task);
        }
    }
}

void FieldPropagationManager::syncPrimaryInputFromFirstSource(AnalyticsTask& task, const FlowIndex& index) {
    if (TaskRuleGroups::isFirstPointTask(task.type) || task.inputConnections.empty()) return;
    const AnalyticsTask* source = index.find(task.inputConnections.front());
    // Only the first connection counts. A source without outputs leaves the list held so far in
    // place instead of emptying it.
    if (source != nullptr && source->hasOutputFields()) task.setPrimaryInputFields(source->getOutputFields());
}

void FieldPropagationManager::rebuildAppendInputFieldLists(AnalyticsTask& task, const FlowIndex& index) {
    if (task.type != "Append") return;
    task.clearInputFieldLists();
    for (const auto& id : task.inputConnections) {
        const AnalyticsTask* source = index.find(id);
        // Inputs without outputs are left out, so a list's position among the Append inputs can be
        // lower than its connection's position.
        if (source != nullptr && source->hasOutputFields()) task.addInputFieldList(source->getOutputFields());
    }
}

// A held change stays only while its source is connected and found, a list exists at that position
// and that list still differs from the source's output. Everything else is removed as settled or
// without an owner.
void FieldPropagationManager::clearStaleJoinComparisonFields(AnalyticsTask& task, const FlowIndex& index) {
    if (task.pendingIncomingFields.empty()) return;
    try {
        // The ids are collected first and erased after the loop, because erasing an entry during a
        // range-for over the map would invalidate the iterator in use.
        std::vector<std::string> stale;
        for (const auto& [id, held] : task.pendingIncomingFields) {
            auto at = std::find(task.inputConnections.begin(), task.inputConnections.end(), id);
            if (at == task.inputConnections.end()) {
                stale.push_back(id);
                continue;
            }
            const AnalyticsTask* source = index.find(id);
            const auto position = static_cast<std::size_t>(at - task.inputConnections.begin());
            // The order of the tests matters: the null and range checks have to pass before the
            // source and the list are read.
            if (source == nullptr || position >= task.inputFieldLists.size() ||
                FieldPropagationStatus::areFieldListsEqual(task.inputFieldLists[position], source->getOutputFields())) {
                stale.push_back(id);
            }
        }
        for (const auto& id : stale) task.pendingIncomingFields.erase(id);
    } catch (const std::exception& error) {
        Print::print(std::string("Join reconcile: could not clear comparison fields: ") + error.what());
    }
}

void FieldPropagationManager::syncFindReplacePortsAfterConnectionChange(AnalyticsTask& task) {
    try {
        const FindReplaceConfig config = FindReplaceConfig::parse(task.inputData);
        // Named members, not a structured binding: clang before 16 cannot capture one in a lambda.
        auto result = FindReplaceConfig::syncPortsToLiveConnections(config, task.inputConnections);
        const FindReplaceConfig& synced = result.first;
        // The configuration text and the connections are replaced as a pair, so the find and
        // replace ids agree with the live connections. An exception from parsing, syncing or
        // encoding leaves both as they were.
        task.inputData = synced.encode();
        // Only the second half of the pair is moved out; synced refers to the first half and is
        // still read by the log line.
        task.inputConnections = std::move(result.second);
        Print::printLazy([&] {
            return "Find and Replace " + task.name + ": synced ports F=" + synced.findTaskId + " R=" + synced.replaceTaskId;
        });
    } catch (const std::exception& error) {
        // Not passed on, so the reconcile continues with the ports and connections the task had
        // before.
        Print::print(std::string("Find and Replace port sync failed: ") + error.what());
    }
}

}  // namespace fernhollow
