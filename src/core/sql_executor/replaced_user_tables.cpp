#include "core/sql_executor/replaced_user_tables.h"

#include <map>

#include "core/duckdb/sql_gateway.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/models/analytics_task_model.h"
#include "core/sql_executor/task_disable_state.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

std::string lowered(const std::string& name) { return config_text::toLower(config_text::trim(name)); }

bool madeByThisFlow(const TableCreationMetadata& made, const std::optional<std::string>& flowId) {
    const std::string maker = config_text::trim(made.createdFlowId.value_or(""));
    if (flowId && !config_text::trim(*flowId).empty()) return maker == config_text::trim(*flowId);
    return maker.empty() && TableMetadataRegistry::isFlowSource(made.createdSource);
}

std::string makerOf(const std::optional<TableCreationMetadata>& made) {
    if (!made) return "a source not on record";
    if (made->createdFlowName && !config_text::trim(*made->createdFlowName).empty())
        return "the flow \"" + *made->createdFlowName + "\"";
    if (made->createdScriptName && !config_text::trim(*made->createdScriptName).empty())
        return "the script \"" + *made->createdScriptName + "\"";
    if (made->hasFlowLink()) return "another flow";
    return TableMetadataRegistry::displaySourceLabel(made->createdSource);
}

}  // namespace

bool isFlowWorkingTableName(const std::string& name) {
    if (isFlowTaskTableName(name)) return true;
    const std::string text = lowered(name);
    if (text.size() <= 4 || text.compare(0, 4, "task") != 0) return false;
    return text.find_first_not_of("0123456789", 4) == std::string::npos;
}

std::vector<std::string> userTablesWrittenBy(const AnalyticsTask& task) {
    const AnalyticsTaskModel model = AnalyticsTaskModel::fromCanvasTask(task, {});
    std::vector<std::string> names;
    for (const auto& name : {writtenTableName(model), VisualFlowSqlRunner::appSideImportTable(task)}) {
        if (!name) continue;
        const std::string trimmed = config_text::trim(*name);
        if (!trimmed.empty() && !isFlowWorkingTableName(trimmed)) names.push_back(trimmed);
    }
    return names;
}

std::vector<ReplacedUserTable> findReplacedUserTables(SqlGateway& gateway, const std::vector<AnalyticsTask>& tasks,
                                                      const std::vector<TaskConnection>& connections,
                                                      const std::optional<std::string>& flowId) {
    std::vector<AnalyticsTask> copies = tasks;
    std::map<std::string, std::string> written;  // lower-cased name -> name
    for (const AnalyticsTask* task : TaskDisableState::filterRunnable(copies, connections)) {
        for (const std::string& name : userTablesWrittenBy(*task)) written.emplace(lowered(name), name);
    }
    std::vector<ReplacedUserTable> replaced;
    if (written.empty()) return replaced;
    for (const DbRow& row : gateway.query("SELECT table_name FROM duckdb_tables() WHERE schema_name = 'main' AND "
                                          "database_name = current_database() ORDER BY table_name")) {
        const std::string name = dbValueText(row.value(0));
        if (!written.count(lowered(name))) continue;
        const std::optional<TableCreationMetadata> made = TableMetadataRegistry::load(gateway, name);
        if (made && madeByThisFlow(*made, flowId)) continue;
        replaced.push_back({name, makerOf(made)});
    }
    return replaced;
}

std::string replacedUserTablesText(const std::string& flowName, const std::vector<ReplacedUserTable>& tables) {
    std::string list;
    for (const ReplacedUserTable& table : tables) {
        list += (list.empty() ? "" : ", ") + ("\"" + table.name + "\" (made by " + table.madeBy + ")");
    }
    const std::string count = tables.size() == 1 ? "a table" : std::to_string(tables.size()) + " tables";
    return "The flow \"" + flowName + "\" would replace " + count + " it did not make: " + list + ".";
}

}  // namespace fernhollow
