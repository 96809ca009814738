#include "core/cli/batch_workflow_loader.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/table_fields_loader.h"
#include "core/field_propagation/field_propagation_manager.h"
#include "core/models/flow_task_entry.h"
#include "core/utils/json_reading.h"

namespace fernhollow {

std::vector<AclField> BatchWorkflowLoader::loadTableFields(DuckDbManager& manager, const std::string& tableName) {
    return TableFieldsLoader::loadTableFields(manager, tableName);
}

BatchWorkflowLoadResult BatchWorkflowLoader::loadFromFlowJson(DuckDbManager& manager,
                                                              const nlohmann::ordered_json& document) {
    if (!document.is_object()) throw FernhollowException("The flow document is not a JSON object.");
    if (auto name = document.find("workflowName"); name != document.end() && !name->is_null() && !name->is_string())
        throw FernhollowException("The flow document's \"workflowName\" is not a text.");
    BatchWorkflowLoadResult result;
    if (auto tasks = document.find("tasks"); tasks != document.end() && !tasks->is_null()) {
        if (!tasks->is_array()) throw FernhollowException("The flow document's \"tasks\" is not a list.");
        for (const auto& entry : *tasks) result.tasks.push_back(FlowTaskEntry::fromJson(entry));
    }
    if (auto connections = document.find("connections"); connections != document.end() && !connections->is_null()) {
        result.connections = FlowConnectorEntry::listFromJson(*connections, result.tasks);
    }
    auto firstWithId = [&](const std::string& id) -> AnalyticsTask* {
        for (auto& task : result.tasks) {
            if (task.id == id) return &task;
        }
        return nullptr;
    };
    for (const auto& connection : result.connections) {
        if (auto* source = firstWithId(connection.sourceTaskId)) source->outputConnections.push_back(connection.targetTaskId);
        if (auto* target = firstWithId(connection.targetTaskId)) target->inputConnections.push_back(connection.sourceTaskId);
    }
    FieldPropagationManager::reconcileWorkflowFieldPropagation(
        result.tasks, result.connections, [&manager](AnalyticsTask& task) {
            if (task.type == "Open Table" && !task.inputData.empty())
                task.setOutputFields(loadTableFields(manager, task.inputData));
        });
    return result;
}

}  // namespace fernhollow
