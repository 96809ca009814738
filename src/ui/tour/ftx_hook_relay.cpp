#include "ui/tour/ftx_hook_relay.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QVariant>

#include "core/shell/main_page_state.h"
#include "core/tour/ftx_controller.h"
#include "core/tour/ftx_routes.h"
#include "ui/page/flow_file_controller.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/shell_actions.h"
#include "ui/viewer/unified_table_viewer.h"

namespace fernhollow::ui {
namespace {

constexpr const char* kTourCommandLogItem = "Command Log";
constexpr const char* kSeenFilter = "ftxSeenFilter";
constexpr const char* kSeenSort = "ftxSeenSort";

QString filterOf(const UnifiedTableViewer& viewer) {
    return QString::fromStdString(viewer.state().filterBarWhere().value_or(std::string()));
}

QString sortOf(const UnifiedTableViewer& viewer) {
    const auto& sort = viewer.state().quickSort();
    return sort ? QString::fromStdString(sort->column) + (sort->ascending ? QStringLiteral(" asc") : QStringLiteral(" desc"))
                : QString();
}

}  // namespace

FtxHookRelay::FtxHookRelay(FtxController& tour, MainPageState& state, ShellActions& actions, FlowModel& model,
                           FlowFileController& files, FlowRunController& runs, QObject* parent)
    : QObject(parent), tour_(tour), state_(state), model_(model) {
    model_.addObserver(this);
    stateListener_ = state_.addListener([this] { followView(); });
    // The actions' own handlers were connected first: these run after the work is done. The slots
    // hold the controller and a plain function, not `this` and a member pointer: that pair, captured
    // through the enclosing lambda, was read from the wrong object on Undo under UBSan.
    FtxController* tourHooks = &tour_;
    const auto after = [&](ShellCommand command, void (*hook)(FtxController&)) {
        connect(actions.action(command), &QAction::triggered, this, [tourHooks, hook] { hook(*tourHooks); });
    };
    after(ShellCommand::autoLayout, [](FtxController& t) { t.onAutoLayoutUsed(); });
    after(ShellCommand::undo, [](FtxController& t) { t.onUndoOrRedoUsed(); });
    after(ShellCommand::redo, [](FtxController& t) { t.onUndoOrRedoUsed(); });
    after(ShellCommand::generateCode, [](FtxController& t) { t.onViewSqlCodeOpened(); });
    after(ShellCommand::generateSqlCode, [](FtxController& t) { t.onViewSqlCodeOpened(); });
    connect(&files, &FlowFileController::flowSaved, this, [this](bool saved) {
        if (saved && ownMode()) tour_.onFlowSaved();
    });
    connect(&files, &FlowFileController::flowCreated, this, [this] { tour_.onFlowCreated(); });
    connect(&files, &FlowFileController::flowReopened, this, [this] { tour_.onFlowReopened(); });
    // Exactly one of the two run hooks, by the step the tour is on, whatever the run's outcome.
    connect(&runs, &FlowRunController::runFinished, this, [this] {
        if (!ownMode()) return;
        if (tour_.currentStep() == FtxStepId::runIndividualTask) {
            tour_.onIndividualTaskRun();
        } else if (tour_.currentStep() == FtxStepId::exportRunFlow) {
            tour_.onExportRunCompleted();
        }
    });
    // Table viewers come and go with the views and dialogs: each is followed from its first showing.
    qApp->installEventFilter(this);
}

FtxHookRelay::~FtxHookRelay() {
    qApp->removeEventFilter(this);
    state_.removeListener(stateListener_);
    model_.removeObserver(this);
}

bool FtxHookRelay::ownMode() const { return state_.mode() == AppMode::Fernhollow; }

void FtxHookRelay::taskAdded(const std::string& id) {
    if (ownMode()) FtxRoutes::notifyTaskReady(tour_, model_, id);
}

void FtxHookRelay::taskChanged(const std::string& id) {
    if (ownMode()) FtxRoutes::notifyTaskReady(tour_, model_, id);
}

void FtxHookRelay::connectorAdded(const ConnectorId& id) {
    if (!ownMode()) return;
    const AnalyticsTask* source = model_.task(id.sourceTaskId);
    const AnalyticsTask* target = model_.task(id.targetTaskId);
    if (source && target) tour_.onExtractTaskConnected(source->type, target->type);
    FtxRoutes::notifyTaskReady(tour_, model_, id.targetTaskId);
}

void FtxHookRelay::followView() {
    // The log can be opened from the sidebar, the blank view and the log dialog: each shows it here.
    std::optional<std::string> log;
    if (state_.workspaceView() == UiViewMode::ViewLog) log = state_.viewedLogName();
    if (log == shownLog_) return;
    shownLog_ = log;
    if (log == kTourCommandLogItem && ownMode()) tour_.onCommandLogOpened();
}

bool FtxHookRelay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) watchViewer(watched);
    return QObject::eventFilter(watched, event);
}

void FtxHookRelay::watchViewer(QObject* object) {
    auto* viewer = qobject_cast<UnifiedTableViewer*>(object);
    if (!viewer || viewer->property(kSeenFilter).isValid() || !viewer->state().isDatabase()) return;
    // What the viewer opened with counts as seen; a new condition or sort after that is the user's.
    viewer->setProperty(kSeenFilter, filterOf(*viewer));
    viewer->setProperty(kSeenSort, sortOf(*viewer));
    connect(viewer, &UnifiedTableViewer::loadFinished, this, [this, viewer] {
        const QString filter = filterOf(*viewer);
        const QString sort = sortOf(*viewer);
        const bool newFilter = !filter.isEmpty() && filter != viewer->property(kSeenFilter).toString();
        const bool newSort = !sort.isEmpty() && sort != viewer->property(kSeenSort).toString();
        viewer->setProperty(kSeenFilter, filter);
        viewer->setProperty(kSeenSort, sort);
        if (newFilter) tour_.onQuickFilterApplied();
        if (newSort) tour_.onQuickSortApplied();
    });
}

}  // namespace fernhollow::ui
