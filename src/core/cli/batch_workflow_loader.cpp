#include "core/cli/batch_workflow_loader.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/table_fields_loader.h"
#include "core/stored_flow/flow_document_loader.h"

namespace fernhollow {

std::vector<AclField> BatchWorkflowLoader::loadTableFields(DuckDbManager& manager, const std::string& tableName) {
    return TableFieldsLoader::loadTableFields(manager, tableName);
}

BatchWorkflowLoadResult BatchWorkflowLoader::loadFromFlowJson(DuckDbManager& manager,
                                                              const nlohmann::ordered_json& document) {
    // The window's reader and its settling step, so a run here reads the stored flow as the
    // window shows it after a reopen: the same links, Join inputs, table names and fields.
    LoadedFlow flow = FlowDocumentLoader::loadDocument(document);
    FlowDocumentLoader::settle(flow.tasks, flow.connectors, false, [&manager](AnalyticsTask& task) {
        if (!task.inputData.empty()) task.setOutputFields(loadTableFields(manager, task.inputData));
    });
    return BatchWorkflowLoadResult{std::move(flow.tasks), std::move(flow.connectors)};
}

}  // namespace fernhollow
