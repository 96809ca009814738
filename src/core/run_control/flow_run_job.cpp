/*
 * Runs one flow on the job's own snapshot, so the page's tasks are not touched. The run copies
 * snapshot and request into a FlowRunRequest, lends the manager a stop test while the runner
 * works, then settles whether an error was really a stop. Status changes are written to the
 * snapshot's tasks and passed on by task id.
 */
#include "core/run_control/flow_run_job.h"

#include "core/duckdb/duckdb_manager.h"

namespace fernhollow {
namespace {

// The manager asks the run's stop test while the run lasts, and never after.
class RunStopTestScope {
public:
    RunStopTestScope(DuckDbManager& manager, std::function<bool()> test) : manager_(manager) {
        manager_.setRunStopTest(std::move(test));
    }
    // Clearing in the destructor removes the test even when the runner throws; the test captures
    // the job and must not outlive it in the manager.
    ~RunStopTestScope() { manager_.setRunStopTest({}); }
    RunStopTestScope(const RunStopTestScope&) = delete;
    RunStopTestScope& operator=(const RunStopTestScope&) = delete;

private:
    DuckDbManager& manager_;
};

}  // namespace

FlowRunJob::FlowRunJob(FlowRunSnapshot snapshot, PageRunRequest request)
    : snapshot_(std::move(snapshot)), request_(std::move(request)) {}

FlowRunReport FlowRunJob::run(DuckDbManager& manager, const StatusListener& onStatus, const TraceSink& trace) {
    // Only the manager's old request is dropped. The job's own stopRequested_ is kept, so a stop
    // asked for before the run begins still counts.
    manager.forgetEarlierStopRequest();
    FlowRunRequest flow;
    flow.tasks = &snapshot_.tasks;
    flow.connections = snapshot_.connections;
    flow.ownProjectMode = snapshot_.ownProjectMode;
    flow.projectDatabasePath = snapshot_.projectDatabasePath;
    flow.flowFilePath = snapshot_.flowFilePath;
    flow.flowId = snapshot_.flowId;
    if (snapshot_.projectName && !snapshot_.projectName->empty()) flow.projectName = *snapshot_.projectName;
    flow.settings = snapshot_.settings;
    flow.continueIncompleteOnly = request_.continueIncompleteOnly;
    flow.onlyTaskIds = request_.onlyTaskIds;
    flow.trackTasks = snapshot_.flowViewShowing;
    flow.shouldAbort = [this] { return stopRequested_.load(); };
    flow.setStatus = [&onStatus](AnalyticsTask& task, TaskStatus status) {
        task.status = status;
        if (onStatus) onStatus(task.id, status);
    };
    if (trace) flow.progress = trace;
    FlowRunReport report;
    {
        RunStopTestScope stopTest(manager, flow.shouldAbort);
        report = VisualFlowSqlRunner::runSqlCode(manager, flow);
    }
    // A stop that came between two statements, or too late to interrupt anything, still counts.
    if (stopRequested_ && report.outcome == RunOutcome::error && report.result.statementCancelled) {
        // Only a cancelled statement is recast as a stop; an ordinary SQL error remains an error
        // even if Stop was pressed.
        report.outcome = RunOutcome::stopped;
        report.message = "Flow run stopped.";
    }
    return report;
}

}  // namespace fernhollow
