#include "core/sql_executor/visual_flow_sql_runner.h"

#include <algorithm>
#include <iostream>

#include <nlohmann/json.hpp>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/import_conversion_check.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/flow_storage.h"
#include "core/models/export_delimited_config.h"
#include "core/qxj/import_print_report_qxj_command.h"
#include "core/sql_executor/app_side_import_registry.h"
#include "core/sql_executor/csv_task_conversion_check.h"
#include "core/sql_executor/execution_order.h"
#include "core/sql_executor/failure_text.h"
#include "core/sql_executor/flow_run_failure_log.h"
#include "core/sql_executor/parquet_task_conversion_check.h"
#include "core/sql_executor/sql_executor.h"
#include "core/sql_executor/sql_task_tracker.h"
#include "core/sql_executor/sql_text.h"
#include "core/sql_executor/task_disable_state.h"
#include "core/sql_executor/task_run_outcomes.h"
#include "core/sql_executor/sql_statement_splitter.h"
#include "core/sql_generators/csv_statement_shape.h"
#include "core/sql_generators/print_report_json_payload.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/sql_generator.h"
#include "core/sql_utils/generator_text.h"
#include "core/utils/app_paths.h"
#include "core/utils/console_log.h"

namespace fernhollow {

using namespace sql_text;

namespace {

// An app-side import's failure, already on its task and in the log.
class AppSideImportFailure : public FernhollowException {
public:
    explicit AppSideImportFailure(const std::exception& error) : FernhollowException(error.what()) {}
};

void trace(const FlowRunRequest& request, const std::string& line) {
    if (request.progress) request.progress(line);
    else logTrace(line);
}

const std::optional<std::string>& savedImportText(const AnalyticsTask& task, const std::string& inputData) {
    static const std::optional<std::string> none;
    if (inputData == "PRINT_REPORT") return task.printReportJson;
    if (inputData == "EXCEL") return task.excelImportJson;
    if (inputData == "REST_API") return task.restApiImportJson;
    if (inputData == "JSON") return task.jsonImportJson;
    if (inputData == "GOOGLE_SHEETS") return task.googleSheetsImportJson;
    if (inputData == "ODBC") return task.odbcImportJson;
    return none;
}

std::string importTargetTable(const AnalyticsTask& task, const std::string& inputData, const std::string& saved) {
    if (inputData == "PRINT_REPORT") return resolvePrintReportOutputTableName(task.outputTableName, saved, task.name);
    if (!task.outputTableName.empty()) return task.outputTableName;
    auto json = nlohmann::ordered_json::parse(saved);
    if (!json.is_object()) throw FernhollowException("Saved import settings of task " + task.name + " are not a JSON object.");
    auto name = json.find("tableName");
    return name != json.end() && name->is_string() ? name->get<std::string>() : std::string();
}

void setRunStatus(const FlowRunRequest& request, AnalyticsTask& task, TaskStatus status) {
    if (request.setStatus) request.setStatus(task, status);
    else task.status = status;
}

void markRunTaskFailed(const FlowRunRequest& request, AnalyticsTask& task, const std::string& message) {
    task.runError = message;
    setRunStatus(request, task, TaskStatus::failed);
}

// A refusal is the run's, before any task: kept in the project's log when the project is the
// database the run would write.
[[noreturn]] void refuseRun(DuckDbManager& manager, const FlowRunRequest& request, const std::string& message) {
    if (request.ownProjectMode) FlowRunFailureLog::record(manager, "-- Flow run refused", message, request.flowId);
    throw FernhollowException(message);
}

// The tasks this run will run start from nothing: one it does not reach (an import or another task
// stopped the run first) shows not run, never the state of its last run.
void resetTasksToRun(const std::vector<AnalyticsTask*>& runnable, const FlowRunRequest& request) {
    for (AnalyticsTask* task : runnable) {
        if (request.onlyTaskIds && !request.onlyTaskIds->count(task->id)) continue;
        if (request.continueIncompleteOnly && task->status == TaskStatus::completed) continue;
        task->runError.clear();
        if (!request.continueIncompleteOnly && task->status != TaskStatus::notProcessed)
            setRunStatus(request, *task, TaskStatus::notProcessed);
    }
}

// The script of the runnable tasks, as a run of the request generates it.
std::string flowScript(const std::vector<AnalyticsTask*>& runnable, const FlowRunRequest& request,
                       const std::string& databasePath) {
    auto models = VisualFlowSqlRunner::buildModelTasks(runnable, request.connections);
    for (AnalyticsTaskModel& model : models) model.flowId = request.flowId;
    std::optional<std::string> flowName = request.flowName;
    if (!flowName && request.flowFilePath) flowName = app_paths::fileName(*request.flowFilePath);
    const std::optional<std::string> customHeader =
        request.settings.useCustomHeader ? request.settings.customHeader : std::nullopt;
    return SqlGenerator::generateSqlCode(models, request.projectName, request.settings, customHeader, flowName,
                                         databasePath);
}

// Keeps, with the stored flow, what its run ended with for each task it was to run: the outcome
// (completed, failed with its message, or none for a task the run did not reach) and the
// conversion warnings of the tasks it ran again (cleared where the run failed before finding
// one), whether the run ends, fails or is stopped, in the window or in batch.
class RunOutcomeKeeper {
public:
    RunOutcomeKeeper(DuckDbManager& manager, const FlowRunRequest& request, std::vector<AnalyticsTask*> scope,
                     const std::vector<AnalyticsTask*>& runnable)
        : manager_(manager), request_(request), scope_(std::move(scope)) {
        if (!kept()) return;
        for (AnalyticsTask* task : runnable) {
            if (task->status == TaskStatus::completed && std::find(scope_.begin(), scope_.end(), task) == scope_.end())
                standing_.push_back(*task);
        }
        try {
            sqlById_ = VisualFlowSqlRunner::taskSqlById(request);
        } catch (const std::exception&) {
            // A task whose SQL cannot be made fails the run; its outcome needs none.
        }
    }
    ~RunOutcomeKeeper() {
        if (!kept()) return;
        try {
            if (manager_.currentPath() && DuckDbManager::samePath(*manager_.currentPath(), *request_.projectDatabasePath))
                write();
        } catch (const std::exception& error) {
            trace(request_, std::string("WARNING: the tasks' run outcomes could not be kept with the flow: ") + error.what());
        }
    }
    RunOutcomeKeeper(const RunOutcomeKeeper&) = delete;
    RunOutcomeKeeper& operator=(const RunOutcomeKeeper&) = delete;

    void ended(const SqlRunResult& result) { result_ = result; }

private:
    bool kept() const {
        return request_.ownProjectMode && request_.flowId && request_.projectDatabasePath &&
               !request_.projectDatabasePath->empty() && !scope_.empty();
    }

    void write() {
        FernhollowWorkflowSaver::saveTaskRunNotes(manager_, *request_.flowId, scope_);
        keepStandingRuns();
        if (request_.trackTasks) {
            TaskRunOutcomes::record(manager_, *request_.flowId, scope_, sqlById_);
            return;
        }
        // A run as one unit knows its failed task only; without a failure every task completed.
        std::vector<AnalyticsTask> settled;
        for (const AnalyticsTask* task : scope_) {
            AnalyticsTask copy = *task;
            const bool failedHere = result_ && result_->failedTaskName && trim(*result_->failedTaskName) == trim(task->name);
            copy.status = !result_ ? task->status
                          : !result_->hasError ? TaskStatus::completed
                          : failedHere ? TaskStatus::failed
                                       : TaskStatus::notProcessed;
            if (failedHere && copy.runError.empty() && !result_->errors.empty()) copy.runError = result_->errors.front();
            settled.push_back(std::move(copy));
        }
        std::vector<AnalyticsTask*> pointers;
        for (AnalyticsTask& task : settled) pointers.push_back(&task);
        TaskRunOutcomes::record(manager_, *request_.flowId, pointers, sqlById_);
    }

    // A task this run left alone that stood completed without an outcome of its own (its flow ran
    // before outcomes were kept) keeps standing: once the flow has outcomes, a reopened flow reads
    // the tasks by them alone.
    void keepStandingRuns() {
        if (standing_.empty()) return;
        const auto outcomes = TaskRunOutcomes::load(manager_, *request_.flowId);
        std::vector<AnalyticsTask*> unrecorded;
        for (AnalyticsTask& task : standing_) {
            if (!outcomes.count(task.id)) unrecorded.push_back(&task);
        }
        if (!unrecorded.empty()) TaskRunOutcomes::record(manager_, *request_.flowId, unrecorded, sqlById_);
    }

    DuckDbManager& manager_;
    const FlowRunRequest& request_;
    std::vector<AnalyticsTask*> scope_;
    std::vector<AnalyticsTask> standing_;
    std::map<std::string, std::string> sqlById_;
    std::optional<SqlRunResult> result_;
};

}  // namespace

std::map<std::string, std::string> VisualFlowSqlRunner::taskSqlById(const FlowRunRequest& request) {
    std::map<std::string, std::string> sqlById;
    if (!request.tasks || request.tasks->empty()) return sqlById;
    std::vector<AnalyticsTask> tasks = *request.tasks;
    auto runnable = TaskDisableState::filterRunnable(tasks, request.connections);
    if (runnable.empty()) return sqlById;
    const std::string databasePath =
        runDatabasePath(request.ownProjectMode, request.projectDatabasePath, request.flowFilePath);
    const ParsedFlowScript parsed = SqlTaskTracker::parseSqlCodeByTasks(flowScript(runnable, request, databasePath));
    // Sections are numbered by the task's place in the execution order, as the tracker finds them.
    const auto order = determineExecutionOrder(runnable, request.connections);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string name = trim(withoutLineBreaks(order[i]->name));
        for (const TaskSection& section : parsed.sections) {
            if (section.stepNumber != static_cast<int>(i) + 1 || section.taskName != name) continue;
            sqlById[order[i]->id] = splitLeadingComments(section.text).second;
            break;
        }
    }
    return sqlById;
}

std::string VisualFlowSqlRunner::runDatabasePath(bool ownProjectMode, const std::optional<std::string>& projectDatabasePath,
                                                 const std::optional<std::string>& flowFilePath) {
    if (ownProjectMode && projectDatabasePath && !projectDatabasePath->empty()) return *projectDatabasePath;
    if (flowFilePath && !flowFilePath->empty()) {
        const std::string flowFile = app_paths::normalizeSeparators(*flowFilePath);
        return app_paths::join(app_paths::directoryName(flowFile), app_paths::stem(flowFile) + ".duckdb");
    }
    // Per user, never a fixed name in the shared temporary folder that another user could plant.
    const auto folder = appSupportFolder() / "scratch";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    return (folder / "quillmere_workflow.duckdb").string();
}

std::vector<AnalyticsTaskModel> VisualFlowSqlRunner::buildModelTasks(const std::vector<AnalyticsTask*>& runnable,
                                                                     const std::vector<TaskConnection>& connections) {
    std::set<std::string> runnableIds;
    for (const auto* task : runnable) runnableIds.insert(task->id);
    std::vector<AnalyticsTaskModel> models;
    models.reserve(runnable.size());
    for (const auto* task : runnable) {
        std::vector<TaskConnectionModel> links;
        for (const auto& connection : connections) {
            if (connection.sourceTaskId == task->id && runnableIds.count(connection.targetTaskId))
                links.emplace_back(connection.targetTaskId);
        }
        models.push_back(AnalyticsTaskModel::fromCanvasTask(*task, std::move(links)));
    }
    return models;
}

std::optional<std::string> VisualFlowSqlRunner::appSideImportTable(const AnalyticsTask& task) {
    if (task.type != "Import Data") return std::nullopt;
    for (const auto& kind : appSideImportKinds()) {
        if (task.inputData != kind.inputData) continue;
        const auto& saved = savedImportText(task, kind.inputData);
        if (!saved || trim(*saved).empty()) return std::nullopt;
        try {
            return importTargetTable(task, kind.inputData, *saved);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::set<std::string> VisualFlowSqlRunner::runAppSideImports(DuckDbManager& manager,
                                                             const std::vector<AnalyticsTask*>& order,
                                                             const FlowRunRequest& request) {
    std::set<std::string> imported;
    for (auto* task : order) {
        if (request.continueIncompleteOnly && task->status == TaskStatus::completed) continue;
        if (request.onlyTaskIds && !request.onlyTaskIds->count(task->id)) continue;
        if (task->type != "Import Data") continue;
        for (const auto& kind : appSideImportKinds()) {
            if (task->inputData != kind.inputData) continue;
            const auto& saved = savedImportText(*task, kind.inputData);
            if (!saved || trim(*saved).empty()) continue;
            trace(request, std::string("Importing ") + kind.kind + " for task: " + task->name);
            std::string table;
            try {
                auto importer = AppSideImportRegistry::importerFor(kind.inputData);
                if (!importer)
                    throw FernhollowException(std::string(kind.kindCapital) +
                                              " import is not available: no importer is registered.");
                table = importTargetTable(*task, kind.inputData, *saved);
                ConversionCheck check;
                const int64_t rows =
                    (*importer)(AppSideImportRequest{manager, *saved, table, "Visual Flow", request.flowId, &check,
                                                     task->columnsReadPast});
                // What this run read past is what the next run knows was there.
                task->columnsReadPast = check.columnsReadPast;
                // A loss does not fail the run, and is never silent; nor is a column the source
                // gained. What only says how values are held (date-times as UTC, records without a
                // member) is the wizard's to tell and stays in the command log: a run of an
                // unchanged source warns of nothing.
                if (const ConversionCheck warned = check.warnings(); !warned.empty()) {
                    task->conversionWarning = conversionCheckSummary(warned);
                    trace(request, "WARNING: " + std::string(kind.kindCapital) + " import of task " + task->name +
                                       ": " + task->conversionWarning);
                }
                if (std::string(kind.inputData) == "PRINT_REPORT" && request.logPrintReportImports && manager.logger()) {
                    manager.logger()->logPrintReportImport(buildImportPrintReportSqlCommand(*saved, table), rows,
                                                           "Visual Flow", table);
                }
            } catch (const std::exception& error) {
                trace(request, std::string(kind.kindCapital) + " import failed: " + error.what());
                // The import runs before the script: its failure is the task's, shown on its tile and
                // kept in the command log as the script's statements are.
                markRunTaskFailed(request, *task, error.what());
                FlowRunFailureLog::record(manager,
                                          "-- " + std::string(kind.kindCapital) + " import of table \"" + table +
                                              "\" (task \"" + task->name + "\")",
                                          error.what(), request.flowId, trim(withoutLineBreaks(task->name)),
                                          std::string(kind.kindCapital) + " import failed");
                throw AppSideImportFailure(error);
            }
            trace(request, std::string(kind.kindCapital) + " import completed: " + task->name);
            imported.insert(task->id);
        }
    }
    return imported;
}

SqlRunResult VisualFlowSqlRunner::executeFlow(DuckDbManager& manager, const FlowRunRequest& request,
                                              std::string* databasePathOut) {
    if (!request.tasks || request.tasks->empty()) refuseRun(manager, request, "No tasks to generate SQL code from");
    auto& tasks = *request.tasks;
    auto runnable = TaskDisableState::filterRunnable(tasks, request.connections);
    if (runnable.size() < tasks.size())
        trace(request, "SQL run: skipping " + std::to_string(tasks.size() - runnable.size()) + " disabled/blocked task(s)");
    if (runnable.empty()) refuseRun(manager, request, "No runnable tasks — all tasks are disabled or blocked");
    // The tasks this run is to run; each keeps the outcome it reaches, whichever way the run ends.
    std::vector<AnalyticsTask*> scope;
    for (AnalyticsTask* task : runnable) {
        if (request.onlyTaskIds && !request.onlyTaskIds->count(task->id)) continue;
        if (request.continueIncompleteOnly && task->status == TaskStatus::completed) continue;
        scope.push_back(task);
    }
    resetTasksToRun(runnable, request);
    // A warning is of the run that found it: the tasks run again start without one, also when the
    // run fails before it reaches them.
    for (AnalyticsTask* task : scope) task->conversionWarning.clear();
    RunOutcomeKeeper keeper(manager, request, scope, runnable);

    const std::string databasePath =
        runDatabasePath(request.ownProjectMode, request.projectDatabasePath, request.flowFilePath);
    if (databasePathOut) *databasePathOut = databasePath;
    std::string script;
    try {
        script = flowScript(runnable, request, databasePath);
    } catch (const SqlGenerationException& error) {
        // A task whose statement cannot be made (its source changed shape, say) is the run's failed
        // task: its tile shows the failure, not the state of its last run, and the log keeps it.
        const AnalyticsTask* failed = nullptr;
        for (AnalyticsTask* task : runnable) {
            if (!error.taskId() || task->id != *error.taskId()) continue;
            markRunTaskFailed(request, *task, error.what());
            failed = task;
        }
        if (request.ownProjectMode) {
            const std::optional<std::string> step =
                failed ? std::optional<std::string>(trim(withoutLineBreaks(failed->name))) : std::nullopt;
            FlowRunFailureLog::record(manager,
                                      failed ? "-- Flow run stopped before task \"" + *step + "\" (" + failed->type +
                                                   "): its SQL could not be made"
                                             : std::string("-- Flow run stopped: its SQL could not be made"),
                                      error.what(), request.flowId, step, std::string("SQL generation failed"));
        }
        throw;
    }
    try {
        manager.ensureOpen(databasePath);
        auto order = determineExecutionOrder(runnable, request.connections);
        if (request.onlyTaskIds) {
            std::erase_if(order, [&](const AnalyticsTask* task) { return !request.onlyTaskIds->count(task->id); });
        }
        std::vector<AnalyticsTask*> rerun;
        for (AnalyticsTask* task : order) {
            if (request.continueIncompleteOnly && task->status == TaskStatus::completed) continue;
            rerun.push_back(task);
        }
        const auto imported = runAppSideImports(manager, order, request);
        SqlRunResult result;
        if (request.ownProjectMode && request.trackTasks) {
            // The tracker numbers steps over the whole order the script was generated in.
            auto fullOrder = determineExecutionOrder(runnable, request.connections);
            TrackedRunOptions options;
            options.continueIncompleteOnly = request.continueIncompleteOnly;
            options.flowId = request.flowId;
            options.onlyTaskIds = request.onlyTaskIds;
            options.shouldAbort = request.shouldAbort;
            options.setStatus = request.setStatus;
            options.appSideImportedTaskIds = imported;
            options.connections = request.connections;
            options.pollCommandLog = request.pollCommandLog;
            result = SqlTaskTracker::executeSqlCodeWithTaskTracking(manager, fullOrder, script, options);
            // A stop between two tasks interrupts no statement, so no statement's row says so.
            if (result.abortedByUser && !result.failedTaskName)
                FlowRunFailureLog::record(manager, "-- Flow run stopped by the user before its next task",
                                          "Flow run stopped.", request.flowId);
        } else {
            result = SqlExecutor::executeSqlCodeUnified(script, manager, "Visual Flow",
                                                        SqlRunOptions{request.flowId, std::nullopt, std::nullopt,
                                                                      request.shouldAbort});
        }
        // A loss does not fail the run, and is never silent.
        const auto warn = [&](const std::string& line) { trace(request, line); };
        checkCsvImportTasks(manager, order, "Visual Flow", warn);
        const bool tracked = request.ownProjectMode && request.trackTasks;
        checkParquetImportTasks(
            manager, rerun,
            [&](const AnalyticsTask& task) { return tracked ? task.status == TaskStatus::completed : !result.hasError; },
            "Visual Flow", warn);
        for (const AnalyticsTask* task : rerun) {
            if (task->type != "Export to Delimited") continue;
            const ExportDelimitedConfig config = ExportDelimitedConfig::parse(task->inputData);
            // A name with the run's date or a variable's value is known only to the statement.
            if (config.includeDateTime || config.path.find("{{") != std::string::npos) continue;
            result.writtenFiles.push_back(gentext::forwardSlashes(config.path.empty() ? "export" : config.path) + ".csv");
        }
        // A CSV file's records shorter than the header were read with their missing fields empty.
        for (const std::string& line : result.importWarnings) {
            const std::size_t at = line.find(kCsvShortRecordsNoteStart);
            if (at != std::string::npos) result.newColumnWarnings.push_back(line.substr(at));
        }
        for (const AnalyticsTask* task : order) {
            if (summaryTellsLostValues(task->conversionWarning)) result.conversionWarningTaskNames.push_back(task->name);
            const std::string note = sourceNoteOfSummary(task->conversionWarning);
            if (!note.empty()) result.newColumnWarnings.push_back("Task \"" + task->name + "\": " + note);
        }
        keeper.ended(result);
        // The run's log rows are in the project when it ends, not only when next read.
        manager.writeDeferredLogRows();
        trace(request, "SQL run finished: " + std::to_string(result.successCount) + " succeeded, " +
                           std::to_string(result.errorCount) + " error(s)");
        return result;
    } catch (const AppSideImportFailure& error) {
        // Its task and the log hold it already.
        trace(request, std::string("=== DuckDB Error ===\n") + error.what());
        throw FernhollowException("DuckDB error: " + failureText(error));
    } catch (const std::exception& error) {
        trace(request, std::string("=== DuckDB Error ===\n") + error.what());
        const std::string message = "DuckDB error: " + failureText(error);
        if (request.ownProjectMode) FlowRunFailureLog::record(manager, "-- Flow run stopped", message, request.flowId);
        throw FernhollowException(message);
    }
}

std::string VisualFlowSqlRunner::outcomeMessage(const SqlRunResult& result, const std::string& databasePath) {
    switch (classifyRunOutcome(result)) {
        case RunOutcome::stopped:
            return "Flow run stopped.";
        case RunOutcome::error: {
            std::string message = "SQL execution stopped";
            if (result.failedTaskName && !result.failedTaskName->empty())
                message += " at task \"" + *result.failedTaskName + "\"";
            message += " due to an error. Downstream tasks were not run.";
            // The failure stops the whole run, not only what it feeds: name the other tasks it left.
            if (!result.notRunIndependentTaskNames.empty()) {
                std::string names;
                for (const auto& name : result.notRunIndependentTaskNames) names += (names.empty() ? "" : ", ") + name;
                message += " Also not run, though independent of it: " + names + ".";
            }
            return message;
        }
        case RunOutcome::success:
            break;
    }
    std::string message = "SQL executed successfully! Database: " + databasePath;
    if (!result.conversionWarningTaskNames.empty()) {
        std::string names;
        for (const auto& name : result.conversionWarningTaskNames) names += (names.empty() ? "\"" : ", \"") + name + "\"";
        message += " Warning: some values did not convert in " + names + "; the task's tile names them.";
    }
    if (!result.writtenFiles.empty()) {
        std::string files;
        for (const auto& file : result.writtenFiles) files += (files.empty() ? "" : ", ") + file;
        message += " Written: " + files + ".";
    }
    for (const std::string& warning : result.newColumnWarnings) message += " Warning: " + warning;
    return message;
}

FlowRunReport VisualFlowSqlRunner::runSqlCode(DuckDbManager& manager, const FlowRunRequest& request) {
    FlowRunReport report;
    try {
        report.result = executeFlow(manager, request, &report.databasePath);
        report.outcome = classifyRunOutcome(report.result);
        report.message = outcomeMessage(report.result, report.databasePath);
    } catch (const std::exception& error) {
        report.outcome = RunOutcome::error;
        report.message = "Error running SQL code: " + failureText(error);
    }
    if (request.tasks) {
        for (const AnalyticsTask& task : *request.tasks) {
            report.conversionWarnings[task.id] = task.conversionWarning;
            report.runErrors[task.id] = task.runError;
            report.columnsReadPast[task.id] = task.columnsReadPast;
        }
    }
    return report;
}

}  // namespace fernhollow
