#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/app_mode.h"

namespace fernhollow {

// Every task status change goes through one setter, so the canvas repaints.
using TaskStatusSetter = std::function<void(AnalyticsTask&, TaskStatus)>;
using TraceSink = std::function<void(const std::string&)>;
// One trace line: to the sink, or to standard error without one.
void traceLine(const TraceSink& trace, const std::string& line);

struct RunFlags {
    bool flowRunning = false;
    bool scriptRunning = false;
    bool stopRequested = false;
    bool selectiveRun = false;
};

// What the toolbar's Run, Continue and Stop pills show.
struct ExecutionToolbarState {
    bool canRun = false;
    bool showContinue = false;
    bool canContinue = false;
    bool showStop = false;
    bool canStop = false;
    bool isStopping = false;
    std::string stopLabel() const { return isStopping ? "Stopping..." : "Stop"; }
};

// What a run started from the page hands to the flow runner.
struct PageRunRequest {
    bool continueIncompleteOnly = false;
    std::optional<std::set<std::string>> onlyTaskIds;
};

// The main page's run state: the run flags, when a run may start, the busy guard, and the task
// statuses before and after a run. Holds no tasks: the page passes its current lists in.
class PageRunControl {
public:
    AppMode appMode = AppMode::Fernhollow;
    UiViewMode viewMode = UiViewMode::ViewFlow;

    const RunFlags& flags() const { return flags_; }
    bool isRunning() const { return flags_.flowRunning || flags_.scriptRunning; }
    bool isEngineBusy() const { return appMode == AppMode::Fernhollow && isRunning(); }
    // The busy guard: the message to show when the action must wait, none when it may go on.
    std::optional<std::string> blockIfEngineBusy(const std::string& actionText) const;
    static std::string busyMessage(const std::string& actionText);

    // Run from the toolbar. None when a run is in progress in the flow view (a second Run does
    // nothing); outside the flow view the flags are neither tested nor set.
    std::optional<PageRunRequest> beginRun();
    void endRun();

    // Continue: none when it may not start or there is nothing to do.
    std::optional<PageRunRequest> beginContinue(const std::vector<AnalyticsTask>& tasks,
                                                const std::vector<TaskConnection>& connections,
                                                bool skipFileExports);
    // Run from here (after RunFromHere chose the tasks): the chosen tasks go back to notProcessed.
    std::optional<PageRunRequest> beginRunFromHere(std::vector<AnalyticsTask>& tasks,
                                                   const std::set<std::string>& chosenIds,
                                                   const TaskStatusSetter& setStatus);
    void endSelectiveRun();

    // A SQL script run: refused while a flow or a script runs.
    bool beginScriptRun();
    void endScriptRun();

    // Stop: marks the request and puts every task in progress back to notProcessed (completed
    // tasks stay). Interrupting the statement is the caller's job. False when nothing runs.
    bool requestStop(std::vector<AnalyticsTask>& tasks, const TaskStatusSetter& setStatus);

    ExecutionToolbarState toolbarState(const std::vector<AnalyticsTask>& tasks,
                                       const std::vector<TaskConnection>& connections) const;

    static bool hasIncompleteRunnableTasks(const std::vector<AnalyticsTask>& tasks,
                                           const std::vector<TaskConnection>& connections);
    static bool hasIncompleteRunnableTasksForAutoContinue(const std::vector<AnalyticsTask>& tasks,
                                                          const std::vector<TaskConnection>& connections);
    static bool isFileExportTaskType(const std::string& type);

    // The runnable tasks in execution order, with the order's log line.
    static std::vector<AnalyticsTask*> determineExecutionOrder(std::vector<AnalyticsTask>& tasks,
                                                               const std::vector<TaskConnection>& connections,
                                                               const TraceSink& trace = {});
    static void markPreviousTasksAsCompleted(const std::vector<AnalyticsTask*>& order, int count,
                                             const TaskStatusSetter& setStatus, const TraceSink& trace = {});
    void resetAllTaskStatuses(std::vector<AnalyticsTask>& tasks, const TaskStatusSetter& setStatus,
                              const TraceSink& trace = {}) const;
    // After an editor saved the task: it and everything below it become notProcessed.
    void resetTaskAndDownstreamStatuses(AnalyticsTask& task, std::vector<AnalyticsTask>& tasks,
                                        const std::vector<TaskConnection>& connections,
                                        const TaskStatusSetter& setStatus, const TraceSink& trace = {}) const;
    // Edit menu "Clear Task Status": every task notProcessed, the selective flag cleared.
    void clearTaskStatus(std::vector<AnalyticsTask>& tasks, const TaskStatusSetter& setStatus,
                         const TraceSink& trace = {});

private:
    RunFlags flags_;
};

}  // namespace fernhollow
