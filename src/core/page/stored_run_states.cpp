#include "core/page/stored_run_states.h"

#include <algorithm>
#include <filesystem>

#include "core/duckdb/duckdb_manager.h"
#include "core/exports/excel_export_rules.h"
#include "core/models/analytics_task_model.h"
#include "core/models/export_delimited_config.h"
#include "core/qxj/export_excel_options.h"
#include "core/sql_executor/sql_statement_splitter.h"
#include "core/sql_executor/task_run_outcomes.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/table_viewer/task_data_table.h"
#include "core/utils/app_paths.h"
#include "core/utils/config_text.h"
#include "core/variables/placeholder_scanner.h"

namespace fernhollow {
namespace {

using config_text::trim;

bool isOpenTable(const AnalyticsTask& task) { return task.type == "Open Table"; }

bool isExport(const AnalyticsTask& task) { return task.type == "Export to Delimited" || task.type == "Export to Excel"; }

// The table a task's run leaves in the project: an Open Table reads one, the others write their
// own, named as their generator names it (Statistics and its kin keep the task's name).
std::string storedTableOf(const AnalyticsTask& task, const std::optional<std::string>& flowId) {
    if (isOpenTable(task)) return trim(task.inputData);
    if (isExport(task)) return {};
    AnalyticsTaskModel model = AnalyticsTaskModel::fromCanvasTask(task, {});
    model.flowId = flowId;
    return trim(writtenTableName(model).value_or(std::string()));
}

// The file an export's run writes; none when its name carries the time of the run.
std::optional<std::filesystem::path> exportFileOf(const AnalyticsTask& task) {
    if (task.type == "Export to Delimited") {
        const ExportDelimitedConfig config = ExportDelimitedConfig::parse(task.inputData);
        if (config.includeDateTime || trim(config.path).empty()) return std::nullopt;
        return std::filesystem::path(app_paths::normalizeSeparators(config.path) + ".csv");
    }
    if (task.type == "Export to Excel") {
        const ExportExcelOptions options = ExportExcelOptions::fromExportExcelTask({}, task.inputData);
        if (options.includeDateTime) return std::nullopt;
        return std::filesystem::path(app_paths::join(options.outputFolder,
                                                     excel_export::outputFileName(options, LocalDateTime{})));
    }
    return std::nullopt;
}

std::string statementBody(std::string_view statement) {
    std::string body = trim(splitLeadingComments(statement).second);
    while (!body.empty() && body.back() == ';') body.pop_back();
    return trim(body);
}

// Whether `text` is `statement` with each placeholder replaced by some value, as a run resolves them.
bool matchesWithPlaceholders(const std::string& statement, const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (const PlaceholderOccurrence& placeholder : scanPlaceholders(statement)) {
        pieces.push_back(statement.substr(from, placeholder.start - from));
        from = placeholder.start + placeholder.length;
    }
    pieces.push_back(statement.substr(from));
    const std::string& first = pieces.front();
    const std::string& last = pieces.back();
    if (text.size() < first.size() + last.size() || !text.starts_with(first) || !text.ends_with(last)) return false;
    std::size_t at = first.size();
    const std::size_t end = text.size() - last.size();
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const std::size_t found = text.find(pieces[i], at);
        if (found == std::string::npos || found + pieces[i].size() > end) return false;
        at = found + pieces[i].size();
    }
    return true;
}

// The statement that made the table is one of the statements the task's settings give now; a
// variable in them stands for the value the run put there.
bool madeByTheseSettings(const StoredTaskTable& table, const std::string& sql) {
    const std::string made = statementBody(table.creationSql);
    if (made.empty()) return false;
    if (sql.find(made) != std::string::npos) return true;
    if (!containsPlaceholderPattern(sql)) return false;
    for (const std::string& statement : SqlStatementSplitter::splitStatements(sql)) {
        const std::string body = statementBody(statement);
        if (containsPlaceholderPattern(body) && matchesWithPlaceholders(body, made)) return true;
    }
    return false;
}

bool ownRunStands(const AnalyticsTask& task, const std::map<std::string, std::string>& sqlById,
                  const std::map<std::string, StoredTaskTable>& tables, const std::optional<std::string>& flowId) {
    if (task.isDisabled) return false;
    const auto table = tables.find(task.id);
    if (table == tables.end()) return false;
    if (isOpenTable(task)) return true;
    if (isExport(task) || table->second.byLog) return flowId && table->second.createdFlowId == flowId;
    const auto sql = sqlById.find(task.id);
    return flowId && table->second.createdFlowId == flowId && sql != sqlById.end() &&
           madeByTheseSettings(table->second, sql->second);
}

// A table named after its task holds the task's variables and is cleared at session end.
bool clearedAtSessionEnd(const AnalyticsTask& task, const std::string& table) {
    return !isOpenTable(task) && !table.empty() && table == trim(task.name);
}

// What outlives no session, or is a file, stands by the flow's log: its last successful run of the
// statement that writes the output, as the settings give it now; that run's time is its making.
std::optional<StoredTaskTable> loggedRun(DuckDbManager& manager, const AnalyticsTask& task, const std::string& flowId,
                                         const std::map<std::string, std::string>& sqlById) {
    const auto sql = sqlById.find(task.id);
    if (sql == sqlById.end()) return std::nullopt;
    const DbRows runs = manager.query(
        "SELECT command_text, CAST(ts_utc AS VARCHAR) FROM qxj_meta.command_log WHERE status = 'success' AND flow_id = " +
        duckDbSqlStringLiteral(flowId) + " AND step_id = " + duckDbSqlStringLiteral(trim(task.name)) +
        " ORDER BY ts_utc DESC, log_id DESC");
    for (const auto& run : runs) {
        StoredTaskTable made;
        made.creationSql = dbValueText(run.value(0));
        const std::string verb = config_text::toLower(trim(made.creationSql).substr(0, 6));
        const bool writes = isExport(task) ? verb == "copy (" || verb.starts_with("copy ") || verb == "export"
                                           : verb == "create";
        if (!writes || !madeByTheseSettings(made, sql->second)) continue;
        made.createdFlowId = flowId;
        made.createdAt = TableMetadataRegistry::parseMetadataTimestamp(dbValueText(run.value(1)));
        made.byLog = true;
        return made;
    }
    return std::nullopt;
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

std::set<std::string> StoredRunStates::standingOutcomes(const std::vector<AnalyticsTask>& tasks,
                                                        const std::map<std::string, std::string>& sqlById,
                                                        const std::map<std::string, TaskRunOutcome>& outcomes,
                                                        const std::set<std::string>& tablesOfTheRun,
                                                        const std::map<std::string, MetadataTime>& madeAt) {
    std::set<std::string> standing;
    for (const auto& task : tasks) {
        const auto outcome = outcomes.find(task.id);
        if (task.isDisabled || outcome == outcomes.end() || !outcome->second.completed) continue;
        const auto sql = sqlById.find(task.id);
        const std::string settings = TaskRunOutcomes::settingsOf(task, sql == sqlById.end() ? std::string() : sql->second);
        if (settings == outcome->second.settings && tablesOfTheRun.count(task.id)) standing.insert(task.id);
    }
    // A run stands only on inputs whose runs stand and came no later than it.
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (const auto& task : tasks) {
            if (!standing.count(task.id)) continue;
            const TaskRunOutcome& outcome = outcomes.at(task.id);
            // An input made again after this run (an Open Table's table replaced) is not what it read.
            const auto madeLater = [&](const std::string& id) {
                const auto made = madeAt.find(id);
                return made != madeAt.end() && outcome.endedAt && made->second > *outcome.endedAt;
            };
            const bool inputsStand =
                std::all_of(task.inputConnections.begin(), task.inputConnections.end(), [&](const std::string& id) {
                    return standing.count(id) > 0 && outcomes.at(id).runNumber <= outcome.runNumber && !madeLater(id);
                });
            if (!inputsStand) dropped = standing.erase(task.id) > 0 || dropped;
        }
    }
    return standing;
}

bool StoredRunStates::restoreOutcomes(DuckDbManager& manager, std::vector<AnalyticsTask>& tasks,
                                      const std::vector<TaskConnection>& connections, const std::string& flowId,
                                      const std::string& projectPath) {
    const std::map<std::string, TaskRunOutcome> outcomes = TaskRunOutcomes::load(manager, flowId);
    if (outcomes.empty()) return false;
    // What each completed run left: its table, unless something made it again after the run; a
    // task without a table of its own (an export, an Open Table's, a table of variables that
    // session end cleared) stands on its outcome.
    std::set<std::string> tablesOfTheRun;
    std::set<std::string> cleared;
    std::set<std::string> tableThere;  // a table a stale mark can speak of
    std::map<std::string, long long> rowsById;
    std::map<std::string, MetadataTime> madeAt;
    for (const auto& task : tasks) {
        const auto outcome = outcomes.find(task.id);
        if (outcome == outcomes.end() || !outcome->second.completed) continue;
        const std::string name = storedTableOf(task, flowId);
        if (name.empty()) {
            tablesOfTheRun.insert(task.id);
            tableThere.insert(task.id);
            continue;
        }
        const auto rows = countRows(manager, name);
        if (!rows) {
            if (clearedAtSessionEnd(task, name)) {
                cleared.insert(task.id);
                tablesOfTheRun.insert(task.id);
                tableThere.insert(task.id);
            }
            continue;
        }
        tableThere.insert(task.id);
        const auto metadata = TableMetadataRegistry::load(manager, name);
        if (metadata && metadata->createdAt) madeAt[task.id] = *metadata->createdAt;
        // An Open Table reads its table as it is now; another task's table made since is not its run's.
        if (!isOpenTable(task) && metadata && metadata->createdAt && outcome->second.endedAt &&
            *metadata->createdAt > *outcome->second.endedAt)
            continue;
        rowsById[task.id] = *rows;
        tablesOfTheRun.insert(task.id);
    }
    FlowRunRequest request;
    request.tasks = &tasks;
    request.connections = connections;
    request.projectDatabasePath = projectPath;
    request.flowId = flowId;
    std::map<std::string, std::string> sqlById;
    try {
        sqlById = VisualFlowSqlRunner::taskSqlById(request);
    } catch (const std::exception&) {
        // No script from these settings now (a source that changed shape): nothing completed stands,
        // and what failed still says why.
    }
    const std::set<std::string> done = standingOutcomes(tasks, sqlById, outcomes, tablesOfTheRun, madeAt);
    for (auto& task : tasks) {
        const auto outcome = outcomes.find(task.id);
        if (outcome == outcomes.end()) continue;
        if (!outcome->second.completed) {
            // Failed or stopped: so it stays, with its message, until it runs again, or until the
            // user switches it off to get past it.
            if (task.isDisabled) continue;
            task.status = TaskStatus::failed;
            task.runError = outcome->second.message;
            continue;
        }
        if (!done.count(task.id)) {
            // Completed once, from other settings or inputs than these, or its table made again since.
            task.staleRun = !task.isDisabled && tableThere.count(task.id) > 0;
            continue;
        }
        if (cleared.count(task.id)) {
            task.outputNotKept = true;
            continue;
        }
        task.status = TaskStatus::completed;
        const auto rows = rowsById.find(task.id);
        if (rows != rowsById.end()) task.outputRecordCount = rows->second;
    }
    std::vector<const AnalyticsTask*> all;
    for (const auto& task : tasks) all.push_back(&task);
    for (auto& task : tasks) {
        if (task.status == TaskStatus::completed && done.count(task.id))
            InputRecordCountCalculator::calculateInputRecordCounts(all, task);
    }
    return true;
}

void StoredRunStates::restore(DuckDbManager& manager, std::vector<AnalyticsTask>& tasks,
                              const std::vector<TaskConnection>& connections, const std::optional<std::string>& flowId,
                              const std::string& projectPath) {
    for (auto& task : tasks) {
        task.staleRun = false;
        task.outputNotKept = false;
    }
    // The runs that wrote their outcomes say how they ended; a flow with none (run before outcomes
    // were kept) is read from the tables its runs left.
    if (flowId && restoreOutcomes(manager, tasks, connections, *flowId, projectPath)) return;
    std::map<std::string, StoredTaskTable> tables;
    std::set<std::string> byLog;
    for (const auto& task : tasks) {
        const std::string name = storedTableOf(task, flowId);
        std::error_code missing;
        const auto file = exportFileOf(task);
        if (file && std::filesystem::is_regular_file(*file, missing)) byLog.insert(task.id);
        if (name.empty()) continue;
        const auto rows = countRows(manager, name);
        if (!rows && clearedAtSessionEnd(task, name)) byLog.insert(task.id);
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
    if (flowId) {
        for (const auto& task : tasks) {
            if (!byLog.count(task.id)) continue;
            if (auto run = loggedRun(manager, task, *flowId, sqlById)) tables.emplace(task.id, std::move(*run));
        }
    }
    const std::set<std::string> done = standing(tasks, sqlById, tables, flowId);
    for (auto& task : tasks) {
        const auto table = tables.find(task.id);
        if (!done.count(task.id)) {
            // Output of an earlier run of this flow is there, from other settings or inputs than
            // these; another flow's table (a copy of this one that ran) is no run of this one.
            task.staleRun = table != tables.end() && !task.isDisabled && flowId &&
                            table->second.createdFlowId == flowId;
            continue;
        }
        // A run that stands on its table of the session alone, gone now, is not done: what reads
        // it (View Data, its variables) has to wait for it to run again. What it fed stands.
        if (table->second.byLog && !isExport(task)) {
            task.outputNotKept = true;
            continue;
        }
        task.status = TaskStatus::completed;
        if (!table->second.byLog) task.outputRecordCount = table->second.rows;
    }
    std::vector<const AnalyticsTask*> all;
    for (const auto& task : tasks) all.push_back(&task);
    for (auto& task : tasks) {
        if (task.status == TaskStatus::completed && done.count(task.id))
            InputRecordCountCalculator::calculateInputRecordCounts(all, task);
    }
}

}  // namespace fernhollow
