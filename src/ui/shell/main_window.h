#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QMainWindow>

#include "core/models/app_mode.h"
#include "ui/shell/acl_page_hooks.h"

class QStackedWidget;

namespace fernhollow {
class DuckDbManager;
class MainPageState;
}  // namespace fernhollow

namespace fernhollow::ui {

class DatabaseWorker;
class MainPageView;
class ShellActions;
class StartScreen;

// The application's one window. Its root stack shows the waiting screen, the start screen or the
// main page. Other screens live in it through:
//   - actions():         one QAction per ShellCommand; register the handler of your command
//                        (setHandler) and it becomes enabled in the menus and toolbar;
//   - pageState():       the main page state (view mode, project, saved and run flags);
//   - setSidebarWidget() and setWorkspaceView(view, widget): your widgets in the frame;
//   - databaseWorker():  the one thread for every statement on the open project.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(DuckDbManager& database, QWidget* parent = nullptr);
    ~MainWindow() override;

    ShellActions& actions() const { return *actions_; }
    DatabaseWorker& databaseWorker() const { return *worker_; }
    MainPageState& pageState() const { return *pageState_; }
    MainPageView* mainPage() const { return mainPage_; }

    void setSidebarWidget(QWidget* sidebar);
    void setWorkspaceView(UiViewMode view, QWidget* widget, std::optional<AppMode> mode = std::nullopt);
    // What the ACL mode's screens offer each other.
    AclPageHooks& aclHooks() { return aclHooks_; }

    // Root screens.
    void showWaitingScreen();
    void showStartScreen();
    void showMainPage();
    QStackedWidget* rootStack() const { return root_; }
    StartScreen* startScreen() const { return startScreen_; }

    // Asked when the user closes the window: false keeps it open (the guard then runs the exit
    // dialogs itself and closes the window when they allow it).
    void setCloseGuard(std::function<bool()> guard) { closeGuard_ = std::move(guard); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Watches the window's dialogs close (see the constructor).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<ShellActions> actions_;
    std::unique_ptr<DatabaseWorker> worker_;
    std::unique_ptr<MainPageState> pageState_;
    QStackedWidget* root_;
    QWidget* waiting_;
    StartScreen* startScreen_;
    MainPageView* mainPage_;
    std::function<bool()> closeGuard_;
    AclPageHooks aclHooks_;
};

}  // namespace fernhollow::ui
