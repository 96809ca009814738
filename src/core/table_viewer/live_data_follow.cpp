/*
 * Decides which task the live data pane previews as the user adds, saves, deletes and runs tasks.
 * Each step works on a copy of the settings and returns it with flags for the caller, which does
 * the storing and running. Between calls the object remembers the follow id and, during a
 * deletion, whether the preview was hit and what could replace it. A step that asks for a run is
 * completed by its matching after-step, which moves the preview to the followed task. A deletion
 * needs tasksDeleting before the tasks leave the flow and afterTasksDeleted once they are gone.
 */
#include "core/table_viewer/live_data_follow.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

constexpr const char* kOpenTable = "Open Table";

bool hasTable(const AnalyticsTask& task) {
    return !config_text::trim(task.inputData).empty() || !config_text::trim(task.outputTableName).empty();
}

// The tasks below `id` along the connectors.
bool isDownstreamOf(const LiveDataFlow& flow, const std::string& from, const std::string& target) {
    // Seeding the set with the start ends the walk on circular connectors. It also means the start
    // is never reported as below itself, so the caller compares the two ids first.
    std::set<std::string> seen{from};
    std::vector<std::string> queue{from};
    while (!queue.empty()) {
        const std::string at = queue.back();
        queue.pop_back();
        for (const auto& connection : flow.connections) {
            // The source check must come before the insert, otherwise targets of unrelated
            // connectors would be marked as seen and skipped later.
            if (connection.sourceTaskId != at || !seen.insert(connection.targetTaskId).second) continue;
            if (connection.targetTaskId == target) return true;
            queue.push_back(connection.targetTaskId);
        }
    }
    return false;
}

}  // namespace

// The pointer refers into the flow's own task list, so it must not be kept across a change to that
// list.
const AnalyticsTask* LiveDataFlow::task(const std::string& id) const {
    const auto found = std::find_if(tasks.begin(), tasks.end(), [&](const AnalyticsTask& t) { return t.id == id; });
    return found == tasks.end() ? nullptr : &*found;
}

bool LiveDataFlow::isLeaf(const std::string& id) const {
    return std::none_of(connections.begin(), connections.end(),
                        [&](const TaskConnection& c) { return c.sourceTaskId == id; });
}

const AnalyticsTask* LiveDataFlow::lastCandidate() const {
    for (auto t = tasks.rbegin(); t != tasks.rend(); ++t) {
        if (!LiveDataFollow::isFileExportTaskType(t->type)) return &*t;
    }
    return nullptr;
}

bool LiveDataFollow::isFileExportTaskType(const std::string& type) {
    return type == "Export to Excel" || type == "Export to Delimited" || type == "Export to PNG";
}

// The latest added task takes over the follow id, except that a file export leaves another task's
// follow id as it is.
void LiveDataFollow::taskAdded(const LiveDataViewSettings& settings, const LiveDataFlow& flow, const std::string& id) {
    if (!following(settings, flow)) return;
    const AnalyticsTask* task = flow.task(id);
    if (task && isFileExportTaskType(task->type)) {
        clearIf(id);
        return;
    }
    followTaskId_ = id;
}

void LiveDataFollow::tasksDeleted(const std::vector<std::string>& ids) {
    if (followTaskId_ && std::find(ids.begin(), ids.end(), *followTaskId_) != ids.end()) followTaskId_.reset();
}

// With A feeding B feeding C, and B and C deleted while C is previewed, the walk queues B, passes
// through it because it is deleted, and returns A.
std::optional<std::string> LiveDataFollow::upstreamFallbackForDeletedPreview(const LiveDataFlow& flow,
                                                                             const std::string& previewId,
                                                                             const std::vector<std::string>& ids) {
    const AnalyticsTask* start = flow.task(previewId);
    if (!start) return std::nullopt;
    const auto deleted = [&ids](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    std::set<std::string> visited{previewId};
    std::vector<std::string> queue;
    // Inputs come from both the task's own list and the connectors; the shared visited set queues
    // a task named in both only once and stops loops.
    const auto enqueueInputs = [&](const AnalyticsTask& task) {
        for (const auto& id : task.inputConnections)
            if (visited.insert(id).second) queue.push_back(id);
        for (const auto& connection : flow.connections)
            if (connection.targetTaskId == task.id && visited.insert(connection.sourceTaskId).second)
                queue.push_back(connection.sourceTaskId);
    };
    enqueueInputs(*start);
    // Walks by index because enqueueInputs appends to the queue during the loop, which could
    // invalidate iterators. Reading from the front keeps nearer tasks ahead of farther ones.
    for (std::size_t at = 0; at < queue.size(); ++at) {
        const AnalyticsTask* task = flow.task(queue[at]);
        if (!task) continue;
        // Only deleted tasks are passed through. A surviving file export is neither returned nor
        // searched above.
        if (deleted(task->id)) {
            enqueueInputs(*task);
        } else if (!isFileExportTaskType(task->type)) {
            return task->id;
        }
    }
    return std::nullopt;
}

void LiveDataFollow::tasksDeleting(const LiveDataViewSettings& settings, const LiveDataFlow& flow,
                                   const std::vector<std::string>& ids) {
    const auto& preview = settings.selectedTaskId;
    // Both fields are overwritten on every call, so nothing from an earlier deletion carries over
    // when the preview is not among these ids.
    previewDeleted_ = preview && std::find(ids.begin(), ids.end(), *preview) != ids.end();
    previewFallback_ = previewDeleted_ ? upstreamFallbackForDeletedPreview(flow, *preview, ids) : std::nullopt;
}

LiveDataFollow::Step LiveDataFollow::afterTasksDeleted(LiveDataViewSettings settings, const LiveDataFlow& flow,
                                                       const std::vector<std::string>& ids,
                                                       const std::vector<std::string>& affectedDownstream,
                                                       bool flowView) {
    tasksDeleted(ids);
    Step step{settings};
    // Reading the flag also clears it, so one tasksDeleting call replaces the preview at most
    // once.
    if (std::exchange(previewDeleted_, false)) {
        std::optional<std::string> chosen;
        for (const auto& id : affectedDownstream) {
            const AnalyticsTask* task = flow.task(id);
            if (!task || isFileExportTaskType(task->type)) continue;
            chosen = id;
            break;
        }
        if (!chosen) chosen = previewFallback_;
        // The fallback was found before the deletion, so it is looked up again in the flow as it
        // is now.
        if (!flowView || (chosen && !flow.task(*chosen))) chosen.reset();
        step.settings.selectedTaskId = chosen;
    }
    previewFallback_.reset();
    step.continueAfter = flowView && following(step.settings, flow) && !affectedDownstream.empty();
    return step;
}

// Switching off makes the followed task the preview, unless it is gone or a file export, and then
// forgets it. Switching on keeps an existing follow id and otherwise takes the last candidate.
LiveDataFollow::Step LiveDataFollow::setLiveUpdate(LiveDataViewSettings settings, bool on, const LiveDataFlow& flow) {
    settings.liveUpdate = on;
    if (!on) {
        if (followTaskId_) {
            const AnalyticsTask* followed = flow.task(*followTaskId_);
            if (followed && !isFileExportTaskType(followed->type)) settings.selectedTaskId = followed->id;
        }
        followTaskId_.reset();
    } else if (!flow.tasks.empty() && !followTaskId_) {
        if (const AnalyticsTask* last = flow.lastCandidate()) followTaskId_ = last->id;
    }
    return {settings, true, on && settings.enabled && flow.mode == AppMode::Fernhollow, false};
}

LiveDataFollow::Step LiveDataFollow::afterLiveUpdateContinue(LiveDataViewSettings settings, const LiveDataFlow& flow) {
    if (!following(settings, flow)) return {settings};
    const AnalyticsTask* target = followTaskId_ ? flow.task(*followTaskId_) : nullptr;
    // The last candidate stands in only when nothing is followed. A follow id whose task has left
    // the flow gives no target, and the preview stays as it is.
    if (!followTaskId_) target = flow.lastCandidate();
    if (!target || target->status != TaskStatus::completed || isFileExportTaskType(target->type)) return {settings};
    settings.selectedTaskId = target->id;
    clearIf(target->id);
    return {settings, true};
}

LiveDataFollow::Step LiveDataFollow::taskSaved(LiveDataViewSettings settings, const LiveDataFlow& flow,
                                               const std::string& id) {
    Step step{settings};
    const AnalyticsTask* task = flow.task(id);
    if (!task) return step;
    const bool isExport = isFileExportTaskType(task->type);
    const bool isOpenTable = task->type == kOpenTable;
    // An Open Table task that names a table counts as completed on saving, so it can become the
    // preview at once instead of waiting as the follow id.
    if (isOpenTable && hasTable(*task)) {
        step.markCompleted = true;
        if (settings.enabled && settings.liveUpdate) {
            step.settings.selectedTaskId = id;
            clearIf(id);
        }
        step.store = true;
    }
    if (isExport) {
        clearIf(id);
    } else if (following(settings, flow) && !isOpenTable && flow.isLeaf(id)) {
        followTaskId_ = id;
    }
    if (!following(settings, flow)) return step;
    step.continueAfter = isExport ? true : savedTaskAffectsPreview(step.settings, flow, id);
    return step;
}

// The follow id must still be this task. If another task took it over while the run was going, the
// result is ignored and the newer follow id survives.
LiveDataFollow::Step LiveDataFollow::afterSaveContinue(LiveDataViewSettings settings, const LiveDataFlow& flow,
                                                       const std::string& id) {
    const AnalyticsTask* task = flow.task(id);
    if (!following(settings, flow) || !task || task->type == kOpenTable || isFileExportTaskType(task->type) ||
        followTaskId_ != id) {
        return {settings};
    }
    settings.selectedTaskId = id;
    followTaskId_.reset();
    return {settings, true};
}

LiveDataFollow::Step LiveDataFollow::openTableConfigured(LiveDataViewSettings settings, const LiveDataFlow& flow,
                                                         const std::string& id) {
    Step step{settings};
    const AnalyticsTask* task = flow.task(id);
    if (!task || task->type != kOpenTable || !hasTable(*task)) return step;
    if (settings.enabled && settings.liveUpdate) {
        step.settings.selectedTaskId = id;
        clearIf(id);
    }
    // With the pane on, the settings are stored even when live update is off and the preview did
    // not change.
    step.store = settings.enabled;
    step.continueAfter = following(settings, flow);
    return step;
}

// Live update alone settles the answer as true. With it off, a save matters when the task is
// followed, when there is no preview yet, or when the preview is the task itself or lies below it.
bool LiveDataFollow::savedTaskAffectsPreview(const LiveDataViewSettings& settings, const LiveDataFlow& flow,
                                             const std::string& id) const {
    if (followTaskId_ == id || settings.liveUpdate) return true;
    if (!settings.selectedTaskId || settings.selectedTaskId->empty()) return true;
    if (*settings.selectedTaskId == id) return true;
    return isDownstreamOf(flow, id, *settings.selectedTaskId);
}

}  // namespace fernhollow
