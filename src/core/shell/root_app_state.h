#pragma once

#include <optional>
#include <string>

#include "core/models/app_mode.h"
#include "core/models/app_settings.h"

namespace fernhollow {

// What the start screen returns: a mode, whether a new project is wanted, and a recent path.
struct ModeSelectionResult {
    AppMode mode = AppMode::NotSelected;
    bool createNew = false;
    std::optional<std::string> path;
};

// The start-up handler a start screen result leads to.
enum class StartupHandler {
    none,
    qxNewProject, qxPickExisting, qxOpenPath,
    aclNewProject, aclPickExisting, aclOpenPath,
};

// What the window's root shows.
enum class RootScreen { loading, modeSelection, mainPage };

// The root of the window: the settings of the process, the chosen mode and project, and the
// command-line path. Decides what the window shows; the view carries the decisions out.
class RootAppState {
public:
    // The command-line path and whether it names a project (".qxj" in any case).
    explicit RootAppState(std::optional<std::string> commandLinePath = std::nullopt);

    static bool isQxjPath(const std::string& path);
    static StartupHandler handlerFor(const ModeSelectionResult& result);
    // "Fernhollow", "ACL_Analytics", "NotSelected" (the log's form).
    static std::string modeName(AppMode mode);

    const AppSettings& settings() const { return settings_; }
    AppSettings& settings() { return settings_; }
    bool isLoading() const { return loading_; }
    AppMode mode() const { return mode_; }
    const std::optional<std::string>& pickedPath() const { return pickedPath_; }
    bool openExistingProject() const { return openExistingProject_; }
    bool showAclProjectPrompt() const { return showAclProjectPrompt_; }
    const std::optional<std::string>& commandLinePath() const { return commandLinePath_; }
    bool isQxjFile() const { return isQxjFile_; }
    RootScreen screen() const;

    // The settings have loaded: true when the start screen is to be shown, false when the
    // command line named a project (the own mode is chosen at once).
    bool settingsLoaded(AppSettings settings);
    void replaceSettings(AppSettings settings) { settings_ = std::move(settings); }

    // A handler chose a mode and project (the main page is built next).
    void choose(AppMode mode, std::optional<std::string> path);
    // The page went back to the start screen (after a close).
    void backToModeSelection();
    void clearPickedPath() { pickedPath_.reset(); }
    void clearStartupSelection();

    // The command-line file for a new main page: only the first page takes it; later pages get
    // none, so a closed project's command-line file is not opened again.
    std::optional<std::string> takeCommandLinePathForPage();

    // True the first time when the setting asks for the update check.
    bool scheduleUpdateCheck();

private:
    AppSettings settings_;
    bool loading_ = true;
    AppMode mode_ = AppMode::NotSelected;
    std::optional<std::string> pickedPath_;
    bool openExistingProject_ = false;
    bool showAclProjectPrompt_ = false;
    std::optional<std::string> commandLinePath_;
    bool isQxjFile_ = false;
    bool commandLinePathTaken_ = false;
    bool updateCheckScheduled_ = false;
};

}  // namespace fernhollow
