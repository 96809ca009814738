/*
 * Decides which tasks of a flow can run, from their disabled flags and the connectors. compute
 * gathers the disabled tasks, blocks what the traversal reaches from them, then repeats a pass
 * over merge tasks with an inactive input until a pass changes nothing. The runnable filters build
 * a fresh state on each call and keep the tasks it leaves active. validateMergePoints stands
 * apart: it judges by the list to run and the task statuses and reads no disable state.
 */
#include "core/sql_executor/task_disable_state.h"

#include <algorithm>
#include <functional>

namespace fernhollow {

namespace {

// Kinds that need every input: they cannot run from a partial set of inputs.
constexpr const char* kMergeTaskTypes[] = {"Join Table", "Append"};

bool isMergeTask(const AnalyticsTask& task) {
    return std::any_of(std::begin(kMergeTaskTypes), std::end(kMergeTaskTypes),
                       [&](const char* type) { return task.type == type; });
}

// A linear search that gives the first match when ids repeat, and null for an unknown id, so
// callers must test the result.
const AnalyticsTask* findById(const std::vector<const AnalyticsTask*>& tasks, const std::string& id) {
    for (const auto* task : tasks) {
        if (task->id == id) return task;
    }
    return nullptr;
}

std::vector<const AnalyticsTask*> constPointers(const std::vector<AnalyticsTask>& tasks) {
    std::vector<const AnalyticsTask*> pointers;
    pointers.reserve(tasks.size());
    for (const auto& task : tasks) pointers.push_back(&task);
    return pointers;
}

}  // namespace

TaskDisableState TaskDisableState::compute(const std::vector<AnalyticsTask>& tasks,
                                           const std::vector<TaskConnection>& connections) {
    // The temporary pointer list may end with this call, because the state keeps copies of ids and
    // reasons, not pointers.
    return compute(constPointers(tasks), connections);
}

TaskDisableState TaskDisableState::compute(const std::vector<const AnalyticsTask*>& tasks,
                                           const std::vector<TaskConnection>& connections) {
    TaskDisableState state;
    std::vector<const AnalyticsTask*> disabled;
    // Every disabled task is gathered before any blocking starts, so one that lies downstream of
    // another is already known as disabled and is not marked blocked too.
    for (const auto* task : tasks) {
        if (task->isDisabled) {
            state.userDisabledIds_.insert(task->id);
            disabled.push_back(task);
        }
    }
    auto block = [&](const std::string& id, const std::string& reason) {
        // The first reason stays: with A and B both disabled and both feeding C, the reason on C
        // names whichever comes first in the task list.
        if (state.userDisabledIds_.count(id) || state.blockedIds_.count(id)) return false;
        state.blockedIds_.insert(id);
        state.blockedReasons_.emplace(id, reason);
        return true;
    };
    auto blockDownstream = [&](const AnalyticsTask& from, const std::string& reason) {
        bool changed = false;
        for (const auto* below : TaskTraversal::findDownstreamTasks(connections, tasks, from)) {
            // block must come before the ||, or short-circuiting would skip the remaining tasks
            // once one was blocked.
            changed = block(below->id, reason) || changed;
        }
        return changed;
    };
    for (const auto* task : disabled) blockDownstream(*task, "Blocked because \"" + task->name + "\" is disabled");

    bool changed = true;
    // This ends because a pass repeats only after blocking a merge task that was active, and no id
    // is taken out of the sets again.
    while (changed) {
        changed = false;
        for (const auto* task : tasks) {
            if (state.isInactive(task->id) || !isMergeTask(*task)) continue;
            bool anyInactiveInput = false;
            for (const auto& connection : connections) {
                if (connection.targetTaskId == task->id && state.isInactive(connection.sourceTaskId))
                    anyInactiveInput = true;
            }
            if (!anyInactiveInput) continue;
            block(task->id, "Blocked: not all inputs are active (Join/Append requires every input enabled)");
            blockDownstream(*task, "Blocked because \"" + task->name + "\" cannot run");
            changed = true;
        }
    }
    return state;
}

std::vector<AnalyticsTask*> TaskDisableState::filterRunnable(std::vector<AnalyticsTask>& tasks,
                                                             const std::vector<TaskConnection>& connections) {
    const auto state = compute(tasks, connections);
    std::vector<AnalyticsTask*> runnable;
    // Walks the caller's own vector, so the returned pointers go stale if it is resized.
    for (auto& task : tasks) {
        if (state.isRunnable(task)) runnable.push_back(&task);
    }
    return runnable;
}

std::set<std::string> TaskDisableState::runnableTaskIds(const std::vector<AnalyticsTask>& tasks,
                                                        const std::vector<TaskConnection>& connections) {
    const auto state = compute(tasks, connections);
    std::set<std::string> ids;
    for (const auto& task : tasks) {
        if (state.isRunnable(task)) ids.insert(task.id);
    }
    return ids;
}

bool TaskDisableState::isInactive(const std::string& taskId) const {
    return userDisabledIds_.count(taskId) > 0 || blockedIds_.count(taskId) > 0;
}

bool TaskDisableState::isUserDisabled(const std::string& taskId) const { return userDisabledIds_.count(taskId) > 0; }

bool TaskDisableState::isBlocked(const std::string& taskId) const {
    return blockedIds_.count(taskId) > 0 && !userDisabledIds_.count(taskId);
}

std::optional<std::string> TaskDisableState::tooltipFor(const std::string& taskId) const {
    // The disabled text is checked first; a task that is neither disabled nor blocked gives no
    // value.
    if (isUserDisabled(taskId)) return "This task is disabled and will not run";
    auto reason = blockedReasons_.find(taskId);
    if (reason == blockedReasons_.end()) return std::nullopt;
    return reason->second;
}

std::vector<const AnalyticsTask*> TaskTraversal::findDownstreamTasks(const std::vector<TaskConnection>& connections,
                                                                     const std::vector<const AnalyticsTask*>& tasks,
                                                                     const AnalyticsTask& task) {
    std::vector<const AnalyticsTask*> result;
    std::set<std::string> visited;
    std::function<void(const std::string&)> visit = [&](const std::string& id) {
        // Each id is expanded once, which ends the recursion on a cycle. With A to B and B to A,
        // starting at A gives B and then A itself.
        if (!visited.insert(id).second) return;
        for (const auto& connection : connections) {
            if (connection.sourceTaskId != id) continue;
            const auto* target = findById(tasks, connection.targetTaskId);
            if (!target) continue;  // a connector to a task that is not on the canvas leads nowhere
            const bool listed = std::any_of(result.begin(), result.end(),
                                            [&](const AnalyticsTask* t) { return t->id == target->id; });
            // Added before the walk goes deeper, so the order is depth first: connectors A to B, A
            // to C, B to D and C to D give B, D, C.
            if (!listed) result.push_back(target);
            visit(target->id);
        }
    };
    visit(task.id);
    return result;
}

MergePointValidationResult TaskTraversal::validateMergePoints(const std::vector<TaskConnection>& connections,
                                                              const std::vector<const AnalyticsTask*>& tasksToRun,
                                                              const std::vector<const AnalyticsTask*>& allTasks) {
    std::vector<std::string> incomplete;
    for (const auto* task : tasksToRun) {
        if (!isMergeTask(*task)) continue;
        for (const auto& connection : connections) {
            if (connection.targetTaskId != task->id) continue;
            // Looked up among all tasks, since an input outside the run may still count through
            // its completed status; a source found nowhere is passed over.
            const auto* source = findById(allTasks, connection.sourceTaskId);
            if (!source) continue;
            const bool runs = findById(tasksToRun, source->id) != nullptr;
            // An input that feeds two merge tasks is named twice.
            if (!runs && source->status != TaskStatus::completed) incomplete.push_back(source->name);
        }
    }
    if (incomplete.empty()) return {true, "All merge points have complete inputs"};
    std::string names;
    for (std::size_t i = 0; i < incomplete.size(); ++i) names += (i ? ", " : "") + incomplete[i];
    return {false, "Cannot run from here: The following input tasks for merge points are not complete: " + names};
}

}  // namespace fernhollow
