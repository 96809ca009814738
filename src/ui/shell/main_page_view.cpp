/*
 * Builds the page frame once in the constructor, then brings it in line with the page state
 * through a single refresh, run by the state listener, by theme changes and after a workspace view
 * is replaced. Installed views sit in a map keyed by view and mode, which each refresh searches,
 * falling back to an empty page. A sidebar drag flows the other way: the splitter writes the width
 * into the state, and releasing the handle emits the final value.
 */
#include "ui/shell/main_page_view.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QEvent>
#include <QVBoxLayout>

#include "core/shell/main_page_state.h"
#include "ui/shell/menu_bar_view.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/status_panel.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {
constexpr int kBarHeight = 44;
constexpr int kGap = 5;
}  // namespace

MainPageView::MainPageView(MainPageState& state, ShellActions& actions, QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions) {
    setObjectName(QStringLiteral("mainPage"));
    setProperty("panel", QStringLiteral("background"));
    // A QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kGap, kGap, kGap, kGap);
    column->setSpacing(kGap);

    auto* menuPanel = new QWidget(this);
    menuPanel->setObjectName(QStringLiteral("menuBarPanel"));
    menuPanel->setProperty("panel", QStringLiteral("surface"));
    menuPanel->setAttribute(Qt::WA_StyledBackground);
    menuPanel->setFixedHeight(kBarHeight);
    auto* menuRow = new QHBoxLayout(menuPanel);
    menuRow->setContentsMargins(0, 0, 0, 0);
    menuBar_ = new MenuBarView(actions_, menuPanel);
    menuRow->addWidget(menuBar_);
    column->addWidget(menuPanel);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("pageSplitter"));
    splitter_->setHandleWidth(kGap + 1);
    splitter_->setChildrenCollapsible(false);
    sidebarFrame_ = new QWidget(splitter_);
    sidebarFrame_->setObjectName(QStringLiteral("sidebarFrame"));
    sidebarFrame_->setAttribute(Qt::WA_StyledBackground);
    // These limits bound the drag itself, so the handle stops at the same range the state defines.
    sidebarFrame_->setMinimumWidth(static_cast<int>(MainPageState::kMinSidebarWidth));
    sidebarFrame_->setMaximumWidth(static_cast<int>(MainPageState::kMaxSidebarWidth));
    sidebarLayout_ = new QVBoxLayout(sidebarFrame_);
    sidebarLayout_->setContentsMargins(0, 0, 0, 0);
    workspace_ = new QStackedWidget(splitter_);
    workspace_->setObjectName(QStringLiteral("workspace"));
    emptyView_ = new QWidget(workspace_);
    emptyView_->setObjectName(QStringLiteral("emptyWorkspace"));
    workspace_->addWidget(emptyView_);
    splitter_->addWidget(sidebarFrame_);
    splitter_->addWidget(workspace_);
    // Extra window width goes to the workspace; the sidebar keeps its size.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // The splitter scales these sizes to the space it really has, so 1000 is only a starting share
    // for the workspace.
    splitter_->setSizes({static_cast<int>(state_.sidebarWidth()), 1000});
    column->addWidget(splitter_, 1);

    // The width follows the drag at once; it is stored once, when the handle is let go.
    connect(splitter_, &QSplitter::splitterMoved, this, [this](int position) {
        // The handle begins where the sidebar ends, so its position is the sidebar's width.
        state_.setSidebarWidth(position);
        sidebarDragged_ = true;
    });
    // Handle 1 lies between the two widgets and exists only once both are added; handle 0 is
    // always hidden.
    splitter_->handle(1)->installEventFilter(this);

    auto* statusPanel = new QWidget(this);
    statusPanel->setObjectName(QStringLiteral("statusBarPanel"));
    statusPanel->setProperty("panel", QStringLiteral("surface"));
    statusPanel->setAttribute(Qt::WA_StyledBackground);
    statusPanel->setFixedHeight(kBarHeight);
    auto* statusRow = new QHBoxLayout(statusPanel);
    statusRow->setContentsMargins(0, 0, 0, 0);
    status_ = new StatusPanel(statusPanel);
    statusRow->addWidget(status_);
    column->addWidget(statusPanel);

    // Subscribed last, because refresh touches the splitter, menu bar, workspace and status panel
    // built above.
    listenerId_ = state_.addListener([this] { refresh(); });
    connect(&Theme::instance(), &Theme::changed, this, [this] { refresh(); });
    refresh();
}

// The listener captures this view, so it must be gone before the view is, and the state must
// outlive the view.
MainPageView::~MainPageView() { state_.removeListener(listenerId_); }

// Null empties the frame. The old widget is deleted before the new one is added, so the two must
// be different objects.
void MainPageView::setSidebarWidget(QWidget* sidebar) {
    if (sidebar_) {
        sidebarLayout_->removeWidget(sidebar_);
        delete sidebar_;
    }
    sidebar_ = sidebar;
    if (sidebar_) {
        sidebarLayout_->addWidget(sidebar_);
        sidebar_->show();
    }
}

// Replaces only the entry with exactly this view and mode; a view given for every mode has its own
// key and stays. Null just removes the entry.
void MainPageView::setWorkspaceView(UiViewMode view, QWidget* widget, std::optional<AppMode> mode) {
    const auto key = std::make_pair(view, mode);
    if (auto it = views_.find(key); it != views_.end()) {
        workspace_->removeWidget(it->second);
        delete it->second;
        views_.erase(it);
    }
    if (widget) {
        views_[key] = widget;
        workspace_->addWidget(widget);
    }
    // The replaced view may be the one on screen, so the current page is chosen again.
    refresh();
}

QWidget* MainPageView::workspaceView(UiViewMode view) const {
    // The order gives the mode's own view precedence; the key without a mode is tried only after
    // it.
    for (const auto& key : {std::make_pair(view, std::optional<AppMode>(state_.mode())),
                            std::make_pair(view, std::optional<AppMode>())}) {
        if (const auto it = views_.find(key); it != views_.end()) return it->second;
    }
    return nullptr;
}

bool MainPageView::eventFilter(QObject* watched, QEvent* event) {
    // The flag is set only when the handle has moved, so a plain click on it commits nothing.
    if (event->type() == QEvent::MouseButtonRelease && watched == splitter_->handle(1) && sidebarDragged_) {
        sidebarDragged_ = false;
        emit sidebarWidthCommitted(state_.sidebarWidth());
    }
    // The release still goes on to the handle, which needs it to end its drag.
    return QWidget::eventFilter(watched, event);
}

void MainPageView::refresh() {
    const int width = static_cast<int>(state_.sidebarWidth());
    // During a drag the sizes already match and are left alone. Otherwise the total is kept: 300
    // and 900 with a new width of 350 become 350 and 850.
    if (const auto sizes = splitter_->sizes(); sizes.size() == 2 && sizes.at(0) != width) {
        splitter_->setSizes({width, std::max(0, sizes.at(0) + sizes.at(1) - width)});
    }
    // The sidebar panel: surface in the light theme, surface variant otherwise.
    sidebarFrame_->setProperty("panel", Theme::instance().isDark() ? QStringLiteral("surfaceVariant")
                                                                   : QStringLiteral("surface"));
    // Style sheet rules that select on a property are not re-evaluated when it changes, so the
    // style has to be applied afresh.
    sidebarFrame_->style()->unpolish(sidebarFrame_);
    sidebarFrame_->style()->polish(sidebarFrame_);

    MenuContext context;
    context.mode = state_.mode();
    context.view = state_.viewMode();
    // An empty path counts as no project, whereas the flow name below only has to be present.
    context.hasProjectPath = state_.projectDbPath().has_value() && !state_.projectDbPath()->empty();
    context.hasAclProjectPath = state_.aclProjectPath().has_value() && !state_.aclProjectPath()->empty();
    context.hasFlowName = state_.currentFlowName().has_value();
    context.isRunning = state_.isRunning();
    context.isStopping = state_.isStopping();
    context.hasIncompleteRunnableTasks = state_.hasIncompleteRunnableTasks();
    menuBar_->setContext(context, state_.isSaved());

    const auto shown = state_.workspaceView();
    QWidget* widget = shown ? workspaceView(*shown) : nullptr;
    // The empty page covers both cases: the state names no view, or the named view has no widget
    // installed.
    workspace_->setCurrentWidget(widget ? widget : emptyView_);
    status_->showState(state_, state_.viewedVisualizationName());
}

}  // namespace fernhollow::ui
