#include "ui/canvas/flow_workspace_view.h"

#include <iostream>

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "core/visualization/visualization_repository.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/task_ribbon.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace flow_workspace_view_detail {

// A project the flow's tasks read from: the own mode's database, or the ACL project file.
bool projectOpenForFlow(const MainPageState& state) {
    const auto& path = state.openProjectPath();
    return path && !path->empty();
}

}  // namespace flow_workspace_view_detail

FlowWorkspaceView::FlowWorkspaceView(FlowModel& model, MainPageState& state, ShellActions& actions, QWidget* parent)
    : QWidget(parent), model_(model), state_(state), actions_(actions) {
    setObjectName(QStringLiteral("flowWorkspace"));
    model_.setMode(state_.mode());

    strip_ = new QFrame(this);
    strip_->setObjectName(QStringLiteral("taskRibbonStrip"));
    strip_->setFixedHeight(58);
    auto* stripLayout = new QHBoxLayout(strip_);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    ribbon_ = new TaskRibbon(state_.mode(), strip_);
    stripLayout->addWidget(ribbon_, 1);

    canvas_ = new FlowCanvasView(model_, this);
    canvas_->setProjectOpen(flow_workspace_view_detail::projectOpenForFlow(state_));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(strip_);
    layout->addWidget(canvas_, 1);

    auto restyle = [this] {
        // Surface in the light theme, surface variant in the dark one; the divider below.
        const Theme& theme = Theme::instance();
        const QColor fill = theme.color(theme.isDark() ? ColorRole::surfaceVariant : ColorRole::surface);
        strip_->setStyleSheet(QStringLiteral("QFrame#taskRibbonStrip { background: %1; border-radius: 12px;"
                                             " border-bottom: 1px solid %2; }")
                                  .arg(Theme::css(fill), Theme::css(theme.color(ColorRole::outlineVariant))));
    };
    restyle();
    connect(&Theme::instance(), &Theme::changed, this, restyle);

    // Every recorded step is an edit of the flow: the page turns unsaved.
    model_.hooks().stepRecorded = [this](const FlowStep&) { state_.setSaved(false); };
    actions_.setHandler(ShellCommand::autoLayout, [this] { canvas_->autoLayout(); });
    actions_.setHandler(ShellCommand::deleteAll, [this] {
        canvas_->confirmAndDeleteAll([this] {
            // The flow keeps its id and its name, so the next save updates the stored flow under
            // its own name; the history restarted in the model.
            state_.setSaved(false);
            auto said = [self = QPointer<FlowWorkspaceView>(this)] {
                if (!self) return;
                const QString name = QString::fromStdString(self->state_.aclProjectName().value_or("None"));
                MessageBar::show(self->window(),
                                 QStringLiteral("All tasks and connections deleted. ACL project \"%1\" remains connected.").arg(name),
                                 MessageBar::Kind::warning, 4000);
            };
            // The ACL project's lists are read again (the deleted tasks' tables may have gone).
            auto* main = qobject_cast<MainWindow*>(window());
            const auto& acl = state_.aclProjectPath();
            if (main && acl && !acl->empty() && main->aclHooks().reloadProject) return main->aclHooks().reloadProject(said);
            said();
        });
    });
    listenerId_ = state_.addListener([this] { followState(); });
}

FlowWorkspaceView::~FlowWorkspaceView() {
    state_.removeListener(listenerId_);
    actions_.clearHandler(ShellCommand::autoLayout);
    actions_.clearHandler(ShellCommand::deleteAll);
    model_.hooks().stepRecorded = nullptr;
}

FlowWorkspaceView* FlowWorkspaceView::install(MainWindow& window, FlowModel& model) {
    auto* view = new FlowWorkspaceView(model, window.pageState(), window.actions());
    FlowCanvasView* canvas = view->canvas();
    // A visualization dropped from the sidebar is read on the database worker before it is placed.
    canvas->setVisualizationLoader([&window, canvas](const std::string& id,
                                                     std::function<void(std::optional<VisualizationRecord>)> done) {
        window.databaseWorker().postRead<std::optional<VisualizationRecord>>(
            [id](DuckDbManager& db) { return VisualizationRepository::loadById(db, id); },
            canvas, done,
            [done](const DatabaseError& error) {
                std::cerr << "Could not preload visualization for flow drop: " << error.message << "\n";
                done(std::nullopt);
            });
    });
    window.setWorkspaceView(UiViewMode::ViewFlow, view);
    return view;
}

void FlowWorkspaceView::followState() {
    if (model_.mode() != state_.mode()) {
        model_.setMode(state_.mode());
        ribbon_->setMode(state_.mode());
    }
    canvas_->setProjectOpen(flow_workspace_view_detail::projectOpenForFlow(state_));
}

}  // namespace fernhollow::ui
