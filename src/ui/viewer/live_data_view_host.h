#pragma once

#include <functional>
#include <string>

#include <QObject>
#include <QPointer>

#include "core/flow_canvas/flow_model.h"
#include "core/models/live_data_view_settings.h"
#include "core/table_viewer/live_data_follow.h"
#include "ui/page/flow_page.h"

namespace fernhollow::ui {

class FlowRunController;
class FlowWorkspaceView;
class LiveDataTogglePill;
class LiveDataViewPane;
class LiveDataViewSplitLayout;
class MainWindow;

// Puts the live data pane below the flow canvas, split at the open flow's ratio, while the flow's
// live data view is on, and keeps it on the previewed task as the flow and its runs change. The task
// menu's "Preview Live Data" turns it on for a task; the pane's close button turns it off. The
// settings are the flow's own and are stored with it. With "Live update" on it follows the user's
// work: a task just placed, or a leaf task just saved, becomes the preview once it has run, and
// switching live update on or saving a task runs Continue (file exports left out) first.
//
//   auto* live = LiveDataViewHost::install(window, *workspace, *page, flow, &runs);
//   editors->page().setAfterTaskSave([live](const std::string& id) { live->taskSaved(id); });
class LiveDataViewHost : public QObject, private FlowModelObserver {
    Q_OBJECT
public:
    static LiveDataViewHost* install(MainWindow& window, FlowWorkspaceView& workspace, FlowPage& page, FlowModel& model,
                                     FlowRunController* runs = nullptr);
    ~LiveDataViewHost() override;

    LiveDataViewPane* pane() const { return pane_; }
    LiveDataViewSplitLayout* split() const { return split_; }
    LiveDataTogglePill* togglePill() const { return toggle_; }

    void previewTask(const std::string& taskId);
    void turnOff();
    // The ribbon pill: the pane on when it is off, off when it is on; stored with the flow.
    void toggle();
    void setLiveUpdate(bool on);
    // A task editor saved the task.
    void taskSaved(const std::string& taskId);
    // An Open Table task with a known table took its fields.
    void openTableConfigured(const std::string& taskId);
    const LiveDataFollow& follow() const { return follow_; }

private:
    LiveDataViewHost(MainWindow& window, FlowWorkspaceView& workspace, FlowPage& page, FlowModel& model,
                     FlowRunController* runs);
    LiveDataFlow flow() const;
    void apply(const LiveDataFollow::Step& step);
    // After the next frame: Continue without file exports, then `done` (at once when nothing ran).
    void continueThen(std::function<void()> done);
    // Edits the open flow's settings; stores the flow unless told not to.
    void change(const std::function<void(LiveDataViewSettings&)>& edit, bool persist = true);
    void refresh();
    void scheduleRefresh();

    void taskAdded(const std::string&) override { scheduleRefresh(); }
    void taskRemoved(const std::string&) override { scheduleRefresh(); }
    void taskChanged(const std::string&) override { scheduleRefresh(); }

    MainWindow& window_;
    QPointer<FlowPage> page_;  // the page may go first when the window closes
    FlowModel& model_;
    QPointer<FlowRunController> runs_;
    LiveDataFollow follow_;
    LiveDataViewPane* pane_;
    LiveDataViewSplitLayout* split_;
    LiveDataTogglePill* toggle_ = nullptr;
    int listenerId_ = 0;
    bool refreshQueued_ = false;
};

}  // namespace fernhollow::ui
