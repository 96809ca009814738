/*
 * Runs SQL text typed by the user against a chosen database and turns the outcome into dialog
 * lines and a success message. The run picks the path, opens the database if needed, executes, and
 * closes it again only if it was opened here. An exception becomes the outcome's failure text
 * instead of reaching the caller, while errors counted by the executor arrive inside the result.
 * The display methods read that result and show nothing without one.
 */
#include "core/run_control/manual_sql_run.h"

#include <iostream>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_executor/failure_text.h"
#include "core/sql_executor/sql_executor.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/utils/app_paths.h"

namespace fernhollow {
namespace {

// A project that was already open is left open. An error while closing is traced and swallowed, so
// it cannot replace the outcome of the SQL itself.
void closeIfOpened(DuckDbManager& manager, bool opened, const TraceSink& trace) {
    if (!opened) return;
    try {
        manager.closeProject();
        traceLine(trace, "DuckDB database closed in finally block.");
    } catch (const std::exception& error) {
        traceLine(trace, std::string("Error closing database in finally: ") + error.what());
    }
}

}  // namespace

std::string ManualSqlRun::databasePath(const std::optional<std::string>& projectDatabasePath,
                                       const std::optional<std::string>& aclProjectPath) {
    if (projectDatabasePath && !projectDatabasePath->empty()) return *projectDatabasePath;
    // With neither path given, the flow runner's own rule for a run without a project picks the
    // database.
    if (!aclProjectPath || aclProjectPath->empty()) return VisualFlowSqlRunner::runDatabasePath(false, {}, {});
    // Separators are normalized before the path is split into folder and stem: work/audit.acl
    // gives work/audit.duckdb.
    const std::string acl = app_paths::normalizeSeparators(*aclProjectPath);
    return app_paths::join(app_paths::directoryName(acl), app_paths::stem(acl) + ".duckdb");
}

ManualSqlOutcome ManualSqlRun::execute(DuckDbManager& manager, const std::string& sql,
                                       const std::optional<std::string>& projectDatabasePath,
                                       const std::optional<std::string>& aclProjectPath, const TraceSink& trace) {
    manager.forgetEarlierStopRequest();
    ManualSqlOutcome outcome;
    outcome.databasePath = databasePath(projectDatabasePath, aclProjectPath);
    traceLine(trace, "=== Starting DuckDB SQL Execution ===");
    traceLine(trace, "Database path: " + outcome.databasePath);
    traceLine(trace, "SQL code length: " + std::to_string(sql.size()) + " characters");
    // Declared outside the try so the close after it can see the flag. If ensureOpen throws, it
    // stays false and nothing is closed.
    bool opened = false;
    try {
        traceLine(trace, "Opening database: " + outcome.databasePath);
        opened = manager.ensureOpen(outcome.databasePath);
        traceLine(trace, "Database opened successfully");
        outcome.result = SqlExecutor::executeSqlCodeUnified(sql, manager, kSource);
        traceLine(trace, "=== SQL Execution Complete ===");
        traceLine(trace, "Success: " + std::to_string(outcome.result->successCount) +
                        ", Errors: " + std::to_string(outcome.result->errorCount));
    } catch (const std::exception& error) {
        traceLine(trace, "=== DuckDB Error ===");
        traceLine(trace, std::string("Error: ") + error.what());
        // When the executor throws, result was never assigned, so the display methods produce no
        // lines and no success message.
        outcome.failure = failureText(error);
    }
    // Placed after the catch so that it runs for both a finished and a failed execution.
    closeIfOpened(manager, opened, trace);
    return outcome;
}

std::vector<ManualSqlResultLine> ManualSqlRun::resultLines(const ManualSqlOutcome& outcome) {
    using Style = ManualSqlResultLine::Style;
    std::vector<ManualSqlResultLine> lines;
    if (!outcome.result) return lines;
    const SqlRunResult& result = *outcome.result;
    lines.push_back({"Database: " + outcome.databasePath, Style::plain, 0});
    lines.push_back({"Statements executed: " + std::to_string(result.successCount), Style::plain, 16});
    if (result.errorCount > 0) {
        lines.push_back({"Errors: " + std::to_string(result.errorCount), Style::error, 8});
        if (!result.errors.empty()) {
            lines.push_back({"Error details:", Style::bold, 8});
            // At most five messages are listed, but the line above still gives the full count: 12
            // errors show "Errors: 12" and five details.
            for (std::size_t i = 0; i < result.errors.size() && i < 5; ++i)
                lines.push_back({result.errors[i], Style::errorDetail, 4});
        }
    }
    if (!result.queryResults.empty()) {
        lines.push_back({"Query Results:", Style::bold, 16});
        for (const auto& [label, rows] : result.queryResults) {
            lines.push_back({label + ": " + std::to_string(rows.size()) + " rows", Style::plain, 8});
            // Column names come from the first row, so a query that returned no rows gets its "0
            // rows" line without a column list.
            if (!rows.empty() && !rows.front().empty()) {
                std::string names;
                for (std::size_t i = 0; i < rows.front().size(); ++i)
                    names += (i ? ", " : "") + rows.front().columnName(i);
                lines.push_back({"Columns: " + names, Style::columns, 4});
            }
        }
    }
    return lines;
}

std::optional<std::string> ManualSqlRun::successMessage(const ManualSqlOutcome& outcome) {
    // An aborted run can have an error count of zero, so it is tested separately and is not
    // announced as a success.
    if (!outcome.result || outcome.result->errorCount != 0 || outcome.result->abortedByUser) return std::nullopt;
    return "SQL executed successfully! Database: " + outcome.databasePath;
}

}  // namespace fernhollow
