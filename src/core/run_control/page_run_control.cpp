/*
 * Guards the start, stop and end of flow and script runs through shared flags, and sets task
 * statuses around them. A begin method refuses or sets its flags and, for flows, returns the
 * request to run; the matching end method must follow, or the flags stay set. While selectiveRun
 * is on, the two reset methods leave statuses alone, so finished work survives a partial run. The
 * toolbar state is derived from the same flags, and the execution order keeps only the tasks that
 * TaskDisableState calls runnable.
 */
#include "core/run_control/page_run_control.h"

#include <iostream>

#include "core/sql_executor/execution_order.h"
#include "core/sql_executor/task_disable_state.h"

namespace fernhollow {

// An empty sink sends the line to standard error, so callers may leave the trace out.
void traceLine(const TraceSink& trace, const std::string& line) {
    if (trace) trace(line);
    else std::cerr << line << '\n';
}

namespace {


// A given setter replaces the direct write, so it must store the status in the task itself if
// later code is to see it.
void setTo(AnalyticsTask& task, TaskStatus status, const TaskStatusSetter& setStatus) {
    if (setStatus) setStatus(task, status);
    else task.status = status;
}

std::string joinNames(const std::vector<AnalyticsTask*>& tasks) {
    std::string names;
    for (const auto* task : tasks) names += (names.empty() ? "" : " -> ") + task->name;
    return names;
}

// Any status other than completed counts as incomplete, failed included. Disabled or blocked tasks
// do not count, so a flow whose only unfinished tasks cannot run has nothing to continue.
bool hasIncomplete(const std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections,
                   bool skipFileExports) {
    if (tasks.empty()) return false;
    const auto state = TaskDisableState::compute(tasks, connections);
    for (const auto& task : tasks) {
        if (skipFileExports && PageRunControl::isFileExportTaskType(task.type)) continue;
        if (state.isRunnable(task) && task.status != TaskStatus::completed) return true;
    }
    return false;
}

}  // namespace

std::string PageRunControl::busyMessage(const std::string& actionText) {
    return "A flow or SQL script is still running. Stop it before " + actionText + ".";
}

std::optional<std::string> PageRunControl::blockIfEngineBusy(const std::string& actionText) const {
    if (!isEngineBusy()) return std::nullopt;
    return busyMessage(actionText);
}

// Outside ViewFlow no flag is tested or set and a default request is returned. In ViewFlow a
// second start is refused while a flow runs, and a stop left from an earlier run is cleared.
std::optional<PageRunRequest> PageRunControl::beginRun() {
    if (viewMode == UiViewMode::ViewFlow) {
        if (flags_.flowRunning) return std::nullopt;
        flags_.flowRunning = true;
        flags_.stopRequested = false;
    }
    return PageRunRequest{};
}

// Mirrors beginRun, which sets no flags outside ViewFlow. The view mode must therefore be the same
// at both calls for the flags to be cleared.
void PageRunControl::endRun() {
    if (viewMode != UiViewMode::ViewFlow) return;
    flags_.flowRunning = false;
    flags_.stopRequested = false;
}

std::optional<PageRunRequest> PageRunControl::beginContinue(const std::vector<AnalyticsTask>& tasks,
                                                            const std::vector<TaskConnection>& connections,
                                                            bool skipFileExports) {
    if (appMode != AppMode::Fernhollow || viewMode != UiViewMode::ViewFlow || flags_.flowRunning) return std::nullopt;
    // The automatic form ignores file exports here as well as in the id list below, so it does not
    // start a run when exports are all that is left.
    const bool work = skipFileExports ? hasIncompleteRunnableTasksForAutoContinue(tasks, connections)
                                      : hasIncompleteRunnableTasks(tasks, connections);
    if (!work) return std::nullopt;
    flags_.flowRunning = true;
    // Keeps the reset methods from wiping the completed statuses that tell finished tasks from
    // unfinished ones.
    flags_.selectiveRun = true;
    flags_.stopRequested = false;
    PageRunRequest request;
    request.continueIncompleteOnly = true;
    if (skipFileExports) {
        std::set<std::string> ids;
        // Ids are picked by type alone, finished and disabled tasks included;
        // continueIncompleteOnly separately asks for the unfinished ones.
        for (const auto& task : tasks) {
            if (!isFileExportTaskType(task.type)) ids.insert(task.id);
        }
        request.onlyTaskIds = std::move(ids);
    }
    return request;
}

std::optional<PageRunRequest> PageRunControl::beginRunFromHere(std::vector<AnalyticsTask>& tasks,
                                                               const std::set<std::string>& chosenIds,
                                                               const TaskStatusSetter& setStatus) {
    if (flags_.flowRunning || chosenIds.empty()) return std::nullopt;
    flags_.flowRunning = true;
    flags_.selectiveRun = true;
    flags_.stopRequested = false;
    // The chosen tasks are reset directly because the reset methods do nothing once selectiveRun
    // is set. Tasks outside the choice keep their status.
    for (auto& task : tasks) {
        if (chosenIds.count(task.id)) setTo(task, TaskStatus::notProcessed, setStatus);
    }
    PageRunRequest request;
    request.onlyTaskIds = chosenIds;
    return request;
}

// Ends runs started by beginContinue or beginRunFromHere. Unlike endRun it ignores the view mode
// and clears selectiveRun; if that stayed set, later status resets would be skipped.
void PageRunControl::endSelectiveRun() {
    flags_.flowRunning = false;
    flags_.stopRequested = false;
    flags_.selectiveRun = false;
}

// A refusal changes no flags, so the caller should call endScriptRun only after a true answer;
// otherwise it would clear the flag of a script that is still running.
bool PageRunControl::beginScriptRun() {
    if (isRunning()) return false;
    flags_.scriptRunning = true;
    flags_.stopRequested = false;
    return true;
}

void PageRunControl::endScriptRun() {
    flags_.scriptRunning = false;
    flags_.stopRequested = false;
}

// Records the request but interrupts nothing itself. The running flags stay set until an end
// method clears them, and a repeated call in that time returns true again.
bool PageRunControl::requestStop(std::vector<AnalyticsTask>& tasks, const TaskStatusSetter& setStatus) {
    if (!isRunning()) return false;
    flags_.stopRequested = true;
    if (appMode == AppMode::Fernhollow) {
        for (auto& task : tasks) {
            // Only tasks in progress go back to notProcessed; completed ones keep their status, so
            // a later Continue can pick up from there.
            if (task.status == TaskStatus::inProgress) setTo(task, TaskStatus::notProcessed, setStatus);
        }
    }
    return true;
}

ExecutionToolbarState PageRunControl::toolbarState(const std::vector<AnalyticsTask>& tasks,
                                                   const std::vector<TaskConnection>& connections) const {
    ExecutionToolbarState state;
    const bool running = isRunning();
    const bool ownMode = appMode == AppMode::Fernhollow;
    state.canRun = !running;
    state.showContinue = ownMode && viewMode == UiViewMode::ViewFlow;
    // The task scan comes last, so it is skipped while something runs or when Continue is not
    // shown.
    state.canContinue = state.showContinue && !running && hasIncompleteRunnableTasks(tasks, connections);
    state.showStop = ownMode;
    // During a run, isStopping and canStop are opposites where Stop is shown: after the first
    // request the button stays off until the run ends.
    state.isStopping = running && flags_.stopRequested;
    state.canStop = state.showStop && running && !flags_.stopRequested;
    return state;
}

bool PageRunControl::isFileExportTaskType(const std::string& type) {
    // The comparison is exact, including case, so a new export type must be added here to be left
    // out of automatic continues.
    return type == "Export to Excel" || type == "Export to Delimited" || type == "Export to PNG";
}

bool PageRunControl::hasIncompleteRunnableTasks(const std::vector<AnalyticsTask>& tasks,
                                                const std::vector<TaskConnection>& connections) {
    return hasIncomplete(tasks, connections, false);
}

bool PageRunControl::hasIncompleteRunnableTasksForAutoContinue(const std::vector<AnalyticsTask>& tasks,
                                                               const std::vector<TaskConnection>& connections) {
    return hasIncomplete(tasks, connections, true);
}

std::vector<AnalyticsTask*> PageRunControl::determineExecutionOrder(std::vector<AnalyticsTask>& tasks,
                                                                    const std::vector<TaskConnection>& connections,
                                                                    const TraceSink& trace) {
    // The qualifier is needed: inside this member an unqualified call would find the member
    // itself, not the free function that sorts the tasks.
    const auto order = fernhollow::determineExecutionOrder(tasks, connections);
    const auto state = TaskDisableState::compute(tasks, connections);
    std::vector<AnalyticsTask*> runnable;
    for (auto* task : order) {
        if (state.isRunnable(*task)) runnable.push_back(task);
    }
    // Cannot go below zero, as runnable is filtered from order. With five ordered tasks and two
    // blocked, the trace reports 2 skipped and names three; an empty order traces nothing.
    const auto skipped = order.size() - runnable.size();
    if (skipped == 0 && !runnable.empty()) {
        traceLine(trace, "Execution order: " + joinNames(runnable));
    } else if (skipped > 0) {
        traceLine(trace, "Execution order: skipping " + std::to_string(skipped) +
                        " disabled/blocked task(s); running: " + joinNames(runnable));
    }
    return runnable;
}

void PageRunControl::markPreviousTasksAsCompleted(const std::vector<AnalyticsTask*>& order, int count,
                                                  const TaskStatusSetter& setStatus, const TraceSink& trace) {
    // A count of 3 covers positions 0 to 2. A count beyond the order stops at its end, and zero or
    // less marks nothing.
    for (int i = 0; i < count && i < static_cast<int>(order.size()); ++i) {
        AnalyticsTask& task = *order[static_cast<std::size_t>(i)];
        // A failed task keeps its failure instead of being shown as completed.
        if (task.status == TaskStatus::completed || task.status == TaskStatus::failed) continue;
        setTo(task, TaskStatus::completed, setStatus);
        traceLine(trace, "Task " + task.name + " (" + task.type + ") marked as completed - comes before current task");
    }
}

void PageRunControl::resetAllTaskStatuses(std::vector<AnalyticsTask>& tasks, const TaskStatusSetter& setStatus,
                                          const TraceSink& trace) const {
    // A partial run relies on the statuses of tasks outside it, so the reset is refused while one
    // is active.
    if (flags_.selectiveRun) {
        traceLine(trace, "Skipping reset all task statuses during selective run");
        return;
    }
    for (auto& task : tasks) setTo(task, TaskStatus::notProcessed, setStatus);
    traceLine(trace, "All tasks reset to notProcessed status");
}

void PageRunControl::resetTaskAndDownstreamStatuses(AnalyticsTask& task, std::vector<AnalyticsTask>& tasks,
                                                    const std::vector<TaskConnection>& connections,
                                                    const TaskStatusSetter& setStatus, const TraceSink& trace) const {
    if (flags_.selectiveRun) {
        traceLine(trace, "Skipping status reset during selective run for task: " + task.name);
        return;
    }
    traceLine(trace, "Resetting status for changed task: " + task.name);
    setTo(task, TaskStatus::notProcessed, setStatus);
    std::vector<const AnalyticsTask*> all;
    for (const auto& each : tasks) all.push_back(&each);
    const auto below = TaskTraversal::findDownstreamTasks(connections, all, task);
    // The traversal hands back const pointers taken from the list above, so each is matched by
    // address to its modifiable task in the vector.
    for (const auto* found : below) {
        for (auto& each : tasks) {
            if (&each != found) continue;
            setTo(each, TaskStatus::notProcessed, setStatus);
            traceLine(trace, "Reset downstream task " + each.name + " to notProcessed");
        }
    }
    // The added one is the changed task itself: three downstream tasks are reported as 4.
    traceLine(trace, "Reset " + std::to_string(below.size() + 1) + " tasks to notProcessed (including changed task)");
}

// Works even during a selective run, unlike the reset methods, and turns that flag off so that
// later resets take effect again.
void PageRunControl::clearTaskStatus(std::vector<AnalyticsTask>& tasks, const TaskStatusSetter& setStatus,
                                     const TraceSink& trace) {
    traceLine(trace, "Clearing task status for all tasks...");
    for (auto& task : tasks) setTo(task, TaskStatus::notProcessed, setStatus);
    flags_.selectiveRun = false;
    traceLine(trace, "All task statuses cleared - all tasks set to NotProcessed");
}

}  // namespace fernhollow
