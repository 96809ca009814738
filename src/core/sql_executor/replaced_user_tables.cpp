/*
 * Works out which tables of the project a flow run would overwrite although that flow did not make
 * them, and words the message about them. findReplacedUserTables collects the names the runnable
 * tasks write, matches them against the tables that exist and drops those whose provenance leads
 * back to the flow. Table names are matched trimmed and in lower case, while the result keeps the
 * project's spelling. Nothing here replaces a table, so the check has to come before the run.
 */
#include "core/sql_executor/replaced_user_tables.h"

#include <map>

#include "core/duckdb/sql_gateway.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/models/analytics_task_model.h"
#include "core/sql_executor/task_disable_state.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

std::string lowered(const std::string& name) { return config_text::toLower(config_text::trim(name)); }

// With a flow id, only the same id on the record counts. Without one, the record must name no flow
// and its source must be a flow source, so a table made by an import is still reported.
bool madeByThisFlow(const TableCreationMetadata& made, const std::optional<std::string>& flowId) {
    const std::string maker = config_text::trim(made.createdFlowId.value_or(""));
    if (flowId && !config_text::trim(*flowId).empty()) return maker == config_text::trim(*flowId);
    return maker.empty() && TableMetadataRegistry::isFlowSource(made.createdSource);
}

// The table's provenance row, found without regard to letter case (it keeps the name a statement
// wrote), and the flow id stored on it whatever its source: a table copied in with its flow from
// another project names that flow though an import made it.
struct Provenance {
    std::optional<TableCreationMetadata> made;
    std::string storedFlowId;
};

Provenance provenanceOf(SqlGateway& gateway, const std::string& table) {
    TableMetadataRegistry::ensureSchema(gateway);
    const DbRows rows = gateway.query("SELECT table_name, coalesce(created_flow_id, '') FROM qxj_meta.table_metadata "
                                      "WHERE lower(table_name) = " + duckDbSqlStringLiteral(lowered(table)) + " LIMIT 1");
    if (rows.empty()) return {};
    // The name is passed on as the row spells it, not as the caller does: asked for "SALES", a row
    // "Sales" is found and loaded as "Sales".
    return {TableMetadataRegistry::load(gateway, dbValueText(rows.front().value(0))),
            config_text::trim(dbValueText(rows.front().value(1)))};
}

std::string makerOf(SqlGateway& gateway, const std::optional<TableCreationMetadata>& made) {
    if (!made) return "a source not on record";
    if (const std::string flowId = config_text::trim(made->createdFlowId.value_or("")); !flowId.empty()) {
        const DbRows rows =
            gateway.query("SELECT name FROM qxj_meta.flows WHERE flow_id = " + duckDbSqlStringLiteral(flowId));
        if (!rows.empty() && !isNull(rows.front().value(0))) return "the flow \"" + dbValueText(rows.front().value(0)) + "\"";
        // The record holds a flow id, but no flow row has that id or its name is NULL.
        return "another flow";
    }
    return TableMetadataRegistry::displaySourceLabel(made->createdSource);
}

}  // namespace

bool isFlowWorkingTableName(const std::string& name) {
    if (isFlowTaskTableName(name)) return true;
    const std::string text = lowered(name);
    // "Task001" passes: longer than four characters, "task" in any letter case, then digits only.
    // "Task" alone fails on its length and "Task1a" on the letter at the end.
    if (text.size() <= 4 || text.compare(0, 4, "task") != 0) return false;
    return text.find_first_not_of("0123456789", 4) == std::string::npos;
}

std::vector<std::string> userTablesWrittenBy(const AnalyticsTask& task) {
    const AnalyticsTaskModel model = AnalyticsTaskModel::fromCanvasTask(task, {});
    std::vector<std::string> names;
    // Both rules may give the same name, which is then listed twice; findReplacedUserTables merges
    // the two in its map.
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
    // The loop below works through pointers to these tasks, so the copy has to outlive it.
    std::vector<AnalyticsTask> copies = tasks;
    std::map<std::string, std::string> written;  // lower-cased name -> name
    for (const AnalyticsTask* task : TaskDisableState::filterRunnable(copies, connections)) {
        for (const std::string& name : userTablesWrittenBy(*task)) written.emplace(lowered(name), name);
    }
    std::vector<ReplacedUserTable> replaced;
    if (written.empty()) return replaced;
    // Only names that already exist as tables can be replaced, so a table the flow would create
    // for the first time is not reported.
    for (const DbRow& row : gateway.query("SELECT table_name FROM duckdb_tables() WHERE schema_name = 'main' AND "
                                          "database_name = current_database() ORDER BY table_name")) {
        const std::string name = dbValueText(row.value(0));
        if (!written.count(lowered(name))) continue;
        const Provenance provenance = provenanceOf(gateway, name);
        // The stored id is compared before the maker, because a table imported along with its flow
        // belongs to that flow although its source is an import.
        if (flowId && !provenance.storedFlowId.empty() && provenance.storedFlowId == config_text::trim(*flowId)) continue;
        if (provenance.made && madeByThisFlow(*provenance.made, flowId)) continue;
        replaced.push_back({name, makerOf(gateway, provenance.made)});
    }
    return replaced;
}

// One table reads: The flow "Q2" would replace a table it did not make: "sales" (made by Add Table
// import). An empty list would read "0 tables", so call this only when something was found.
std::string replacedUserTablesText(const std::string& flowName, const std::vector<ReplacedUserTable>& tables) {
    std::string list;
    for (const ReplacedUserTable& table : tables) {
        list += (list.empty() ? "" : ", ") + ("\"" + table.name + "\" (made by " + table.madeBy + ")");
    }
    const std::string count = tables.size() == 1 ? "a table" : std::to_string(tables.size()) + " tables";
    return "The flow \"" + flowName + "\" would replace " + count + " it did not make: " + list + ".";
}

}  // namespace fernhollow
