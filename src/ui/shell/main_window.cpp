#include "ui/shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/models/benford_analysis_definitions.h"
#include "core/shell/main_page_state.h"
#include "ui/shell/blank_workspace_view.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/new_submenu.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/start_screen.h"

namespace fernhollow::ui {

MainWindow::MainWindow(DuckDbManager& database, QWidget* parent)
    : QMainWindow(parent),
      actions_(std::make_unique<ShellActions>()),
      worker_(std::make_unique<DatabaseWorker>(database)),
      pageState_(std::make_unique<MainPageState>(AppMode::Fernhollow)) {
    // The page state names the project the user holds: reads posted from the window run against it.
    worker_->setHeldProject([this] { return pageState_->projectDbPath(); });
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Fernhollow"));
    setMinimumSize(900, 600);
    resize(1280, 800);
    for (int i = 0; i < kShellCommandCount; ++i) addAction(actions_->action(static_cast<ShellCommand>(i)));
    // Ctrl+S saves what is on view: the script in the code view, the flow elsewhere.
    const auto routeSave = [this] {
        actions_->routeSharedShortcut(pageState_->viewMode() == UiViewMode::ViewCode ? ShellCommand::saveScript
                                                                                     : ShellCommand::saveFlow);
    };
    routeSave();
    pageState_->addListener(routeSave);
    actions_->setHandler(ShellCommand::newSubmenu, [this] { showNewSubmenu(this, pageState_->mode(), *actions_); });

    root_ = new QStackedWidget(this);
    root_->setObjectName(QStringLiteral("rootStack"));
    waiting_ = new QWidget(root_);
    waiting_->setObjectName(QStringLiteral("waitingScreen"));
    auto* waitingLayout = new QVBoxLayout(waiting_);
    waitingLayout->addWidget(new BusySpinner(36, waiting_), 0, Qt::AlignCenter);
    root_->addWidget(waiting_);
    startScreen_ = new StartScreen(*actions_, root_);
    root_->addWidget(startScreen_);
    mainPage_ = new MainPageView(*pageState_, *actions_, root_);
    root_->addWidget(mainPage_);
    mainPage_->setWorkspaceView(UiViewMode::Blank, new BlankWorkspaceView(*pageState_, *actions_));
    setCentralWidget(root_);
    showWaitingScreen();
    // A dialog of the window that closes hands the keyboard back to it, so its shortcuts (Ctrl+Z
    // right after a confirmed delete) work without a click first: without a window manager to
    // do it, the focus would stay nowhere.
    qApp->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow() && dialog->parentWidget() && dialog->parentWidget()->window() == this) {
            QTimer::singleShot(0, this, [this] {
                const QWidget* active = QApplication::activeWindow();
                if (isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
                    (!active || !active->isVisible()))
                    activateWindow();
            });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

MainWindow::~MainWindow() {
    // The views observe the page state: remove them before the state goes. Views that clear their
    // commands while going must not make the others rebuild inside a window being torn down.
    actions_->blockSignals(true);
    delete takeCentralWidget();
}

void MainWindow::setSidebarWidget(QWidget* sidebar) { mainPage_->setSidebarWidget(sidebar); }

void MainWindow::setWorkspaceView(UiViewMode view, QWidget* widget, std::optional<AppMode> mode) {
    mainPage_->setWorkspaceView(view, widget, mode);
}

void MainWindow::showWaitingScreen() { root_->setCurrentWidget(waiting_); }

void MainWindow::showStartScreen() { root_->setCurrentWidget(startScreen_); }

void MainWindow::showMainPage() {
    // The field rules report the Benford results layout of the mode the page works in.
    benfordUsesAclOutputFields = pageState_->mode() == AppMode::ACL_Analytics;
    root_->setCurrentWidget(mainPage_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeGuard_ && !closeGuard_()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace fernhollow::ui
