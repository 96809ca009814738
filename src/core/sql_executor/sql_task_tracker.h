#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/sql_executor/command_log_monitor.h"
#include "core/sql_executor/sql_run_result.h"

namespace fernhollow {

class DuckDbManager;

// One task's section of a generated flow script: its marker line and the lines up to the next.
struct TaskSection {
    int stepNumber = 0;
    std::string taskName;  // as the marker writes it
    std::string text;
};

struct ParsedFlowScript {
    std::vector<TaskSection> sections;  // in script order
    std::string headerComments;         // the lines before the first marker, trimmed
};

struct TrackedRunOptions {
    bool continueIncompleteOnly = false;
    std::optional<std::string> flowId{};
    // Run from here: only these tasks run.
    std::optional<std::set<std::string>> onlyTaskIds{};
    // Asked before every task and between statements.
    std::function<bool()> shouldAbort{};
    // Every status change goes through here (the page repaints); by default the task's field is set.
    std::function<void(AnalyticsTask&, TaskStatus)> setStatus{};
    // Called at the start of a full run; by default every listed task becomes notProcessed.
    std::function<void()> resetAllTaskStatuses{};
    // Called whenever monitoring stops because of a failure, a stop or the end of the run.
    std::function<void()> monitoringStopped{};
    // Import Data tasks whose imports the application ran before the script: their sections are
    // comments only by design.
    std::set<std::string> appSideImportedTaskIds{};
    // The flow's connectors: after a failure they tell what the failed task feeds.
    std::vector<TaskConnection> connections{};
    // A run someone may watch reads its finished log rows back once a second, which writes them
    // first; an unattended run leaves them in the journal until its end.
    bool pollCommandLog = true;
};

// Runs a generated flow script one task at a time, with each task's statements logged under the
// task's name, so each task's status shows what it did. Tasks are matched to their sections by
// the marker's step number (the task's position in the run's execution order) and name, so tasks
// that share a name, or whose name holds " -- ", each run their own section.
class SqlTaskTracker {
public:
    // `tasks`: the runnable tasks in execution order, the order the script was generated in.
    // Reduced in place to `onlyTaskIds` when that is given.
    static SqlRunResult executeSqlCodeWithTaskTracking(DuckDbManager& manager, std::vector<AnalyticsTask*>& tasks,
                                                       const std::string& script, const TrackedRunOptions& options);

    static ParsedFlowScript parseSqlCodeByTasks(const std::string& script);
    // (step number, task name) of a marker line, or none.
    static std::optional<std::pair<int, std::string>> parseStepMarker(const std::string& line);
    // One comment entry (source "Visual Flow", no step id) of the "--" lines of the text.
    static void logComments(const std::string& text, DuckDbManager& manager, const std::optional<std::string>& flowId);
};

}  // namespace fernhollow
