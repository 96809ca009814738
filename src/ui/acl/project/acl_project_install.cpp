/*
 * Puts together the ACL mode's project page and what hangs on it: the sidebar actions, the File
 * menu's recent projects entry, the blank workspace and the welcome over the flow canvas. The page
 * is created first because the sidebar actions, menu entry and blank workspace are given it. Both
 * welcomes listen to MainPageState and decide through aclWelcomeWanted, so they appear and vanish
 * by the same rule. Each removes its listener in its destructor, so the state must outlive them.
 */
#include "ui/acl/project/acl_project_install.h"

#include <QAction>
#include <QActionEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "ui/acl/acl_mode.h"
#include "ui/acl/project/acl_project_page.h"
#include "ui/acl/project/acl_sidebar_actions.h"
#include "ui/acl/project/recent_acl_projects_menu.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/page/flow_page.h"
#include "ui/shell/acl_welcome_card.h"
#include "ui/shell/blank_workspace_view.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/session/shell_controller.h"
#include "ui/shell/menu_bar_view.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// Shared by the File menu entry, the welcome card and the button, which differ in centerOnScreen.
// Both callbacks hold page by reference, so the page must outlive the open menu.
void showRecentMenu(AclProjectPage& page, bool centerOnScreen) {
    MainWindow* window = &page.window();
    RecentAclProjectsMenu::showSubmenu(
        window, centerOnScreen, page.recentFolders(),
        [&page, window] { RecentAclProjectsMenu::clearProjects(window, page.recentFolders()); },
        [&page](const std::string& path) { RecentAclProjectOpener::openProject(page, path); });
}

// The File menu is built afresh whenever the page's context changes; in ACL mode each new one
// gets the recent projects entry.
class RecentEntryInFileMenu : public QObject {
public:
    RecentEntryInFileMenu(AclProjectPage& page, QMenuBar* bar) : QObject(bar), page_(page) {
        // One action serves each new File menu in turn. This object owns it, so it survives when a
        // menu holding it is deleted.
        action_ = new QAction(QStringLiteral("Recent ACL Projects"), this);
        action_->setObjectName(QStringLiteral("action_recentAclProjects"));
        action_->setIcon(IconFont::icon(QStringLiteral("history"), Theme::instance().color(ColorRole::icon)));
        connect(action_, &QAction::triggered, this, [this] { showRecentMenu(page_, false); });
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type check has to come before the cast, since the filter sees the bar's other events
        // too.
        if (event->type() == QEvent::ActionAdded && page_.window().pageState().mode() == AppMode::ACL_Analytics) {
            QMenu* menu = static_cast<QActionEvent*>(event)->action()->menu();
            if (menu && menu->objectName() == QStringLiteral("menu_file") && !menu->actions().contains(action_)) {
                // With the project entries, just before "Close ACL Project".
                QAction* close = page_.window().actions().action(ShellCommand::closeProject);
                // insertAction with null appends, so the entry lands at the end unless the menu
                // already held the close action when it was added to the bar.
                menu->insertAction(menu->actions().contains(close) ? close : nullptr, action_);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    AclProjectPage& page_;
    QAction* action_;
};

// The welcome is shown while the start-up asked for an ACL project and none is open.
bool aclWelcomeWanted(const MainPageState& state, ShellController& shell) {
    // An empty path counts as none. With the prompt flag set in ACL mode, an absent path or ""
    // gives true; an open project, another mode or a cleared flag gives false.
    return state.mode() == AppMode::ACL_Analytics && shell.rootState().showAclProjectPrompt() &&
           (!state.aclProjectPath() || state.aclProjectPath()->empty());
}

// The empty workspace of ACL mode: the welcome card while no project is open; with one open, the
// page's own blank view with the project choices above it (choosing another one asks about the
// canvas's work first).
class AclBlankWorkspace : public QWidget {
public:
    AclBlankWorkspace(AclProjectPage& page, MainWindow& window, ShellController& shell)
        : state_(window.pageState()), shell_(shell) {
        setObjectName(QStringLiteral("aclBlankWorkspace"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        welcome_ = new AclWelcomeCard([&shell] { shell.selectAclProject(); }, [&page] { showRecentMenu(page, true); },
                                      this);
        column->addWidget(welcome_, 1);
        chooser_ = new QWidget(this);
        auto* rows = new QVBoxLayout(chooser_);
        rows->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(12, 12, 12, 0);
        bar->addStretch(1);
        auto* select = new QPushButton(QStringLiteral("Select ACL Project"), chooser_);
        select->setObjectName(QStringLiteral("selectAclProjectButton"));
        select->setIcon(IconFont::icon(QStringLiteral("folder_open"), Theme::instance().color(ColorRole::onPrimary)));
        select->setCursor(Qt::PointingHandCursor);
        QObject::connect(select, &QPushButton::clicked, &page, [&shell] { shell.selectAclProject(); });
        bar->addWidget(select);
        auto* recent = new QPushButton(QStringLiteral("Recent ACL Projects"), chooser_);
        recent->setObjectName(QStringLiteral("recentAclProjectsButton"));
        recent->setIcon(IconFont::icon(QStringLiteral("history"), Theme::instance().color(ColorRole::onPrimary)));
        recent->setCursor(Qt::PointingHandCursor);
        // With page as the context the connection ends when the page goes, so the lambda does not
        // run on a dead reference.
        QObject::connect(recent, &QPushButton::clicked, &page, [&page] { showRecentMenu(page, true); });
        bar->addWidget(recent);
        rows->addLayout(bar);
        rows->addWidget(new BlankWorkspaceView(window.pageState(), window.actions(), chooser_), 1);
        column->addWidget(chooser_, 1);
        // The listener reports later changes, so follow runs once by hand for the state at the
        // start.
        listenerId_ = state_.addListener([this] { follow(); });
        follow();
    }
    ~AclBlankWorkspace() override { state_.removeListener(listenerId_); }

private:
    void follow() {
        const bool welcome = aclWelcomeWanted(state_, shell_);
        welcome_->setVisible(welcome);
        chooser_->setVisible(!welcome);
    }

    MainPageState& state_;
    ShellController& shell_;
    AclWelcomeCard* welcome_;
    QWidget* chooser_;
    int listenerId_ = 0;
};

// The same welcome inside the flow canvas, with the project choice alone, laid over the canvas
// while no ACL project is open.
class AclCanvasWelcome : public QObject {
public:
    AclCanvasWelcome(QWidget* viewport, MainWindow& window, ShellController& shell)
        : QObject(viewport), viewport_(viewport), state_(window.pageState()), shell_(shell) {
        // The card is a child of the viewport but in no layout, so its size is kept up by the
        // event filter and follow.
        card_ = new AclWelcomeCard([&shell] { shell.selectAclProject(); }, {}, viewport);
        card_->setObjectName(QStringLiteral("aclCanvasWelcome"));
        // Without a project the canvas has nothing to place: its drag prompt stays covered.
        const auto paintBackdrop = [this] { card_->setBackdrop(Theme::instance().color(ColorRole::surface)); };
        paintBackdrop();
        // The backdrop keeps the colour it was given, so each theme change sets it again.
        connect(&Theme::instance(), &Theme::changed, card_, paintBackdrop);
        viewport->installEventFilter(this);
        listenerId_ = state_.addListener([this] { follow(); });
        follow();
    }
    ~AclCanvasWelcome() override { state_.removeListener(listenerId_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Runs for a hidden card as well, so it already fits when shown. The event is passed on,
        // as the viewport needs its own resize.
        if (watched == viewport_ && event->type() == QEvent::Resize) card_->setGeometry(viewport_->rect());
        return QObject::eventFilter(watched, event);
    }

private:
    void follow() {
        const bool shown = aclWelcomeWanted(state_, shell_);
        if (shown) {
            // raise puts the card above the viewport's other children, including those added since
            // it was last shown.
            card_->setGeometry(viewport_->rect());
            card_->raise();
        }
        card_->setVisible(shown);
    }

    QWidget* viewport_;
    MainPageState& state_;
    ShellController& shell_;
    AclWelcomeCard* card_;
    int listenerId_ = 0;
};

}  // namespace

AclProjectPage* installAclProjectPage(const AclModeParts& parts) {
    auto* page = new AclProjectPage(parts.window, parts.flow, parts.page.files());
    new AclSidebarActions(*page, parts.sidebar);
    // The capture binds to the controller that parts refers to, not to parts, which may be gone
    // when the dropper runs.
    page->setStartupRequestDropper([&shell = parts.shell] { shell.rootState().clearStartupSelection(); });
    // Not stored: the menu bar is its parent and deletes it.
    new RecentEntryInFileMenu(*page, parts.window.mainPage()->menuBarView()->menuBar());
    parts.window.setWorkspaceView(UiViewMode::Blank, new AclBlankWorkspace(*page, parts.window, parts.shell),
                                  AppMode::ACL_Analytics);
    // The cast gives null when no view is registered for ViewFlow or it is of another type; the
    // canvas then gets no welcome. The new object belongs to the viewport.
    if (auto* flowView = qobject_cast<FlowWorkspaceView*>(parts.window.mainPage()->workspaceView(UiViewMode::ViewFlow)))
        new AclCanvasWelcome(flowView->canvas()->viewport(), parts.window, parts.shell);
    return page;
}

}  // namespace fernhollow::ui
