#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/analytics_task_model.h"
#include "core/models/app_settings.h"
#include "core/sql_executor/sql_run_result.h"

namespace fernhollow {

class DuckDbManager;

struct FlowRunRequest {
    std::vector<AnalyticsTask>* tasks = nullptr;  // every task of the flow, in canvas list order
    std::vector<TaskConnection> connections;
    // The application's own project mode (as opposed to ACL mode).
    bool ownProjectMode = true;
    std::optional<std::string> projectDatabasePath;
    std::optional<std::string> flowFilePath;
    std::optional<std::string> flowId;
    // Header inputs of the script.
    std::string projectName = "workflow";
    std::optional<std::string> flowName;  // by default the flow file's name
    AppSettings settings;  // the custom header is taken from it when useCustomHeader is on
    bool continueIncompleteOnly = false;
    std::optional<std::set<std::string>> onlyTaskIds;
    // Task by task through the tracker (live statuses); otherwise the script runs as one unit.
    bool trackTasks = true;
    // A tracked run reads its finished log rows back once a second (see TrackedRunOptions).
    bool pollCommandLog = true;
    // The window's runs log each print-report import as a command; the batch runner does not.
    bool logPrintReportImports = true;
    std::function<bool()> shouldAbort;
    std::function<void(AnalyticsTask&, TaskStatus)> setStatus;
    std::function<void(const std::string& line)> progress;  // trace lines of the imports
};

struct FlowRunReport {
    RunOutcome outcome = RunOutcome::success;
    std::string message;  // the message bar's text
    SqlRunResult result;
    std::string databasePath;
    // Task id -> what its import could not convert (empty: nothing), for every task of the flow.
    std::map<std::string, std::string> conversionWarnings;
    // Task id -> the message that stopped the run at it (empty: it did not fail), for every task.
    std::map<std::string, std::string> runErrors;
    // Task id -> the columns of its file its import read past (AnalyticsTask::columnsReadPast), for every task.
    std::map<std::string, std::vector<std::string>> columnsReadPast;
};

// Runs a flow as DuckDB SQL from start to end: keeps the runnable tasks, generates one script
// for them, opens the run database, runs the app-side imports and then the script.
class VisualFlowSqlRunner {
public:
    // Every failure is reported in the result; nothing is thrown.
    static FlowRunReport runSqlCode(DuckDbManager& manager, const FlowRunRequest& request);

    // The same run, with failures thrown (the batch runner reports them itself). The messages of
    // the runner's own refusals: "No tasks to generate SQL code from", "No runnable tasks — all
    // tasks are disabled or blocked".
    static SqlRunResult executeFlow(DuckDbManager& manager, const FlowRunRequest& request, std::string* databasePath = nullptr);

    // The database a run writes to: the project; else "<flow file stem>.duckdb" beside the flow
    // file; else a scratch database in the user's own application folder.
    static std::string runDatabasePath(bool ownProjectMode, const std::optional<std::string>& projectDatabasePath,
                                       const std::optional<std::string>& flowFilePath);

    // One generator task per runnable task; links into inactive tasks are dropped.
    static std::vector<AnalyticsTaskModel> buildModelTasks(const std::vector<AnalyticsTask*>& runnable,
                                                           const std::vector<TaskConnection>& connections);

    // The Import Data wizard imports of the tasks (in execution order) through the registered
    // importers; returns the ids of the tasks imported. The first failure is thrown.
    static std::set<std::string> runAppSideImports(DuckDbManager& manager, const std::vector<AnalyticsTask*>& order,
                                                   const FlowRunRequest& request);
    // The table an app-side import of the task writes; none when the task is no such import or its
    // saved settings cannot be read.
    static std::optional<std::string> appSideImportTable(const AnalyticsTask& task);

    // The SQL a run of the flow would now give each runnable task (by task id), its leading comments
    // left out; the request's tasks are read only.
    static std::map<std::string, std::string> taskSqlById(const FlowRunRequest& request);

    // "Flow run stopped.", "SQL execution stopped at task ..." or "SQL executed successfully! ...".
    static std::string outcomeMessage(const SqlRunResult& result, const std::string& databasePath);
};

}  // namespace fernhollow
