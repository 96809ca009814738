#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/app_mode.h"
#include "core/models/live_data_view_settings.h"

namespace fernhollow {

// The open flow as the follow steps read it.
struct LiveDataFlow {
    const std::vector<AnalyticsTask>& tasks;
    const std::vector<TaskConnection>& connections;
    AppMode mode = AppMode::Fernhollow;

    const AnalyticsTask* task(const std::string& id) const;
    // No connector starts at the task.
    bool isLeaf(const std::string& id) const;
    // The last task in canvas order that is no file export.
    const AnalyticsTask* lastCandidate() const;
};

// How the live data pane follows the user's work while "Live update" is on: the follow id names the
// task that becomes the preview once it has run. Each step takes the flow's settings and gives back
// the settings to keep; the page stores them and starts the runs the steps ask for.
class LiveDataFollow {
public:
    static bool isFileExportTaskType(const std::string& type);

    const std::optional<std::string>& followTaskId() const { return followTaskId_; }
    void clear() { followTaskId_.reset(); }

    // The user added or duplicated a task.
    void taskAdded(const LiveDataViewSettings& settings, const LiveDataFlow& flow, const std::string& id);
    void tasksDeleted(const std::vector<std::string>& ids);

    struct Step {
        LiveDataViewSettings settings;
        bool store = false;          // the settings changed in a way the flow keeps
        bool continueAfter = false;  // run Continue without file exports, then call the matching "after" step
        bool markCompleted = false;  // a saved Open Table task with a table counts as done
    };
    // The pane's "Live update" switch.
    Step setLiveUpdate(LiveDataViewSettings settings, bool on, const LiveDataFlow& flow);
    // After the Continue that switching live update on started.
    Step afterLiveUpdateContinue(LiveDataViewSettings settings, const LiveDataFlow& flow);
    // A task editor saved the task (its statuses are already reset).
    Step taskSaved(LiveDataViewSettings settings, const LiveDataFlow& flow, const std::string& id);
    // After the Continue that a save started.
    Step afterSaveContinue(LiveDataViewSettings settings, const LiveDataFlow& flow, const std::string& id);

    // An Open Table task dropped or inserted with a known table has read its table: with live
    // update on it becomes the preview (and no longer the follow id); with the pane on the
    // settings are stored; in the own mode with live update on the flow continues from it.
    Step openTableConfigured(LiveDataViewSettings settings, const LiveDataFlow& flow, const std::string& id);

    // Whether a saved task changes what the pane shows, so a Continue is worth running.
    bool savedTaskAffectsPreview(const LiveDataViewSettings& settings, const LiveDataFlow& flow,
                                 const std::string& id) const;

    // A deletion of the page, in two halves. Before the tasks leave, on the flow as it still is:
    // when the preview is among them, the fallback above it is read while its connectors stand.
    void tasksDeleting(const LiveDataViewSettings& settings, const LiveDataFlow& flow,
                       const std::vector<std::string>& ids);
    // After: the follow id goes with its task; in the flow view a deleted preview is replaced by the
    // first surviving task below the deleted ones that is no file export, else by the fallback
    // (none when neither is in the flow); outside it the preview is left empty. With live update
    // on and tasks left below, Continue runs so the pane shows fresh data.
    Step afterTasksDeleted(LiveDataViewSettings settings, const LiveDataFlow& flow, const std::vector<std::string>& ids,
                           const std::vector<std::string>& affectedDownstream, bool flowView);

    // The nearest surviving task upstream of `previewId` that is no file export: breadth-first up
    // its inputs and the connectors into it, passing through the tasks being deleted. None when
    // the task is not in the flow or nothing qualifies.
    static std::optional<std::string> upstreamFallbackForDeletedPreview(const LiveDataFlow& flow,
                                                                        const std::string& previewId,
                                                                        const std::vector<std::string>& ids);

private:
    static bool following(const LiveDataViewSettings& settings, const LiveDataFlow& flow) {
        return flow.mode == AppMode::Fernhollow && settings.enabled && settings.liveUpdate;
    }
    void clearIf(const std::string& id) {
        if (followTaskId_ == id) followTaskId_.reset();
    }

    std::optional<std::string> followTaskId_;
    bool previewDeleted_ = false;
    std::optional<std::string> previewFallback_;
};

}  // namespace fernhollow
