/*
 * Turns a flow document into tasks, connectors and metadata, and brings a loaded flow up to date.
 * loadDocument reads an already decoded document directly, while loadFile reads from disk, runs
 * the import check and builds the flow from the checked copy, wrapping failures in an error that
 * names the path. Both read the tasks first and then call linkConnections, which fills in each
 * task's input and output ids. Refreshing the fields is a separate step through settle or
 * refreshFields, which neither loader calls.
 */
#include "core/page/flow_document_loader.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/duckdb/flow_document.h"
#include "core/models/flow_task_entry.h"
#include "core/models/join_table_config.h"
#include "core/utils/console_log.h"
#include "core/utils/json_reading.h"
#include "core/page/output_table_names.h"
#include "core/page/workflow_import_validator.h"
#include "core/page/task_lookup.h"
#include "core/variables/variable_propagation.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// A missing key and an explicit null both mean no list, but any other kind is an error. The
// pointer refers into the document, which must outlive its use.
const Json* arrayOrNone(const Json& document, const char* key) {
    auto it = document.find(key);
    if (it == document.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw JsonTypeError(std::string("\"") + key + "\" must be an array");
    return &*it;
}

std::vector<AnalyticsTask> readTasks(const Json& document) {
    std::vector<AnalyticsTask> tasks;
    if (const Json* entries = arrayOrNone(document, "tasks")) {
        for (const auto& entry : *entries) tasks.push_back(FlowTaskEntry::fromJson(entry));
    }
    return tasks;
}


// A text value of the document; any other kind counts as absent (the check has the final say).
std::optional<std::string> textAt(const Json& document, const char* key) {
    auto it = document.find(key);
    if (it == document.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Puts the primary table's id first and the secondary's second, because the connections in a file
// may come in any order. With inputs b, a, c, primary a and secondary b, the result is a, b, c.
void reorderJoinInputs(AnalyticsTask& task) {
    if (task.type != "Join Table" || task.inputConnections.size() < 2) return;
    const auto config = JoinTableConfig::parse(task.inputData);
    if (!config || config->primaryTaskId.empty() || config->secondaryTaskId.empty()) return;
    auto& inputs = task.inputConnections;
    const auto has = [&](const std::string& id) { return std::find(inputs.begin(), inputs.end(), id) != inputs.end(); };
    // If either configured task is not connected, the order stays as it was, so no id without a
    // connection gets into the inputs.
    if (!has(config->primaryTaskId) || !has(config->secondaryTaskId)) return;
    std::vector<std::string> ordered{config->primaryTaskId, config->secondaryTaskId};
    for (const auto& id : inputs) {
        if (id != config->primaryTaskId && id != config->secondaryTaskId) ordered.push_back(id);
    }
    inputs = std::move(ordered);
}

std::string lastPathPart(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Ids are appended, so calling this twice on the same tasks would double their links. An unknown
// task id throws and leaves the earlier connectors linked, so the caller should discard the tasks
// then.
void FlowDocumentLoader::linkConnections(std::vector<AnalyticsTask>& tasks,
                                         const std::vector<TaskConnection>& connectors) {
    for (const auto& connector : connectors) {
        AnalyticsTask* source = findTaskById(tasks, connector.sourceTaskId);
        if (!source) throw FernhollowException("Source task not found");
        AnalyticsTask* target = findTaskById(tasks, connector.targetTaskId);
        if (!target) throw FernhollowException("Target task not found");
        source->outputConnections.push_back(connector.targetTaskId);
        target->inputConnections.push_back(connector.sourceTaskId);
    }
    // This waits until all connectors are linked, since a join can be ordered only once both of
    // its inputs are present.
    for (auto& task : tasks) reorderJoinInputs(task);
}

LoadedFlow FlowDocumentLoader::loadDocument(const Json& document) {
    if (!document.is_object()) throw JsonTypeError("The flow document is not a JSON object");
    LoadedFlow flow;
    flow.flowName = json_reading::optionalString(document, "workflowName").value_or(FlowDocument::kUntitledWorkflow);
    flow.tasks = readTasks(document);
    if (const Json* entries = arrayOrNone(document, "connections")) {
        for (const auto& entry : *entries) {
            if (!entry.is_object()) throw JsonTypeError("A connection entry must be a JSON object");
        }
        // The tasks are passed in here, so they must have been read before the connections.
        flow.connectors = FlowConnectorEntry::listFromJson(*entries, flow.tasks);
    }
    flow.taskCounter = json_reading::optionalInt(document, "taskCounter").value_or(1);
    auto live = document.find("liveDataView");
    // A liveDataView that is not an object is ignored rather than rejected, unlike a malformed
    // task or connection list.
    if (live != document.end() && live->is_object()) flow.liveDataView = LiveDataViewSettings::fromJson(*live);
    flow.version = json_reading::optionalString(document, "version");
    linkConnections(flow.tasks, flow.connectors);
    return flow;
}

std::string FlowDocumentLoader::flowNameFromPath(const std::string& path) {
    std::string name = lastPathPart(path);
    // Each ".qxj" is removed, not just one at the end, so "plan.qxj.bak" becomes "plan.bak". The
    // match is case-sensitive.
    for (auto at = name.find(".qxj"); at != std::string::npos; at = name.find(".qxj")) name.erase(at, 4);
    return name;
}

std::string FlowDocumentLoader::aclProjectNameFromPath(const std::string& path) {
    const std::string part = lastPathPart(path);
    const auto dot = part.rfind('.');
    // Only the text after the last dot is dropped, so "audit.v2.acl" gives "audit.v2".
    return dot == std::string::npos ? part : part.substr(0, dot);
}

LoadedFlow FlowDocumentLoader::loadFile(const std::string& path) {
    const auto failure = [&path](const std::string& error) {
        return FernhollowException("Error loading workflow from " + path + ": " + error);
    };
    Json document;
    try {
        std::ifstream in(path, std::ios::binary);
        // This is thrown inside the try block, so the message also gets the "Error loading
        // workflow" prefix.
        if (!in) throw FernhollowException("Workflow file does not exist: " + path);
        std::ostringstream text;
        text << in.rdbuf();
        document = FlowDocument::decode(text.str());
    } catch (const std::exception& error) {
        throw failure(error.what());
    }
    LoadedFlow flow;
    // The version is taken from the document as read, before the check, so that it is logged even
    // for a file that is then rejected. A different version alone does not stop the load.
    flow.version = textAt(document, "version");
    logTrace(logText("Loading QXJ file - File version: ", flow.version.value_or("null"), ", Current version: ", FlowDocument::kVersion));
    if (flow.version && *flow.version != FlowDocument::kVersion) {
        logTrace("Version mismatch detected but continuing with command line load");
    }
    const WorkflowImportValidationResult checked =
        WorkflowImportValidator::validateAndSanitize(document, ImportSource::flowFile);
    if (!checked.isValid()) {
        std::string errors;
        for (const auto& error : checked.errors) errors += (errors.empty() ? "" : " ") + error;
        throw failure(errors);
    }
    const Json& cleaned = checked.document;
    try {
        // The null test looks at the document as read, not at the checked copy. A name stored as
        // null therefore gives way to one derived from the file name.
        flow.flowName = cleaned.contains("workflowName") && !document.at("workflowName").is_null()
                            ? cleaned["workflowName"].get<std::string>()
                            : flowNameFromPath(path);
        flow.tasks = readTasks(cleaned);
        // operator[] on a const document needs the key to exist, so this loop relies on the check
        // leaving "connections" in place. Each connector gets the same fixed colour, whatever the
        // entry holds.
        for (const auto& entry : cleaned["connections"]) {
            flow.connectors.emplace_back(entry["sourceTaskId"].get<std::string>(), entry["targetTaskId"].get<std::string>(),
                                         kFileConnectorColor);
        }
        flow.taskCounter = json_reading::optionalInt(cleaned, "taskCounter").value_or(1);
        // The project path also comes from the document as read. An empty one is treated as
        // absent, leaving the optional unset.
        if (auto acl = textAt(document, "aclProjectPath"); acl && !acl->empty()) {
            flow.aclProjectPath = acl;
        }
        linkConnections(flow.tasks, flow.connectors);
    } catch (const std::exception& error) {
        // A value the check let through but the loader cannot read (a field length beyond range).
        throw failure(error.what());
    }
    flow.reviewItems = checked.reviewItems;
    flow.warnings = checked.warnings;
    for (const auto& warning : flow.warnings) logTrace(logText("Flow file check: ", warning));
    return flow;
}

void FlowDocumentLoader::refreshFields(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connectors,
                                       const FieldPropagationManager::OpenTableFieldLoader& openTableFieldLoader,
                                       const FieldPropagationManager::ImportDataOutputRestorer& importDataRestorer) {
    FieldPropagationManager::reconcileWorkflowFieldPropagation(tasks, connectors, openTableFieldLoader,
                                                               importDataRestorer);
    try {
        // Variables are refreshed after the fields have been reconciled. A failure here is only
        // logged, so the flow still opens, while an exception from the field step above reaches
        // the caller.
        VariablePropagation::refresh(tasks, connectors, false);
    } catch (const std::exception& error) {
        logTrace(logText("⚠️ LOAD JSON WORKFLOW: Variable propagation failed: ", error.what()));
    }
}

void FlowDocumentLoader::settle(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connectors,
                                bool aclScript,
                                const FieldPropagationManager::OpenTableFieldLoader& openTableFieldLoader) {
    // Table names are updated first, so that the field refresh works on the tasks as this call
    // leaves them.
    OutputTableNames::updateAll(tasks, aclScript);
    refreshFields(tasks, connectors, openTableFieldLoader);
}

}  // namespace fernhollow
