#include "core/cli/qxj_batch_runner.h"

#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "core/cli/batch_log_sink.h"
#include "core/cli/batch_workflow_loader.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/flow_names.h"
#include "core/duckdb/startup_logger.h"
#include "core/models/app_settings.h"
#include "core/sql_executor/failure_text.h"
#include "core/sql_executor/flow_run_failure_log.h"
#include "core/sql_executor/replaced_user_tables.h"
#include "core/sql_executor/sql_executor.h"
#include "core/sql_executor/sql_text.h"
#include "core/sql_executor/task_disable_state.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/utils/app_paths.h"
#include "core/utils/console_log.h"

namespace fernhollow {

using namespace sql_text;

namespace {

int code(BatchExitCode exit) { return static_cast<int>(exit); }

// The log source of a script run, which the interpreter also gives the script it was handed.
constexpr const char* kBatchScriptSource = "SQL Script";
constexpr const char* kEngineErrorTrace = "=== DuckDB Error ===";

void log(const BatchLogSink& sink, const std::string& message) {
    std::cout << message << std::endl;
    sink.writeln(message);
}

// The two lookups differ only in their table, columns and messages.
struct NamedItemLookup {
    const char* table;
    const char* idColumn;
    const char* contentColumn;
    const char* idNotFound;     // + id
    const char* nameNotFound;   // + "\"<name>\""
    const char* ambiguousLead;  // + "\"<name>\" (<n>). " + ambiguousTail
    const char* ambiguousTail;
};

constexpr NamedItemLookup kScriptLookup{"qxj_meta.sql_scripts", "script_id", "body", "Script ID not found: ",
                                        "SQL script not found: ", "Multiple SQL scripts named ",
                                        "Rename duplicates or use --script-id."};
// Only a project saved by an older version holds two flows of one name; its log says where to mend it.
constexpr NamedItemLookup kFlowLookup{"qxj_meta.flows", "flow_id", "flow_json", "Flow ID not found: ",
                                      "Flow not found: ", "Multiple flows named ",
                                      "Rename duplicates or use --flow-id. To rename one, open the project in "
                                      "Fernhollow and choose Rename on the flow in the sidebar."};

ResolvedNamedItem lookupError(std::string message) {
    ResolvedNamedItem item;
    item.error = std::move(message);
    return item;
}

ResolvedNamedItem resolveNamedItem(DuckDbManager& manager, const NamedItemLookup& lookup,
                                   const std::optional<std::string>& id, const std::optional<std::string>& name) {
    const std::string select = std::string("SELECT ") + lookup.idColumn + ", name, " + lookup.contentColumn +
                               " FROM " + lookup.table + " WHERE ";
    auto itemOf = [&](const DbRow& row, const std::string& fallbackName) {
        ResolvedNamedItem item;
        item.id = dbValueText(row.value(0));
        item.name = isNull(row.value(1)) ? fallbackName : dbValueText(row.value(1));
        const std::string content = isNull(row.value(2)) ? "" : dbValueText(row.value(2));
        (std::string(lookup.contentColumn) == "body" ? item.body : item.flowJson) = content;
        return item;
    };
    if (id && !trim(*id).empty()) {
        auto rows = manager.query(select + lookup.idColumn + " = '" + escapeSingleQuotes(trim(*id)) + "' LIMIT 1");
        if (rows.empty()) return lookupError(lookup.idNotFound + *id);
        return itemOf(rows.front(), *id);
    }
    const std::string wanted = trim(name.value_or(""));
    auto rows = manager.query(select + stored_item_names::nameCondition(wanted) + " ORDER BY updated_at DESC");
    if (rows.empty()) return lookupError(lookup.nameNotFound + ("\"" + wanted + "\""));
    if (rows.size() > 1) {
        return lookupError(lookup.ambiguousLead + ("\"" + wanted + "\" (" + std::to_string(rows.size()) + "). ") +
                           lookup.ambiguousTail);
    }
    return itemOf(rows.front(), wanted);
}

// A failed run as its reader knows it: the script, with the statement that failed, or the task,
// then the database's or the importer's own words, without the layers the run wrapped them in.
std::string batchFailureLine(const SqlRunResult& result, const std::optional<std::string>& scriptName) {
    const std::string text = result.firstError.value_or("Unknown error");
    const std::string words = readableRunFailure(text);
    if (scriptName) {
        const auto place = scriptFailurePlace(text);
        if (!place) return words;
        const std::string& script = place->script == kBatchScriptSource ? *scriptName : place->script;
        return "Script \"" + script + "\" failed at statement " + std::to_string(place->statement) + ": " + words;
    }
    if (!result.failedTaskName || result.failedTaskName->empty()) return words;
    const std::string task = "Task \"" + *result.failedTaskName + "\"";
    // A task's own message that names it says so already.
    if (words.rfind(task, 0) == 0) return words;
    return task + " failed: " + words;
}

}  // namespace

std::string QxjBatchRunner::normalizeProjectPath(const std::string& path) {
    return std::filesystem::path(app_paths::normalizeSeparators(trim(path))).lexically_normal().string();
}

ResolvedNamedItem QxjBatchRunner::resolveScript(DuckDbManager& manager, const QxjCliArgs& args) {
    return resolveNamedItem(manager, kScriptLookup, args.scriptId(), args.runScript());
}

ResolvedNamedItem QxjBatchRunner::resolveFlow(DuckDbManager& manager, const QxjCliArgs& args) {
    return resolveNamedItem(manager, kFlowLookup, args.flowId(), args.runFlow());
}

int QxjBatchRunner::run(const QxjCliArgs& args, StartupLogger& startupLog) {
    return run(args, startupLog, DuckDbManager::instance());
}

int QxjBatchRunner::run(const QxjCliArgs& args, StartupLogger& startupLog, DuckDbManager& manager) {
    const BatchLogSink sink(args.logPath());
    if (auto error = args.validationError()) {
        log(sink, "ERROR: " + *error);
        log(sink, "");
        log(sink, QxjCliArgs::usageText());
        return code(BatchExitCode::invalidArguments);
    }
    if (!args.isBatchJob()) return code(BatchExitCode::success);
    const std::string projectPath = normalizeProjectPath(*args.projectPath());
    log(sink, "=== QXJ BATCH RUN ===");
    log(sink, "Project: " + projectPath);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(projectPath, ec)) {
        log(sink, "ERROR: Project file not found: " + projectPath);
        return code(BatchExitCode::notFound);
    }
    int exit = code(BatchExitCode::failed);
    try {
        try {
            manager.ensureOpen(projectPath);
        } catch (const std::exception& error) {
            // DuckDB's own words for a file another process holds; its open call gives no code.
            const std::string text = failureText(error);
            if (text.find("Could not set lock on file") == std::string::npos) throw;
            log(sink, "ERROR: The project is open in another program (Fernhollow itself, when the project is open "
                      "there), so this run could not open it: " + projectPath +
                      ". Close the project there, or schedule the run for a time when it is closed.");
            startupLog.logError("Batch run failed", text);
            return code(BatchExitCode::failed);
        }
        const bool runsScript = args.runScript() || args.scriptId();
        exit = runsScript ? runScript(manager, args, sink) : runFlow(manager, args, projectPath, sink);
    } catch (const std::exception& error) {
        const std::string text = failureText(error);
        log(sink, "ERROR: Batch run failed: " + readableRunFailure(text));
        startupLog.logError("Batch run failed", text);
        exit = code(BatchExitCode::failed);
    }
    // Close with a checkpoint: an unattended run leaves no write-ahead log behind.
    manager.closeProject();
    return exit;
}

int QxjBatchRunner::runScript(DuckDbManager& manager, const QxjCliArgs& args, const BatchLogSink& sink) {
    const auto script = resolveScript(manager, args);
    if (script.error) {
        log(sink, "ERROR: " + *script.error);
        return code(BatchExitCode::notFound);
    }
    log(sink, "Running SQL script: " + script.name);
    const auto result =
        SqlExecutor::executeSqlCodeUnified(script.body, manager, kBatchScriptSource, SqlRunOptions{std::nullopt, script.id, std::nullopt, {}});
    return finishFromSqlResults(result, "Script \"" + script.name + "\" completed successfully.", sink, script.name);
}

int QxjBatchRunner::runFlow(DuckDbManager& manager, const QxjCliArgs& args, const std::string& projectPath,
                            const BatchLogSink& sink) {
    const auto flow = resolveFlow(manager, args);
    if (flow.error) {
        log(sink, "ERROR: " + *flow.error);
        return code(BatchExitCode::notFound);
    }
    log(sink, "Running flow: " + flow.name);
    const auto document = nlohmann::ordered_json::parse(flow.flowJson);
    if (!document.is_object()) throw FernhollowException("The stored flow document is not a JSON object.");
    auto loaded = BatchWorkflowLoader::loadFromFlowJson(manager, document);
    // A refused run leaves its row in the project's log, as a run in the window does.
    const auto refuse = [&](const std::string& message) {
        log(sink, "ERROR: " + message);
        FlowRunFailureLog::record(manager, "-- Flow run refused", message, flow.id);
        return code(BatchExitCode::runErrors);
    };
    if (loaded.tasks.empty()) return refuse("Flow \"" + flow.name + "\" contains no tasks.");
    if (TaskDisableState::filterRunnable(loaded.tasks, loaded.connections).empty())
        return refuse("Flow \"" + flow.name + "\" has no runnable tasks — all tasks are disabled or blocked.");
    // Nobody is there to ask: tables of the user's that this flow did not make stay as they are.
    if (const auto replaced = findReplacedUserTables(manager, loaded.tasks, loaded.connections, flow.id);
        !replaced.empty()) {
        return refuse(replacedUserTablesText(flow.name, replaced) +
                      " Run it once in the window to confirm, or give its tasks tables of their own.");
    }
    FlowRunRequest request;
    request.tasks = &loaded.tasks;
    request.connections = loaded.connections;
    request.ownProjectMode = true;
    request.projectDatabasePath = projectPath;
    request.flowId = flow.id;
    request.projectName = app_paths::stem(projectPath);
    request.flowName = app_paths::fileName(projectPath);
    request.settings = AppSettings::load();
    request.trackTasks = true;
    // Nobody watches the statuses: the run's log rows are written at its end.
    request.pollCommandLog = false;
    request.logPrintReportImports = false;
    request.progress = [&sink](const std::string& line) {
        // Values an import lost belong in the run's log beside the import itself.
        if (line.starts_with("Importing ") || line.starts_with("WARNING: ") ||
            line.find(" import completed: ") != std::string::npos)
            log(sink, line);
        // The run's ERROR line says why it failed; the engine's trace of the same is for --verbose.
        else if (line.starts_with(kEngineErrorTrace)) logInfo(line);
        else logTrace(line);
    };
    const auto result = VisualFlowSqlRunner::executeFlow(manager, request);
    return finishFromSqlResults(result, "Flow \"" + flow.name + "\" completed successfully.", sink);
}

int QxjBatchRunner::finishFromSqlResults(const SqlRunResult& result, const std::string& successMessage,
                                         const BatchLogSink& sink, const std::optional<std::string>& scriptName) {
    // Values a replayed import lost belong in the run's log, as a flow's import tasks put them.
    for (const std::string& line : result.importWarnings) log(sink, line);
    if (result.hasError) {
        log(sink, "ERROR: " + batchFailureLine(result, scriptName));
        return code(BatchExitCode::runErrors);
    }
    if (result.errorCount >= 1) {
        log(sink, "ERROR: Run finished with " + std::to_string(result.errorCount) + " error(s).");
        return code(BatchExitCode::runErrors);
    }
    if (result.abortedByUser) {
        log(sink, "ERROR: Run stopped before it finished.");
        return code(BatchExitCode::runErrors);
    }
    log(sink, successMessage);
    return code(BatchExitCode::success);
}

}  // namespace fernhollow
