#include "ui/editors/task_editor_opener.h"

#include <algorithm>
#include <array>

#include <QDialog>
#include <QTimer>

#include "core/models/task_type.h"
#include "core/shell/main_page_state.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/editors/task_details_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/shell/tour_hooks.h"

namespace fernhollow::ui {

TaskEditorOpener::TaskEditorOpener(FlowModel& model, MainPageState& state, DatabaseWorker* database, QWidget* context,
                                   QObject* parent)
    : QObject(parent),
      model_(model),
      state_(state),
      database_(database),
      context_(context),
      page_(model, {[this] { return state_.isRunning(); },
                    // After the editor that asked has closed.
                    [this](const std::string& id, std::optional<std::string> draft) {
                        QTimer::singleShot(0, this, [this, id, draft = std::move(draft)] { reopen(id, draft); });
                    }}) {}

namespace {
// The kinds whose reopened editor is not waited for before the flow's fields are refreshed.
constexpr std::array<TaskType, 8> kRefreshedWithoutWaiting{
    TaskType::sample,  TaskType::sequence, TaskType::flattenFile,   TaskType::crosstab,
    TaskType::unpivot, TaskType::unique,   TaskType::textToColumns, TaskType::findAndReplace};

bool refreshedWithoutWaiting(const std::string& type) {
    return std::any_of(kRefreshedWithoutWaiting.begin(), kRefreshedWithoutWaiting.end(),
                       [&type](TaskType kind) { return TaskTypeInfo::displayName(kind) == type; });
}
}  // namespace

// The editor again (after Update Field Flow), then the fields of the whole flow brought up to date.
void TaskEditorOpener::reopen(const std::string& taskId, const std::optional<std::string>& draft) {
    QDialog* dialog = open(taskId, draft);
    const AnalyticsTask* task = model_.task(taskId);
    if (dialog && task && !refreshedWithoutWaiting(task->type)) {
        connect(dialog, &QDialog::finished, this, [this] { model_.ensureConsistentFieldState(); });
        return;
    }
    model_.ensureConsistentFieldState();
}

QDialog* TaskEditorOpener::open(const std::string& taskId, const std::optional<std::string>& draft) {
    page_.sync();
    TaskDetailsRequest request;
    request.context = context_;
    request.mode = state_.mode();
    request.projectDatabasePath = state_.projectDbPath();
    request.flowId = state_.currentFlowId();
    if (state_.mode() == AppMode::ACL_Analytics) request.aclProjectPath = state_.aclProjectPath();
    request.tasks = &page_.working().tasks;
    request.connections = &page_.working().connections;
    request.taskId = taskId;
    request.page = &page_;
    request.database = database_;
    request.draftConfig = draft;
    QDialog* dialog = TaskDetailsDialogHandler::showTaskDetailsDialog(request);
    const AnalyticsTask* task = model_.task(taskId);
    // Saved or not, the tour's export step counts the visit.
    if (dialog && task && task->type == "Export to Excel" && state_.mode() == AppMode::Fernhollow) {
        connect(dialog, &QDialog::finished, this, [] { TourHooks::current().exportExcelSettingsClosed(); });
    }
    return dialog;
}

TaskEditorOpener* TaskEditorOpener::install(MainWindow& window, FlowModel& model, FlowWorkspaceView& workspace) {
    auto* opener = new TaskEditorOpener(model, window.pageState(), &window.databaseWorker(), &window, &window);
    connect(workspace.canvas()->canvasScene(), &FlowCanvasScene::taskActivated, opener,
            [opener](const QString& id) { opener->open(id.toStdString()); });
    // A task placed on a connector or from the picker opens its editor by itself once placing it is
    // done, while the flow is still on screen.
    connect(workspace.canvas(), &FlowCanvasView::taskEditorRequested, opener, [opener, &workspace](const QString& id) {
        if (workspace.isVisible()) opener->open(id.toStdString());
    });
    return opener;
}

}  // namespace fernhollow::ui
