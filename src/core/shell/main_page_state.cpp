/*
 * Keeps the page state and tells its listeners when it changes. Each plain setter compares the new
 * value with the stored one and calls changed() only on a difference, so setting the same value
 * again is silent. Values derived from others, such as project names, are updated before that
 * call, so listeners never see half a change. resetForMode is the exception: it notifies even when
 * nothing differed.
 */
#include "core/shell/main_page_state.h"

#include <algorithm>

#include "core/duckdb/fernhollow_project_lifecycle.h"
#include "core/shell/recent_acl_projects.h"

namespace fernhollow {

namespace {
// Reports whether the field really changed, which lets a setter use the call as its condition for
// notifying.
template <class T>
bool assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

// SqlScriptRef has no operator==, so both fields are compared here. Past the first check both are
// set or both are empty, so testing `a` alone is enough before dereferencing both.
bool sameScript(const std::optional<MainPageState::SqlScriptRef>& a,
                const std::optional<MainPageState::SqlScriptRef>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->scriptId == b->scriptId && a->name == b->name);
}
}  // namespace

void MainPageState::resetForMode(AppMode mode) {
    // The assignment below resets every member, so whatever must survive is carried over in
    // locals. A new member is reset automatically unless it is added here.
    auto listeners = std::move(listeners_);
    // Keeping the counter prevents an id already handed out from being given to a second listener.
    const int nextId = nextListenerId_;
    const double width = sidebarWidth_;
    *this = MainPageState(mode);
    listeners_ = std::move(listeners);
    nextListenerId_ = nextId;
    sidebarWidth_ = width;
    changed();
}

void MainPageState::setViewMode(UiViewMode view) {
    if (assign(viewMode_, view)) changed();
}

void MainPageState::setSaved(bool saved) {
    if (assign(isSaved_, saved)) changed();
}

void MainPageState::setProject(const std::optional<std::string>& path) {
    std::optional<std::string> name;
    if (path) name = FernhollowProjectOpener::projectNameFor(*path);
    // Stored first because || would skip a second assign. Going from /a/x to /b/x leaves the name
    // equal, yet the changed path must still notify.
    const bool pathChanged = assign(projectDbPath_, path);
    if (assign(projectName_, name) || pathChanged) changed();
}

void MainPageState::setAclProject(const std::optional<std::string>& path) {
    // Taking the same project again keeps its lists and the script on view.
    if (aclProjectPath_ == path) return;
    aclProjectPath_ = path;
    aclProjectName_.reset();
    if (path) aclProjectName_ = RecentAclProjectsManager::formatProjectName(*path);
    aclLists_ = {};
    currentAclScript_.reset();
    changed();
}

void MainPageState::setAclLists(AclProjectLists lists) {
    if (assign(aclLists_, lists)) changed();
}

void MainPageState::setAclLoading(bool loading) {
    if (assign(isAclLoading_, loading)) changed();
}

void MainPageState::setCurrentAclScript(const std::optional<std::string>& script) {
    if (assign(currentAclScript_, script)) changed();
}

void MainPageState::setMonitoring(bool monitoring) {
    if (assign(isMonitoring_, monitoring)) changed();
}

void MainPageState::setCurrentFlow(const std::optional<std::string>& flowId, const std::optional<std::string>& name) {
    // Both fields must be assigned before the test, as in setProject; a rename under the same id
    // also notifies.
    const bool idChanged = assign(currentFlowId_, flowId);
    if (assign(currentFlowName_, name) || idChanged) changed();
}

void MainPageState::setCurrentSqlScript(const std::optional<SqlScriptRef>& script) {
    if (sameScript(currentSqlScript_, script)) return;
    currentSqlScript_ = script;
    changed();
}

void MainPageState::setViewedTableName(const std::optional<std::string>& table) {
    if (assign(viewedTableName_, table)) changed();
}

void MainPageState::setViewedLogName(const std::optional<std::string>& log) {
    if (assign(viewedLogName_, log)) changed();
}

void MainPageState::setViewedVisualizationName(const std::optional<std::string>& name) {
    if (assign(viewedVisualizationName_, name)) changed();
}

void MainPageState::setHasProjectTables(bool hasTables) {
    if (assign(hasProjectTables_, hasTables)) changed();
}

void MainPageState::setFlowRunning(bool running) {
    if (assign(isFlowRunning_, running)) changed();
}

void MainPageState::setScriptRunning(bool running) {
    if (assign(isScriptRunning_, running)) changed();
}

void MainPageState::setStopRequested(bool requested) {
    if (assign(isStopRequested_, requested)) changed();
}

void MainPageState::setHasIncompleteRunnableTasks(bool incomplete) {
    if (assign(hasIncompleteRunnableTasks_, incomplete)) changed();
}

// In ACL mode a set currentSqlScript_ does not make the code view appear; only currentAclScript_
// counts there. Views that reach the default case need nothing and are always shown.
std::optional<UiViewMode> MainPageState::workspaceView() const {
    bool shown = true;
    switch (viewMode_) {
        case UiViewMode::ViewCode:
            shown = mode_ == AppMode::ACL_Analytics ? currentAclScript_.has_value() : currentSqlScript_.has_value();
            break;
        case UiViewMode::ViewData: shown = viewedTableName_.has_value(); break;
        case UiViewMode::ViewLog: shown = viewedLogName_.has_value(); break;
        case UiViewMode::AI_Explorer: shown = mode_ == AppMode::Fernhollow && projectDbPath_.has_value(); break;
        default: break;
    }
    if (!shown) return std::nullopt;
    return viewMode_;
}

double MainPageState::clampSidebarWidth(double width) { return std::clamp(width, kMinSidebarWidth, kMaxSidebarWidth); }

void MainPageState::setSidebarWidth(double width) {
    // Clamped before comparing: at 540, a request for 600 becomes 540 again and notifies nobody.
    if (assign(sidebarWidth_, clampSidebarWidth(width))) changed();
}

// The entry is stored under the current counter value and that same value is returned; the first
// id is 1.
int MainPageState::addListener(std::function<void()> listener) {
    listeners_.emplace_back(nextListenerId_, std::move(listener));
    return nextListenerId_++;
}

void MainPageState::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void MainPageState::changed() {
    // A listener may remove itself or add another while we notify.
    const auto snapshot = listeners_;
    // Listeners added during this round wait for the next change, and one removed during it is
    // still called from the copy.
    for (const auto& [id, listener] : snapshot) listener();
}

}  // namespace fernhollow
