/*
 * Holds the start-up decisions of the window as plain state: which screen to show, which handler
 * to run and which project to open. It begins in the loading state until settingsLoaded stores the
 * settings and either selects a mode from the command line or asks for the start screen. After
 * that, choose and backToModeSelection move between the start screen and the main page. Two
 * one-way flags outlive those moves.
 */
#include "core/shell/root_app_state.h"

#include <algorithm>

namespace fernhollow {

// The file test reads the member, since the parameter has been moved from. Members initialise in
// declaration order, so commandLinePath_ must stay declared before isQxjFile_.
RootAppState::RootAppState(std::optional<std::string> commandLinePath)
    : commandLinePath_(std::move(commandLinePath)),
      isQxjFile_(commandLinePath_ && isQxjPath(*commandLinePath_)) {}

bool RootAppState::isQxjPath(const std::string& path) {
    // Without this check size() - 4 would wrap around and substr would throw.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".qxj";
}

// A path outranks createNew: a result with both set opens the path.
StartupHandler RootAppState::handlerFor(const ModeSelectionResult& result) {
    const bool hasPath = result.path.has_value();
    switch (result.mode) {
        case AppMode::Fernhollow:
            if (hasPath) return StartupHandler::qxOpenPath;
            return result.createNew ? StartupHandler::qxNewProject : StartupHandler::qxPickExisting;
        case AppMode::ACL_Analytics:
            if (hasPath) return StartupHandler::aclOpenPath;
            return result.createNew ? StartupHandler::aclNewProject : StartupHandler::aclPickExisting;
        case AppMode::NotSelected:
            break;
    }
    return StartupHandler::none;
}

std::string RootAppState::modeName(AppMode mode) {
    switch (mode) {
        case AppMode::Fernhollow: return "Fernhollow";
        case AppMode::ACL_Analytics: return "ACL_Analytics";
        case AppMode::NotSelected: break;
    }
    return "NotSelected";
}

RootScreen RootAppState::screen() const {
    if (loading_) return RootScreen::loading;
    return mode_ == AppMode::NotSelected ? RootScreen::modeSelection : RootScreen::mainPage;
}

// In the command-line case pickedPath_ stays unset; the page gets its file from
// takeCommandLinePathForPage.
bool RootAppState::settingsLoaded(AppSettings settings) {
    settings_ = std::move(settings);
    loading_ = false;
    showAclProjectPrompt_ = true;
    if (isQxjFile_ && commandLinePath_) {
        mode_ = AppMode::Fernhollow;
        openExistingProject_ = true;
        return false;
    }
    return true;
}

void RootAppState::choose(AppMode mode, std::optional<std::string> path) {
    mode_ = mode;
    pickedPath_ = std::move(path);
}

// Leaves commandLinePathTaken_ set, so the next page does not receive the command-line file.
void RootAppState::backToModeSelection() {
    mode_ = AppMode::NotSelected;
    pickedPath_.reset();
    openExistingProject_ = false;
    showAclProjectPrompt_ = true;
}

// Keeps mode_, so the main page stays on view.
void RootAppState::clearStartupSelection() {
    showAclProjectPrompt_ = false;
    pickedPath_.reset();
}

std::optional<std::string> RootAppState::takeCommandLinePathForPage() {
    if (commandLinePathTaken_) return std::nullopt;
    commandLinePathTaken_ = true;
    return commandLinePath_;
}

// A disabled setting does not use up the single chance: a later call can still return true once it
// is enabled.
bool RootAppState::scheduleUpdateCheck() {
    if (updateCheckScheduled_ || !settings_.checkForUpdatesOnStartup) return false;
    updateCheckScheduled_ = true;
    return true;
}

}  // namespace fernhollow
