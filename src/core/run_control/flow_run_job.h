#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/app_settings.h"
#include "core/run_control/page_run_control.h"
#include "core/sql_executor/visual_flow_sql_runner.h"

namespace fernhollow {

class DuckDbManager;

// The page's flow as it stood when Run was pressed.
struct FlowRunSnapshot {
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;
    bool ownProjectMode = true;
    bool flowViewShowing = true;  // tasks are tracked one by one only in the flow view
    std::optional<std::string> projectDatabasePath;
    std::optional<std::string> flowFilePath;
    std::optional<std::string> flowId;
    std::optional<std::string> projectName;
    AppSettings settings;
};

// One flow run, made to run on the database thread while the page keeps its own tasks: it runs
// a copy and reports every status change by task id. Stop may be requested from any thread.
class FlowRunJob {
public:
    using StatusListener = std::function<void(const std::string& taskId, TaskStatus status)>;

    FlowRunJob(FlowRunSnapshot snapshot, PageRunRequest request);

    FlowRunReport run(DuckDbManager& manager, const StatusListener& onStatus, const TraceSink& trace = {});
    // Read by the runner before each task and statement; interrupting the running statement is
    // the caller's (the database worker's stop).
    void requestStop() { stopRequested_ = true; }
    bool stopRequested() const { return stopRequested_; }

private:
    FlowRunSnapshot snapshot_;
    PageRunRequest request_;
    std::atomic<bool> stopRequested_{false};
};

}  // namespace fernhollow
