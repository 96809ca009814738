/*
 * Stores how each task of a flow last ended, one row per flow and task in a DuckDB table, and
 * reads the rows back. record creates the table if needed, gives the call one run number and end
 * time, then writes the completed and failed tasks and deletes the rows of the others. load first
 * looks for the table in the catalog, so reading does not create it.
 */
#include "core/sql_executor/task_run_outcomes.h"

#include <chrono>

#include "core/duckdb/duckdb_manager.h"
#include "core/models/analytics_task.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

void ensureOutcomesTable(DuckDbManager& manager) {
    manager.ensureOncePerProject("task_run_outcomes", [&manager] {
        manager.execute("CREATE SCHEMA IF NOT EXISTS qxj_meta");
        // INSERT OR REPLACE in record relies on this primary key to find the row to overwrite.
        manager.execute(
            "CREATE TABLE IF NOT EXISTS qxj_meta.task_run_outcomes (flow_id TEXT NOT NULL, task_id TEXT NOT NULL, "
            "status TEXT NOT NULL, message TEXT, settings TEXT, run_number BIGINT NOT NULL, "
            "ended_at_utc_us BIGINT NOT NULL, PRIMARY KEY (flow_id, task_id))");
    });
}

// Only the current database counts: a table of this name in another attached database is left out.
bool outcomesTableExists(DuckDbManager& manager) {
    return !manager
                .query("SELECT 1 FROM duckdb_tables() WHERE database_name = current_database() AND schema_name = "
                       "'qxj_meta' AND table_name = 'task_run_outcomes'")
                .empty();
}

// The flow's last logged error at the task, for a failure that carries no message of its own.
std::string loggedFailure(DuckDbManager& manager, const std::string& flowId, const AnalyticsTask& task) {
    // The log is matched by trimmed task name, not id, so tasks of one flow that share a name
    // share their errors. log_id settles equal timestamps.
    const DbRows rows = manager.query(
        "SELECT coalesce(error_message, '') FROM qxj_meta.command_log WHERE status = 'error' AND flow_id = " +
        duckDbSqlStringLiteral(flowId) + " AND step_id = " + duckDbSqlStringLiteral(config_text::trim(task.name)) +
        " ORDER BY ts_utc DESC, log_id DESC LIMIT 1");
    return rows.empty() ? std::string() : dbValueText(rows.front().value(0));
}

}  // namespace

std::string TaskRunOutcomes::settingsOf(const AnalyticsTask& task, const std::string& sql) {
    std::string settings = config_text::trim(sql);
    for (const auto* saved : {&task.printReportJson, &task.excelImportJson, &task.restApiImportJson,
                              &task.jsonImportJson, &task.googleSheetsImportJson, &task.odbcImportJson}) {
        // The line feed is added for an absent text too, so each of the six keeps its place: SQL S
        // with only Excel settings X gives S, two line feeds, X, four line feeds.
        settings += '\n';
        if (*saved) settings += **saved;
    }
    return settings;
}

void TaskRunOutcomes::record(DuckDbManager& manager, const std::string& flowId, const std::vector<AnalyticsTask*>& tasks,
                             const std::map<std::string, std::string>& sqlById) {
    if (tasks.empty() || !manager.isOpen()) return;
    ensureOutcomesTable(manager);
    const std::string flow = duckDbSqlStringLiteral(flowId);
    const DbRows last =
        manager.query("SELECT coalesce(max(run_number), 0) FROM qxj_meta.task_run_outcomes WHERE flow_id = " + flow);
    // The clock the tables' provenance is written by.
    const int64_t endedAt = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    // One number serves all tasks of the call: a highest stored number of 4 gives 5, and a flow
    // without rows starts at 1.
    const int64_t run = (last.empty() ? 0 : dbValueInteger(last.front().value(0)).value_or(0)) + 1;
    for (const AnalyticsTask* task : tasks) {
        const std::string id = duckDbSqlStringLiteral(task->id);
        if (task->status != TaskStatus::completed && task->status != TaskStatus::failed) {
            // Drops the row of an earlier run, so load does not report an old outcome for this
            // task.
            manager.execute("DELETE FROM qxj_meta.task_run_outcomes WHERE flow_id = " + flow + " AND task_id = " + id);
            continue;
        }
        const bool completed = task->status == TaskStatus::completed;
        // A completed task stores an empty message; a failed one takes its own error, then the
        // logged one, then a general sentence.
        std::string message = completed ? std::string() : task->runError;
        if (!completed && message.empty()) message = loggedFailure(manager, flowId, *task);
        if (!completed && message.empty()) message = "Task \"" + config_text::trim(task->name) + "\" failed.";
        const auto sql = sqlById.find(task->id);
        // A task without an entry in the map is still recorded, with an empty SQL part.
        const std::string settings = settingsOf(*task, sql == sqlById.end() ? std::string() : sql->second);
        manager.execute("INSERT OR REPLACE INTO qxj_meta.task_run_outcomes (flow_id, task_id, status, message, "
                        "settings, run_number, ended_at_utc_us) VALUES (" + flow + ", " + id + ", " +
                        (completed ? "'completed'" : "'failed'") + ", " + duckDbSqlStringLiteral(message) + ", " +
                        duckDbSqlStringLiteral(settings) + ", " + std::to_string(run) + ", " + std::to_string(endedAt) + ")");
    }
}

std::map<std::string, TaskRunOutcome> TaskRunOutcomes::load(DuckDbManager& manager, const std::string& flowId) {
    std::map<std::string, TaskRunOutcome> outcomes;
    if (!manager.isOpen() || !outcomesTableExists(manager)) return outcomes;
    for (const DbRow& row : manager.query(
             "SELECT task_id, status, coalesce(message, ''), coalesce(settings, ''), run_number, ended_at_utc_us FROM qxj_meta.task_run_outcomes WHERE flow_id = " + duckDbSqlStringLiteral(flowId))) {
        TaskRunOutcome outcome;
        outcome.completed = dbValueText(row.value(1)) == "completed";
        outcome.message = dbValueText(row.value(2));
        outcome.settings = dbValueText(row.value(3));
        outcome.runNumber = dbValueInteger(row.value(4)).value_or(0);
        // A time that gives no integer becomes 0, the start of the epoch, so endedAt is set on
        // each loaded outcome.
        outcome.endedAt = MetadataTime(std::chrono::microseconds(dbValueInteger(row.value(5)).value_or(0)));
        outcomes.emplace(dbValueText(row.value(0)), std::move(outcome));
    }
    return outcomes;
}

}  // namespace fernhollow
