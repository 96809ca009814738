#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/shell/closing_decisions.h"
#include "core/shell/recent_projects.h"
#include "core/shell/root_app_state.h"

namespace fernhollow::ui {

class MainWindow;
class SetupGuidePanel;

// Drives the window through the root states: settings load, start screen, the start-up handlers
// (create, pick or open a project, with the write-ahead-log recovery), the main page, closing the
// project and leaving the application. Everything runs on the UI thread; every statement goes
// through the window's database worker.
class ShellController : public QObject {
    Q_OBJECT
public:
    // Saves the unsaved work of one kind and reports the error, or none once saved.
    using SaveHandler = std::function<void(std::function<void(std::optional<std::string> error)> done)>;
    // Picks a file: (title, name filter) -> path, or "" when cancelled.
    using FileChooser = std::function<QString(const QString& title, const QString& filter)>;

    ShellController(MainWindow& window, std::optional<std::string> commandLinePath, QObject* parent = nullptr);
    ~ShellController() override;

    // Loads the settings (with the start-up progress dialog) and goes on to the start screen, or
    // straight to the main page for a project named on the command line. No splash is shown.
    void start();
    // Re-reads the settings file and applies it (theme, start screen sections).
    void reloadSettings();
    // Applies the settings in memory to the views again, without reading the file.
    void refreshSettingsViews() { applySettingsToViews(); }
    // Runs once per application run after the settings load, when the update switch is on.
    void setStartupUpdateCheck(std::function<void()> check) { startupUpdateCheck_ = std::move(check); }

    RootAppState& rootState() { return root_; }
    MainWindow& window() { return window_; }

    // Other screens plug in what only they can do.
    void setSaveHandler(SaveTarget target, SaveHandler handler);
    void setFlowFileLoader(std::function<void(const std::string& path)> loader) { flowFileLoader_ = std::move(loader); }
    void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }
    void setRecentFolders(RecentListStorage::Folders folders) { recentFolders_ = std::move(folders); }
    // How long the closing clean-up runs before Force close is offered.
    void setForceCloseAfterMs(int ms) { forceCloseAfterMs_ = ms; }

    // Another ACL project for the page: asks about the canvas's work, then for the project file.
    void selectAclProject();

    // The two commands that end the work on a project.
    void closeAllProjectFiles();
    void exitApplication();

signals:
    void startScreenShown();
    void mainPageShown();
    void projectOpened(const QString& path);
    void projectClosed();
    void applicationExiting();
    // After the settings reached the views (start-up, reload, refresh).
    void settingsApplied();

private:
    void showModeSelection();
    void dispatch(const ModeSelectionResult& result);
    void newProject();
    void pickExistingProject();
    void openProjectPath(const std::string& path);
    void openAclPath(const std::string& path);
    void pickAclProject();
    // Test-opens the project on the worker; a log-replay failure goes through the recovery dialog.
    void verifyOpenable(const std::string& path, std::function<void()> ok, std::function<void()> declined,
                        std::function<void(const std::string& error)> failed);
    void choose(AppMode mode, std::optional<std::string> path);
    void openMainPage();
    void openProjectOnPage(const std::string& path, bool announce);
    void openAclProjectOnPage(const std::string& path);
    void loadCommandLineFile(const std::string& path);
    void showErrorDialog(const QString& title, const QString& message, std::function<void()> closed = {});

    void ensureCanCloseWhileBusy(bool exiting, std::function<void()> proceed);
    void waitForIdle(int remainingMs, std::function<void()> then);
    void saveDirty(std::function<void(std::optional<std::string> error)> done);
    void runCleanup(std::function<void(ProjectCleanupOutcome)> done);
    void closeDatabase(bool skipCheckpoint, const char* warningPrefix, std::function<void()> done);
    void showExitDialog(const QString& error);
    void finishExit();

    QString chooseFile(const QString& title, const QString& filter);
    void applySettingsToViews();
    void dismissSetupGuide();

    MainWindow& window_;
    RootAppState root_;
    RecentListStorage::Folders recentFolders_;
    std::function<void(const std::string&)> flowFileLoader_;
    FileChooser fileChooser_;
    std::function<void()> startupUpdateCheck_;
    std::map<SaveTarget, SaveHandler> saveHandlers_;
    int forceCloseAfterMs_ = 20000;
    SetupGuidePanel* startGuide_;
    SetupGuidePanel* pageGuide_;
    int pageStateListener_ = 0;
    bool closing_ = false;
    bool exiting_ = false;
};

}  // namespace fernhollow::ui
