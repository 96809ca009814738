#include "core/page/stored_run_states.h"

#include <algorithm>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/table_viewer/task_data_table.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

using config_text::trim;

bool isOpenTable(const AnalyticsTask& task) { return task.type == "Open Table"; }

// The table a task's run leaves in the project: an Open Table reads one, the others write their own.
std::string storedTableOf(const AnalyticsTask& task, const std::optional<std::string>& flowId) {
    if (isOpenTable(task)) return trim(task.inputData);
    return trim(flowTaskTableName(task.outputTableName, flowId));
}

// The statement that made the table is one of the statements the task's settings give now.
bool madeByTheseSettings(const StoredTaskTable& table, const std::string& sql) {
    std::string made = trim(table.creationSql);
    while (!made.empty() && made.back() == ';') made.pop_back();
    return !made.empty() && sql.find(made) != std::string::npos;
}

bool ownRunStands(const AnalyticsTask& task, const std::map<std::string, std::string>& sqlById,
                  const std::map<std::string, StoredTaskTable>& tables, const std::optional<std::string>& flowId) {
    if (task.isDisabled) return false;
    const auto table = tables.find(task.id);
    if (table == tables.end()) return false;
    if (isOpenTable(task)) return true;
    const auto sql = sqlById.find(task.id);
    return flowId && table->second.createdFlowId == flowId && sql != sqlById.end() &&
           madeByTheseSettings(table->second, sql->second);
}

std::optional<long long> countRows(DuckDbManager& manager, const std::string& table) {
    const DbRows found = manager.query(
        "SELECT count(*) FROM duckdb_tables() WHERE database_name = current_database() AND schema_name = 'main' "
        "AND lower(table_name) = lower(" + duckDbSqlStringLiteral(table) + ")");
    if (found.empty() || dbValueInteger(found.front().value(0)).value_or(0) == 0) return std::nullopt;
    const DbRows rows = manager.query("SELECT count(*) FROM " + quoteTableName(table));
    if (rows.empty()) return std::nullopt;
    return dbValueInteger(rows.front().value(0));
}

}  // namespace

std::set<std::string> StoredRunStates::standing(const std::vector<AnalyticsTask>& tasks,
                                                const std::map<std::string, std::string>& sqlById,
                                                const std::map<std::string, StoredTaskTable>& tables,
                                                const std::optional<std::string>& flowId) {
    std::set<std::string> standing;
    for (const auto& task : tasks) {
        if (ownRunStands(task, sqlById, tables, flowId)) standing.insert(task.id);
    }
    // A run stands only on inputs whose runs stand and whose tables were there before it.
    const auto cameFirst = [&tables](const std::string& input, const std::string& task) {
        const auto& before = tables.at(input).createdAt;
        const auto& after = tables.at(task).createdAt;
        return !before || !after || *before <= *after;
    };
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (const auto& task : tasks) {
            if (!standing.count(task.id)) continue;
            const bool inputsStand =
                std::all_of(task.inputConnections.begin(), task.inputConnections.end(), [&](const std::string& id) {
                    return standing.count(id) > 0 && cameFirst(id, task.id);
                });
            if (!inputsStand) dropped = standing.erase(task.id) > 0 || dropped;
        }
    }
    return standing;
}

void StoredRunStates::restore(DuckDbManager& manager, std::vector<AnalyticsTask>& tasks,
                              const std::vector<TaskConnection>& connections, const std::optional<std::string>& flowId,
                              const std::string& projectPath) {
    std::map<std::string, StoredTaskTable> tables;
    for (const auto& task : tasks) {
        const std::string name = storedTableOf(task, flowId);
        if (name.empty()) continue;
        const auto rows = countRows(manager, name);
        if (!rows) continue;
        StoredTaskTable table;
        table.rows = *rows;
        if (const auto metadata = TableMetadataRegistry::load(manager, name)) {
            table.createdAt = metadata->createdAt;
            table.createdFlowId = metadata->createdFlowId;
            table.creationSql = metadata->creationSql;
        }
        tables.emplace(task.id, std::move(table));
    }
    if (tables.empty()) return;
    FlowRunRequest request;
    request.tasks = &tasks;
    request.connections = connections;
    request.projectDatabasePath = projectPath;
    request.flowId = flowId;
    const auto sqlById = VisualFlowSqlRunner::taskSqlById(request);
    const std::set<std::string> done = standing(tasks, sqlById, tables, flowId);
    for (auto& task : tasks) {
        if (!done.count(task.id)) continue;
        task.status = TaskStatus::completed;
        task.outputRecordCount = tables.at(task.id).rows;
    }
    std::vector<const AnalyticsTask*> all;
    for (const auto& task : tasks) all.push_back(&task);
    for (auto& task : tasks) {
        if (done.count(task.id)) InputRecordCountCalculator::calculateInputRecordCounts(all, task);
    }
}

}  // namespace fernhollow
