/*
 * Runs a user's SQL on the project database and fetches stored script bodies, turning standard
 * exceptions into message bar entries. A run passes the mode and path check, clears the earlier
 * stop request, opens the database and goes through the gateway, which logs one line and calls the
 * executor. Loading a script is a separate step that closes the database again if it opened it,
 * while a run leaves it open.
 */
#include "core/run_control/sql_execution_gateway.h"

#include <iostream>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_executor/failure_text.h"
#include "core/sql_executor/sql_executor.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

std::string toString(SqlExecutionProfile profile) {
    switch (profile) {
        case SqlExecutionProfile::flowRun:
            return "SqlExecutionProfile.flowRun";
        case SqlExecutionProfile::batchRun:
            return "SqlExecutionProfile.batchRun";
        case SqlExecutionProfile::userSql:
            break;
    }
    return "SqlExecutionProfile.userSql";
}

std::string SqlExecutionGateway::gatewayLine(const std::string& source) {
    // The profile here is fixed: source "x" gives a line ending in
    // "profile=SqlExecutionProfile.userSql source=x".
    return "[SqlExecutionGateway] route=interpreter profile=" + toString(SqlExecutionProfile::userSql) +
           " source=" + source;
}

SqlRunResult SqlExecutionGateway::executeInterpreterSql(DuckDbManager& manager, const std::string& source,
                                                        const std::string& sql,
                                                        const std::optional<std::string>& scriptId,
                                                        const std::function<bool()>& shouldAbort,
                                                        const TraceSink& trace) {
    // Logged before execution, so the line is there even when the run throws.
    if (trace) trace(gatewayLine(source));
    else std::cerr << gatewayLine(source) << '\n';
    return SqlExecutor::executeSqlCodeUnified(sql, manager, source,
                                              SqlRunOptions{std::nullopt, scriptId, std::nullopt, shouldAbort});
}

StoredScriptBody SqlScriptRunner::loadScript(DuckDbManager& manager,
                                             const std::optional<std::string>& projectDatabasePath,
                                             const std::optional<std::string>& scriptId) {
    StoredScriptBody loaded;
    // A null id is not treated as an error: the result goes back as constructed and the database
    // is not touched.
    if (!scriptId) return loaded;
    if (!projectDatabasePath || projectDatabasePath->empty()) {
        loaded.message = MessageBar{UserMessageKind::warning, "No database project loaded"};
        return loaded;
    }
    bool opened = false;
    try {
        opened = manager.ensureOpen(*projectDatabasePath);
        // The query is built as text, so the id goes in as a quoted literal.
        const auto rows =
            manager.query("SELECT body FROM qxj_meta.sql_scripts WHERE script_id = " + duckDbSqlStringLiteral(*scriptId));
        // No row is an error, but a row whose body is NULL loads as empty text.
        if (rows.empty()) loaded.message = MessageBar{UserMessageKind::error, "Script not found"};
        else loaded.body = isNull(rows.front().value(0)) ? std::string() : dbValueText(rows.front().value(0));
    } catch (const std::exception& error) {
        loaded.message = MessageBar{UserMessageKind::error, "Error running script: " + failureText(error)};
    }
    // Reached after success and after a caught failure. A failure to close is ignored, so the
    // loaded body or the earlier message survives.
    if (opened) {
        try {
            manager.closeProject();
        } catch (const std::exception&) {
        }
    }
    return loaded;
}

SqlCodeExecution SqlCodeExecutor::executeSqlCode(DuckDbManager& manager, AppMode mode,
                                                 const std::optional<std::string>& projectDatabasePath,
                                                 const std::string& sql, const std::optional<std::string>& scriptId,
                                                 const std::function<bool()>& shouldAbort, const TraceSink& trace) {
    SqlCodeExecution execution;
    if (mode != AppMode::Fernhollow || !projectDatabasePath || projectDatabasePath->empty()) return execution;
    // Must come before the run, so that a stop asked for during this script is not forgotten with
    // the earlier one.
    manager.forgetEarlierStopRequest();
    try {
        manager.ensureOpen(*projectDatabasePath);
        execution.result = SqlExecutionGateway::executeInterpreterSql(manager, kSource, sql, scriptId, shouldAbort, trace);
        // Set once the executor has returned, so a result with hasError still counts as run, while
        // a throw skips this line.
        execution.ran = true;
        // The abort is tested first, so a stopped run that also has an error shows the stop
        // warning. An error without an abort sets no message here; the caller finds it in result.
        if (execution.result.abortedByUser) execution.message = MessageBar{UserMessageKind::warning, "SQL script stopped."};
        else if (!execution.result.hasError)
            execution.message = MessageBar{UserMessageKind::success, "SQL executed successfully"};
    } catch (const std::exception& error) {
        execution.message = MessageBar{UserMessageKind::error, "Error executing SQL: " + failureText(error)};
    }
    return execution;
}

}  // namespace fernhollow
