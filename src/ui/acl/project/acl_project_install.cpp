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
#include "ui/page/flow_page.h"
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
        action_ = new QAction(QStringLiteral("Recent ACL Projects"), this);
        action_->setObjectName(QStringLiteral("action_recentAclProjects"));
        action_->setIcon(IconFont::icon(QStringLiteral("history"), Theme::instance().color(ColorRole::icon)));
        connect(action_, &QAction::triggered, this, [this] { showRecentMenu(page_, false); });
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ActionAdded && page_.window().pageState().mode() == AppMode::ACL_Analytics) {
            QMenu* menu = static_cast<QActionEvent*>(event)->action()->menu();
            if (menu && menu->objectName() == QStringLiteral("menu_file") && !menu->actions().contains(action_)) {
                // With the project entries, just before "Close ACL Project".
                QAction* close = page_.window().actions().action(ShellCommand::closeProject);
                menu->insertAction(menu->actions().contains(close) ? close : nullptr, action_);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    AclProjectPage& page_;
    QAction* action_;
};

// The empty workspace of ACL mode: the page's own blank view with the project choices above it,
// also while a project is open (choosing another one asks about the canvas's work first).
QWidget* aclBlankView(AclProjectPage& page, MainWindow& window, ShellController& shell) {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("aclBlankWorkspace"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 0);
    bar->addStretch(1);
    auto* select = new QPushButton(QStringLiteral("Select ACL Project"), view);
    select->setObjectName(QStringLiteral("selectAclProjectButton"));
    select->setIcon(IconFont::icon(QStringLiteral("folder_open"), Theme::instance().color(ColorRole::onPrimary)));
    select->setCursor(Qt::PointingHandCursor);
    QObject::connect(select, &QPushButton::clicked, &page, [&shell] { shell.selectAclProject(); });
    bar->addWidget(select);
    auto* recent = new QPushButton(QStringLiteral("Recent ACL Projects"), view);
    recent->setObjectName(QStringLiteral("recentAclProjectsButton"));
    recent->setIcon(IconFont::icon(QStringLiteral("history"), Theme::instance().color(ColorRole::onPrimary)));
    recent->setCursor(Qt::PointingHandCursor);
    QObject::connect(recent, &QPushButton::clicked, &page, [&page] { showRecentMenu(page, true); });
    bar->addWidget(recent);
    column->addLayout(bar);
    column->addWidget(new BlankWorkspaceView(window.pageState(), window.actions(), view), 1);
    return view;
}

}  // namespace

AclProjectPage* installAclProjectPage(const AclModeParts& parts) {
    auto* page = new AclProjectPage(parts.window, parts.flow, parts.page.files());
    new AclSidebarActions(*page, parts.sidebar);
    page->setStartupRequestDropper([&shell = parts.shell] { shell.rootState().clearStartupSelection(); });
    new RecentEntryInFileMenu(*page, parts.window.mainPage()->menuBarView()->menuBar());
    parts.window.setWorkspaceView(UiViewMode::Blank, aclBlankView(*page, parts.window, parts.shell), AppMode::ACL_Analytics);
    return page;
}

}  // namespace fernhollow::ui
