/*
 * Turns a decoded flow document into tasks and connectors in memory, then brings their derived
 * state up to date. loadDocument reads the tasks before the connections, because the connector
 * reader is given the task list, and links the two last. settle then works on the linked tasks:
 * table names first, then fields, then variables. The methods keep no state of their own; they
 * work on the vectors they are handed.
 */
#include "core/stored_flow/flow_document_loader.h"

#include <algorithm>
#include <iostream>

#include "core/duckdb/flow_document.h"
#include "core/models/flow_task_entry.h"
#include "core/models/join_table_config.h"
#include "core/stored_flow/output_table_names.h"
#include "core/utils/console_log.h"
#include "core/utils/json_reading.h"
#include "core/variables/variable_propagation.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// Absent and null both give nullptr, which callers treat as an empty list; a value of another kind
// throws. The pointer leads into document and is valid only as long as document lives.
const Json* arrayOrNone(const Json& document, const char* key) {
    auto it = document.find(key);
    if (it == document.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw JsonTypeError(std::string("\"") + key + "\" must be an array");
    return &*it;
}



AnalyticsTask* taskWithId(std::vector<AnalyticsTask>& tasks, const std::string& id) {
    for (auto& task : tasks) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

// Keeps the other inputs in their order behind the two: inputs C, S, P with primary P and
// secondary S become P, S, C. The list stays untouched when the configuration doesn't parse, lacks
// one of the ids or names a task that isn't connected, so this step never adds a link.
void reorderJoinInputs(AnalyticsTask& task) {
    if (task.type != "Join Table" || task.inputConnections.size() < 2) return;
    const auto config = JoinTableConfig::parse(task.inputData);
    if (!config || config->primaryTaskId.empty() || config->secondaryTaskId.empty()) return;
    auto& inputs = task.inputConnections;
    const auto has = [&](const std::string& id) { return std::find(inputs.begin(), inputs.end(), id) != inputs.end(); };
    if (!has(config->primaryTaskId) || !has(config->secondaryTaskId)) return;
    std::vector<std::string> ordered{config->primaryTaskId, config->secondaryTaskId};
    for (const auto& id : inputs) {
        if (id != config->primaryTaskId && id != config->secondaryTaskId) ordered.push_back(id);
    }
    inputs = std::move(ordered);
}

}  // namespace

std::vector<AnalyticsTask> FlowDocumentLoader::readTasks(const Json& document) {
    std::vector<AnalyticsTask> tasks;
    if (const Json* entries = arrayOrNone(document, "tasks")) {
        for (const auto& entry : *entries) tasks.push_back(FlowTaskEntry::fromJson(entry));
    }
    return tasks;
}

// Links are appended in connector order, so a task's first input is that of its first connector,
// which OutputTableNames relies on for pass-through tasks. The lists aren't cleared first: a
// second call on the same tasks would append the links again. An unknown id throws and leaves the
// links made so far in place.
void FlowDocumentLoader::linkConnections(std::vector<AnalyticsTask>& tasks,
                                         const std::vector<TaskConnection>& connectors) {
    for (const auto& connector : connectors) {
        AnalyticsTask* source = taskWithId(tasks, connector.sourceTaskId);
        if (!source) throw FernhollowException("Source task not found");
        AnalyticsTask* target = taskWithId(tasks, connector.targetTaskId);
        if (!target) throw FernhollowException("Target task not found");
        source->outputConnections.push_back(connector.targetTaskId);
        target->inputConnections.push_back(connector.sourceTaskId);
    }
    // Waits until all connectors are recorded, since the two inputs of a join may come from
    // connectors anywhere in the list.
    for (auto& task : tasks) reorderJoinInputs(task);
}

LoadedFlow FlowDocumentLoader::loadDocument(const Json& document) {
    if (!document.is_object()) throw JsonTypeError("The flow document is not a JSON object");
    LoadedFlow flow;
    flow.flowName = json_reading::optionalString(document, "workflowName").value_or(FlowDocument::kUntitledWorkflow);
    flow.tasks = readTasks(document);
    if (const Json* entries = arrayOrNone(document, "connections")) {
        // One entry that isn't an object fails the whole load before any connector is read.
        for (const auto& entry : *entries) {
            if (!entry.is_object()) throw JsonTypeError("A connection entry must be a JSON object");
        }
        flow.connectors = FlowConnectorEntry::listFromJson(*entries, flow.tasks);
    }
    flow.taskCounter = json_reading::optionalInt(document, "taskCounter").value_or(1);
    // Anything other than an object, null included, keeps the default settings instead of failing
    // the load.
    auto live = document.find("liveDataView");
    if (live != document.end() && live->is_object()) flow.liveDataView = LiveDataViewSettings::fromJson(*live);
    flow.version = json_reading::optionalString(document, "version");
    linkConnections(flow.tasks, flow.connectors);
    return flow;
}

void FlowDocumentLoader::refreshFields(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connectors,
                                       const FieldPropagationManager::OpenTableFieldLoader& openTableFieldLoader,
                                       const FieldPropagationManager::ImportDataOutputRestorer& importDataRestorer) {
    FieldPropagationManager::reconcileWorkflowFieldPropagation(tasks, connectors, openTableFieldLoader,
                                                               importDataRestorer);
    // The reconcile stands outside this try, so its exception skips the variables and reaches the
    // caller.
    try {
        VariablePropagation::refresh(tasks, connectors, false);
    } catch (const std::exception& error) {
        logTrace(logText("⚠️ LOAD JSON WORKFLOW: Variable propagation failed: ", error.what()));
    }
}

void FlowDocumentLoader::settle(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connectors,
                                bool aclScript,
                                const FieldPropagationManager::OpenTableFieldLoader& openTableFieldLoader) {
    // Names go first so that the field refresh works on tasks that already carry their current
    // outputTableName.
    OutputTableNames::updateAll(tasks, aclScript);
    refreshFields(tasks, connectors, openTableFieldLoader);
}

}  // namespace fernhollow
