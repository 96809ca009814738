/*
 * Ties the open flow's live data settings to a split pane, a ribbon pill and the rules in
 * LiveDataFollow. User actions edit a copy of the settings and write it back through the file
 * controller. That controller's change signal, page state changes and model events queue a
 * refresh, which reads the settings again and updates the widgets. The follow rules answer with a
 * step: apply writes its settings, and when the step asks for it continueThen starts a run and
 * calls back afterwards.
 */
#include "ui/viewer/live_data_view_host.h"

#include <memory>

#include <QBoxLayout>
#include <QFrame>
#include <QTimer>

#include "core/shell/main_page_state.h"
#include "core/table_viewer/live_data_view_content.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/page/flow_page_controller.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/main_window.h"
#include "ui/viewer/live_data_toggle_pill.h"
#include "ui/viewer/live_data_view_pane.h"

namespace fernhollow::ui {

// The host becomes a child of the workspace, which deletes it; the caller gets a pointer it does
// not own.
LiveDataViewHost* LiveDataViewHost::install(MainWindow& window, FlowWorkspaceView& workspace, FlowPage& page,
                                            FlowModel& model, FlowRunController* runs) {
    return new LiveDataViewHost(window, workspace, page, model, runs);
}

LiveDataViewHost::LiveDataViewHost(MainWindow& window, FlowWorkspaceView& workspace, FlowPage& page, FlowModel& model,
                                   FlowRunController* runs)
    : QObject(&workspace), window_(window), page_(&page), model_(model), runs_(runs) {
    pane_ = new LiveDataViewPane(window.databaseWorker(),
                                 {[this] { turnOff(); }, [this](bool on) { setLiveUpdate(on); }});
    FlowFileController& files = page.files();
    QWidget* canvas = workspace.canvas();
    // The split takes the canvas's place below the ribbon strip.
    auto* column = qobject_cast<QBoxLayout*>(workspace.layout());
    // The position is read before the split is made, because the split's constructor reparents the
    // canvas, and that takes it out of this column.
    const int slot = column ? column->indexOf(canvas) : -1;
    // The callback for the end of a drag makes an empty edit: change writes the same settings back
    // and then stores the flow, with the ratio that the drag callback left there.
    split_ = new LiveDataViewSplitLayout(
        files.liveDataView().splitRatio,
        // Kept in the flow at once; stored only when the drag ends.
        [this](double ratio) { change([ratio](LiveDataViewSettings& settings) { settings.splitRatio = ratio; }, false); },
        [this] { change([](LiveDataViewSettings&) {}); }, canvas, pane_);
    if (column) column->insertWidget(slot, split_, 1);
    toggle_ = new LiveDataTogglePill(workspace.strip());
    if (auto* row = qobject_cast<QBoxLayout*>(workspace.strip()->layout())) {
        row->addWidget(toggle_, 0, Qt::AlignVCenter);
        row->addSpacing(12);
    }
    connect(toggle_, &QPushButton::clicked, this, [this] { toggle(); });

    page.operations().setDataOpener("preview_live_data", [this](const std::string& taskId) { previewTask(taskId); });
    connect(&files, &FlowFileController::liveDataViewChanged, this, &LiveDataViewHost::scheduleRefresh);
    // What the follow rules remember refers to tasks of the flow that was open, so it is dropped
    // before the newly loaded flow is shown.
    connect(&files, &FlowFileController::flowLoaded, this, [this] {
        follow_.clear();
        scheduleRefresh();
    });
    model_.hooks().taskPlaced = [this](const std::string& id) {
        if (page_) follow_.taskAdded(page_->files().liveDataView(), flow(), id);
    };
    model_.hooks().tasksDeleting = [this](const std::vector<std::string>& ids) {
        if (page_) follow_.tasksDeleting(page_->files().liveDataView(), flow(), ids);
    };
    model_.hooks().tasksDeleted = [this](const std::vector<std::string>& ids,
                                         const std::vector<std::string>& affected) {
        // Without a page there are no settings to change, but the follow rules are still told
        // which tasks went.
        if (!page_) return follow_.tasksDeleted(ids);
        const bool flowView = window_.pageState().viewMode() == UiViewMode::ViewFlow;
        const auto step = follow_.afterTasksDeleted(page_->files().liveDataView(), flow(), ids, affected, flowView);
        apply(step);
        if (step.continueAfter) continueThen([] {});
    };
    listenerId_ = window_.pageState().addListener([this] { scheduleRefresh(); });
    model_.addObserver(this);
    // The first refresh runs directly, not queued, so the widgets match the settings when the
    // constructor returns.
    refresh();
}

// The hooks, the observer entry, the listener and the data opener all lead back to this object, so
// each is taken out here. The model and the window are held by reference and must still exist at
// this point; the page may already be gone.
LiveDataViewHost::~LiveDataViewHost() {
    model_.hooks().taskPlaced = {};
    model_.hooks().tasksDeleting = {};
    model_.hooks().tasksDeleted = {};
    model_.removeObserver(this);
    window_.pageState().removeListener(listenerId_);
    if (page_) page_->operations().setDataOpener("preview_live_data", {});
}

void LiveDataViewHost::previewTask(const std::string& taskId) {
    change([&taskId](LiveDataViewSettings& settings) {
        settings.selectedTaskId = taskId;
        settings.enabled = true;
    });
}

void LiveDataViewHost::turnOff() {
    change([](LiveDataViewSettings& settings) { settings.enabled = false; });
}

void LiveDataViewHost::toggle() {
    change([](LiveDataViewSettings& settings) { settings.enabled = !settings.enabled; });
}

// Works in two stages. The first step is applied before the run starts; the second is worked out
// after it, from the settings and the flow as they are then, not from values kept from before.
void LiveDataViewHost::setLiveUpdate(bool on) {
    if (!page_) return;
    const auto step = follow_.setLiveUpdate(page_->files().liveDataView(), on, flow());
    apply(step);
    if (!step.continueAfter) return;
    continueThen([this] {
        if (page_) apply(follow_.afterLiveUpdateContinue(page_->files().liveDataView(), flow()));
    });
}

void LiveDataViewHost::taskSaved(const std::string& taskId) {
    if (!page_) return;
    const auto step = follow_.taskSaved(page_->files().liveDataView(), flow(), taskId);
    // The status is set before the step is applied and before Continue is queued, so the run finds
    // the task already marked.
    if (step.markCompleted) model_.setTaskStatus(taskId, TaskStatus::completed);
    apply(step);
    if (!step.continueAfter) return;
    // The id is captured by value because this runs after the caller's reference may have ended,
    // and the page is checked again because it can go in the meantime.
    continueThen([this, taskId] {
        if (page_) apply(follow_.afterSaveContinue(page_->files().liveDataView(), flow(), taskId));
    });
}

void LiveDataViewHost::openTableConfigured(const std::string& taskId) {
    if (!page_) return;
    const auto step = follow_.openTableConfigured(page_->files().liveDataView(), flow(), taskId);
    apply(step);
    if (step.continueAfter) continueThen([] {});
}

LiveDataFlow LiveDataViewHost::flow() const {
    return {model_.tasks(), model_.connections(), window_.pageState().mode()};
}

void LiveDataViewHost::apply(const LiveDataFollow::Step& step) {
    if (!page_) return;
    page_->files().setLiveDataView(step.settings);
    if (step.store) page_->files().persistLiveDataView();
}

void LiveDataViewHost::continueThen(std::function<void()> done) {
    // With this object as the timer's context, the call is dropped if the host is destroyed first.
    QTimer::singleShot(0, this, [this, done = std::move(done)] {
        // Continue does nothing while a run is under way or when only file exports are incomplete.
        if (!runs_ || runs_->isRunning()) return done();
        runs_->continueRun(true);
        // If no run is under way after the call, there may be no finish signal left to wait for,
        // so the callback is made here.
        if (!runs_->isRunning()) return done();
        // The lambda needs its own connection handle to disconnect itself, and the handle exists
        // only after connect returns, hence the shared holder. Without the disconnect, the
        // callback would run again after each later run.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(runs_.data(), &FlowRunController::runFinished, this, [connection, done] {
            QObject::disconnect(*connection);
            done();
        });
    });
}

// Edits a copy and hands it over whole, so the controller sees one change even when an edit sets
// several fields. The edit is called before this returns, which lets callers capture by reference.
void LiveDataViewHost::change(const std::function<void(LiveDataViewSettings&)>& edit, bool persist) {
    if (!page_) return;
    LiveDataViewSettings settings = page_->files().liveDataView();
    edit(settings);
    page_->files().setLiveDataView(settings);
    if (persist) page_->files().persistLiveDataView();
}

// Model events come in bursts (a run changes many statuses): the pane follows once per burst.
void LiveDataViewHost::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a change raised during it can queue another one
        // instead of being lost.
        refreshQueued_ = false;
        refresh();
    });
}

void LiveDataViewHost::refresh() {
    if (!page_) return;
    const LiveDataViewSettings& settings = page_->files().liveDataView();
    split_->setPaneShown(settings.enabled);
    toggle_->setOn(settings.enabled);
    // While the view is off the pane is not presented again; it keeps its last content until the
    // view is turned on.
    if (!settings.enabled) return;
    split_->setSplitRatio(settings.splitRatio);
    const MainPageState& state = window_.pageState();
    // The pointer is null when no task is selected, which present accepts.
    const AnalyticsTask* task = settings.selectedTaskId ? model_.task(*settings.selectedTaskId) : nullptr;
    const bool own = state.mode() == AppMode::Fernhollow;
    pane_->setLiveUpdateOffered(own);
    std::optional<std::string> source;
    if (task && task->type == "Visualization")
        source = LiveDataViewContent::visualizationSource(*task, model_.tasks(), state.mode(), state.currentFlowId());
    // Outside the app's own mode, live update is passed as off whatever the flow's stored setting
    // says, and that setting stays unchanged.
    pane_->present(task, state.mode(), state.projectDbPath(), own && settings.liveUpdate, source, state.aclProjectPath(),
                   state.currentFlowId());
}

}  // namespace fernhollow::ui
