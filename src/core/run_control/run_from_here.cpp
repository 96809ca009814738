/*
 * Decides whether a run may start at a given task, walks the connections below it and builds the
 * list of tasks to run. The plan goes through the start check first, then the walk, then a filter
 * for runnable tasks, and last the merge point check on what is left. The plan's run list points
 * into the caller's task vector, so that vector must outlive the plan and must not be resized
 * while it is in use.
 */
#include "core/run_control/run_from_here.h"

#include <algorithm>
#include <functional>

namespace fernhollow {
namespace {

const AnalyticsTask* findTask(const std::vector<AnalyticsTask>& tasks, const std::string& id) {
    for (const auto& task : tasks) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

bool isMergeTask(const AnalyticsTask& task) { return task.type == "Join Table" || task.type == "Append"; }

bool contains(const std::vector<const AnalyticsTask*>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const AnalyticsTask* t) { return t->id == id; });
}

// An input is ready when it is the start, was reached by the walk or has already completed. A
// connection whose source id matches no task makes the merge not ready.
bool mergeInputsReady(const std::vector<const AnalyticsTask*>& collected, const AnalyticsTask& merge,
                      const AnalyticsTask& start, const std::set<std::string>& visited,
                      const std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections) {
    for (const auto& connection : connections) {
        if (connection.targetTaskId != merge.id) continue;
        const AnalyticsTask* source = findTask(tasks, connection.sourceTaskId);
        if (!source) return false;
        if (source->id == start.id || visited.count(source->id)) continue;
        if (!contains(collected, source->id) && source->status != TaskStatus::completed) return false;
    }
    return true;
}

}  // namespace

bool RunFromHere::canRunFromHere(const PageRunControl& control, const AnalyticsTask& task,
                                 const std::vector<AnalyticsTask>& tasks,
                                 const std::vector<TaskConnection>& connections) {
    if (control.appMode != AppMode::Fernhollow || control.viewMode != UiViewMode::ViewFlow) return false;
    if (control.flags().flowRunning || task.isDisabled) return false;
    if (!TaskDisableState::compute(tasks, connections).isRunnable(task)) return false;
    // A task without incoming connections passes this loop untested, so a source task needs
    // nothing completed before it.
    for (const auto& connection : connections) {
        if (connection.targetTaskId != task.id) continue;
        const AnalyticsTask* source = findTask(tasks, connection.sourceTaskId);
        if (!source || source->status != TaskStatus::completed) return false;
    }
    return true;
}

std::vector<const AnalyticsTask*> RunFromHere::findDownstreamTasks(const AnalyticsTask& start,
                                                                   const std::vector<AnalyticsTask>& tasks,
                                                                   const std::vector<TaskConnection>& connections) {
    std::vector<const AnalyticsTask*> collected;
    std::set<std::string> visited;
    std::function<void(const AnalyticsTask&)> walk = [&](const AnalyticsTask& from) {
        // Each task is expanded once; without this a cycle such as A to B to A would recurse
        // without end.
        if (!visited.insert(from.id).second) return;
        for (const auto& connection : connections) {
            if (connection.sourceTaskId != from.id) continue;
            const AnalyticsTask* target = findTask(tasks, connection.targetTaskId);
            if (!target) continue;
            // A merge that is not ready is skipped without being marked visited, so a later path
            // can still add it. With S feeding A and B, and both feeding join J, J is refused
            // through A while B is unvisited and not completed, then accepted through B.
            if (isMergeTask(*target) && !mergeInputsReady(collected, *target, start, visited, tasks, connections))
                continue;
            if (!contains(collected, target->id)) collected.push_back(target);
            walk(*target);
        }
    };
    walk(start);
    return collected;
}

std::optional<RunFromHerePlan> RunFromHere::plan(const PageRunControl& control, const AnalyticsTask& task,
                                                 const std::vector<AnalyticsTask>& tasks,
                                                 const std::vector<TaskConnection>& connections) {
    if (!canRunFromHere(control, task, tasks, connections)) return std::nullopt;
    const auto state = TaskDisableState::compute(tasks, connections);
    RunFromHerePlan plan;
    plan.runList.push_back(&task);
    for (const auto* below : findDownstreamTasks(task, tasks, connections)) {
        // The walk does not look at the disable state, so tasks that cannot run are dropped here.
        if (state.isRunnable(*below)) plan.runList.push_back(below);
    }
    std::vector<const AnalyticsTask*> all;
    for (const auto& each : tasks) all.push_back(&each);
    // The outcome is stored, not acted on: a plan comes back even when the merge points refuse it,
    // so the caller must read validation before running.
    plan.validation = TaskTraversal::validateMergePoints(connections, plan.runList, all);
    for (const auto* each : plan.runList) plan.taskIds.insert(each->id);
    return plan;
}

}  // namespace fernhollow
