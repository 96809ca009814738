/*
 * Brings a target task's fields back in line after a connector is added or removed by choosing
 * which field-propagation routine runs for which kind of target. Tasks are looked up by id in the
 * caller's vector and changed in place, and an id that is not found ends the work quietly.
 * Two-input tasks are sent to the join reconciliation for additions and removals alike. For other
 * targets a new connector ends with a comparison that reconnects the target once more when its
 * recorded fields still differ from the source's output.
 */
#include "core/flow_canvas/flow_field_steps.h"

#include <algorithm>

#include "core/field_propagation/connection_manager.h"
#include "core/field_propagation/field_propagation_manager.h"
#include "core/field_propagation/field_propagation_status.h"

namespace fernhollow {
namespace {

// Null when no task has the id. The result points into `tasks`, so it goes stale as soon as the
// vector grows or loses an element.
AnalyticsTask* find(std::vector<AnalyticsTask>& tasks, const std::string& id) {
    for (auto& task : tasks) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

// Tasks of these types are reconciled over both inputs together instead of taking the single-input
// path.
bool isTwoInputTask(const std::string& type) {
    return type == "Join Table" || type == "Find and Replace";
}

}  // namespace

void FlowFieldSteps::checkConnectionFields(AnalyticsTask& source, AnalyticsTask& target,
                                           std::vector<AnalyticsTask>& tasks,
                                           const std::vector<TaskConnection>& connections) {
    // A source may not have worked out its output yet, so its own rules run first. If it still has
    // none, there is nothing to compare and the target stays as it is.
    if (!source.hasOutputFields()) FieldPropagationManager::applyFieldPropagationRules(source);
    const FieldList outputs = source.getOutputFields();
    if (outputs.empty()) return;
    const auto& inputs = target.inputConnections;
    const auto at = std::find(inputs.begin(), inputs.end(), source.id);
    if (at == inputs.end()) return;
    // Lists and inputs are matched by position: the source at inputConnections[1] is compared with
    // inputFieldLists[1]. Where no list is recorded at that index, an empty one stands in for it.
    const auto index = static_cast<std::size_t>(at - inputs.begin());
    static const FieldList kEmpty;
    const FieldList& recorded = index < target.inputFieldLists.size() ? target.inputFieldLists[index] : kEmpty;
    if (!FieldPropagationStatus::areFieldListsEqual(recorded, outputs)) {
        FieldPropagationManager::handleConnectionReconnection(source, target, tasks, connections);
    }
}

void FlowFieldSteps::afterConnectionMade(const std::string& sourceId, const std::string& targetId,
                                         std::vector<AnalyticsTask>& tasks,
                                         const std::vector<TaskConnection>& connections) {
    AnalyticsTask* source = find(tasks, sourceId);
    AnalyticsTask* target = find(tasks, targetId);
    if (!source || !target) return;
    if (isTwoInputTask(target->type)) {
        FieldPropagationManager::reconcileJoinTableAfterConnectionChange(*target, tasks, connections);
        return;
    }
    // A target without input or output fields has nothing to preserve and is treated as newly
    // connected. One that already has fields goes through reconnection instead.
    if (target->getPrimaryInputFields().empty() && target->getOutputFields().empty()) {
        ConnectionManager::handleNewConnection(*source, *target, tasks, connections);
    } else {
        FieldPropagationManager::handleConnectionReconnection(*source, *target, tasks, connections);
    }
    checkConnectionFields(*source, *target, tasks, connections);
}

void FlowFieldSteps::afterConnectionRemoved(const std::string& sourceId, const std::string& targetId,
                                            std::vector<AnalyticsTask>& tasks,
                                            const std::vector<TaskConnection>& connections) {
    AnalyticsTask* target = find(tasks, targetId);
    if (!target) return;
    ConnectionManager::handleConnectionDeletion(*target, tasks, connections);
    if (isTwoInputTask(target->type)) {
        FieldPropagationManager::reconcileJoinTableAfterConnectionChange(*target, tasks, connections);
    } else if (target->type == "Append") {
        // The lists are rebuilt from the remaining inputs, in inputConnections order. The task's
        // own rules must run on them before its status is set and its fields are passed
        // downstream, since both steps work from the result.
        target->clearInputFieldLists();
        for (const auto& inputId : target->inputConnections) {
            const AnalyticsTask* input = find(tasks, inputId);
            if (input && !input->outputFieldList.empty()) target->addInputFieldList(input->getOutputFields());
        }
        FieldPropagationManager::applyFieldPropagationRules(*target);
        FieldPropagationStatus::updateTaskFieldPropagationStatus(*target, tasks);
        FieldPropagationManager::propagateFieldsToConnectedTasksRespectingModifiers(*target, tasks, connections);
    }
    if (AnalyticsTask* source = find(tasks, sourceId)) {
        FieldPropagationStatus::updateTaskFieldPropagationStatus(*source, tasks);
    }
    FieldPropagationStatus::updateTaskFieldPropagationStatus(*target, tasks);
}

void FlowFieldSteps::ensureConsistentFieldState(std::vector<AnalyticsTask>& tasks,
                                                const std::vector<TaskConnection>& connections, bool aclMode) {
    FieldPropagationManager::refreshAllTaskFields(tasks, connections, aclMode);
}

}  // namespace fernhollow
