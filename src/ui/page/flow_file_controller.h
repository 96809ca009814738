#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include "core/flow_canvas/flow_model.h"
#include "core/models/live_data_view_settings.h"
#include "core/stored_flow/flow_document_loader.h"
#include "core/page/unsaved_changes_guard.h"

class QWidget;

namespace fernhollow {
class MainPageState;
}

namespace fernhollow::ui {

class DatabaseWorker;
class PageUndoStack;

// The open flow and the project: saving it (also under a new name), starting a new flow, loading
// a stored flow or a flow file, and the unsaved-changes guard every workspace switch asks first.
// A loaded flow is built off the canvas and swapped in whole, so a failed load changes nothing.
// Statements run on the database worker; dialogs open without blocking (open()).
class FlowFileController : public QObject {
    Q_OBJECT
public:
    FlowFileController(FlowModel& model, MainPageState& state, PageUndoStack& history, DatabaseWorker* worker,
                       QWidget* dialogParent, QObject* parent = nullptr);

    // Saves into the open project (a new row for a flow without id); `done` gets the outcome.
    void saveFlow(std::function<void(bool)> done = {});
    // "Save Workflow As": asks the name, then saves the canvas as a new flow row. A name another
    // flow already has is asked about first: replace that flow, or back to the name.
    void saveFlowAs();
    // "New Visual Flow": busy check, guard, "New Flow" name, an empty flow row, an empty canvas.
    void newFlow();
    // The workspace's "Close": from the flow, code or visualization view the guard asks first;
    // then the view turns blank, the page counts as saved and the view's item is forgotten. The
    // flow's tasks stay on the page.
    void closeViewToBlank();
    // A stored flow chosen by the user: busy check and guard first.
    void openFlowFromProject(const std::string& flowId);
    // Loads a stored flow by its id without asking.
    void loadFlowFromProject(const std::string& flowId, std::function<void(bool)> done = {});
    // A flow file named on the command line; a failure leaves the open flow as it was.
    bool loadFlowFile(const std::string& path);
    // A flow from outside already stored as the (empty) row `flowId` (none in ACL mode, where the
    // user's save writes it into the ACL project): it becomes the open flow,
    // its review items are asked before its first run, and `done` runs once it is on the canvas.
    void loadImportedFlow(LoadedFlow flow, const std::optional<std::string>& flowId, const std::string& name,
                          std::function<void()> done = {});
    // Puts a loaded flow on the canvas, then refreshes its fields and makes it the only undo state.
    void applyLoadedFlow(LoadedFlow flow, std::function<void()> done = {});

    // Reads, on the worker, the fields of the tables the flow's Open Table tasks read, then hands
    // `ready` a loader that sets them (a loader that does nothing when there is no project).
    void withOpenTableFields(const std::vector<AnalyticsTask>& tasks,
                             std::function<void(std::function<void(AnalyticsTask&)> loader)> ready);

    // The guard: `done` gets "cancel" (stop), "discard" or "save" (go on). Asks with the
    // "Unsaved Changes" dialog when the page holds unsaved work; "Save" saves the flow first and
    // turns into "cancel" when that save fails.
    void checkUnsavedChangesBeforeSwitch(std::function<void(GuardAnswer)> done);
    // True (after the orange message) while a flow or script runs: the caller stops.
    bool blockIfBusy(const std::string& activity);

    // The visualization view's part of the guard: whether its editor is there with unsaved
    // changes, its name, and its save (the guard's "Save" in that view).
    struct VisualizationGuard {
        std::function<bool()> present;
        std::function<bool()> unsaved;
        std::function<std::optional<std::string>()> name;
        std::function<void(std::function<void(bool)>)> save;
    };
    void setVisualizationGuard(VisualizationGuard guard) { visualization_ = std::move(guard); }

    const LiveDataViewSettings& liveDataView() const { return liveDataView_; }
    // Replaces the open flow's live data view settings (the pane and the page's menu commands).
    void setLiveDataView(const LiveDataViewSettings& settings);
    // Stores the live data view settings quietly into the open flow's stored row (own mode, a project
    // and a stored flow only; otherwise nothing). Canvas edits not yet saved are not written.
    void persistLiveDataView();
    // A stored script was renamed: the open flow's Do SCRIPT tasks of the old name follow, as one
    // undo step. A saved flow stays saved when its stored copy followed the same way.
    void followScriptRename(const std::string& oldName, const std::string& newName, bool storedCopyFollowed);
    const std::optional<std::string>& flowSource() const { return flowSource_; }
    // What a flow from outside would do beyond the project; confirmed before its first run.
    const std::vector<std::string>& pendingReview() const { return pendingReview_; }
    // Asks for the review when one is pending, then whether the run may replace tables of the
    // user's that the flow did not make; `done(true)` when the run may go ahead.
    void confirmReviewBeforeRun(std::function<void(bool)> done);

    // In ACL mode the flow is saved into the ACL project by the saver set here.
    void setAclFlowSaver(std::function<void(std::function<void(bool)>)> saver) { aclSaver_ = std::move(saver); }
    // In ACL mode, what stores a flow just started under its name in the ACL project.
    void setAclNewFlow(std::function<void(const std::string&)> store) { aclNewFlow_ = std::move(store); }
    // Saves the SQL script on view when the unsaved-changes question is answered "Save"; `discard`
    // drops its edits when it is answered "Don't Save".
    void setScriptSaver(std::function<void(std::function<void(bool)>)> saver, std::function<void()> discard) {
        scriptSaver_ = std::move(saver);
        scriptDiscarder_ = std::move(discard);
    }
    // Save Flow As outside the own mode.
    void setAclFlowSaverAs(std::function<void()> saveAs) { aclSaveAs_ = std::move(saveAs); }
    // A save outside the own mode stored the canvas: the undo history starts again from it.
    void resetHistory();

    // The message of the last save that failed.
    const std::string& lastSaveError() const { return lastSaveError_; }

    // The document the next save writes.
    nlohmann::ordered_json currentDocument() const;

signals:
    void noticeShown(const fernhollow::FlowNotice& notice);
    void flowSaved(bool saved);
    // A new empty flow was stored in the project.
    void flowCreated();
    void flowLoaded();
    // A flow stored in the project was loaded onto the canvas again.
    void flowReopened();
    void liveDataViewChanged();
    void dialogOpened(QWidget* dialog);

private:
    struct SaveRequest {
        std::optional<std::string> flowId;
        std::optional<std::string> flowName;
        // Stored flows of that name the user chose to replace (deleted by the save).
        std::vector<std::string> replacedFlowIds;
    };
    void save(const SaveRequest& request, std::function<void(bool)> done);
    // Save Flow As: the name, then, for a name another flow has, whether to replace it.
    void askSaveAsName(const QString& initial);
    void saveAsUnlessNameTaken(const std::string& name);
    // Read on the worker: the tasks whose tables the project still holds from their last run come
    // back completed, with their record counts.
    void confirmReplacedTables(std::function<void(bool)> done);
    void restoreRecordedRuns();
    void withStoredRuns(std::vector<AnalyticsTask> tasks, const std::vector<TaskConnection>& connectors,
                        std::function<void(std::vector<AnalyticsTask>)> ready);
    void startNewFlow(const std::string& name);
    void notice(NoticeLevel level, const std::string& text, int durationMs = 4000);
    GuardState guardState() const;

    FlowModel& model_;
    MainPageState& state_;
    PageUndoStack& history_;
    QPointer<DatabaseWorker> worker_;
    QPointer<QWidget> dialogParent_;
    LiveDataViewSettings liveDataView_;
    std::optional<std::string> flowSource_;
    std::vector<std::string> pendingReview_;
    // Flows from outside saved into the project before their first run, by flow id.
    std::map<std::string, std::vector<std::string>> reviewByFlowId_;
    std::string lastSaveError_;
    VisualizationGuard visualization_;
    std::function<void(std::function<void(bool)>)> aclSaver_;
    std::function<void(const std::string&)> aclNewFlow_;
    std::function<void(std::function<void(bool)>)> scriptSaver_;
    std::function<void()> scriptDiscarder_;
    std::function<void()> aclSaveAs_;
};

}  // namespace fernhollow::ui
