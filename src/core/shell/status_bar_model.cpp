/*
 * Builds the left part of the status bar from the page state. The project part is filled first,
 * then the context that fits the current view. Nothing is stored or changed: each call starts from
 * an empty content and sets just the fields that apply. ACL mode without a project returns early
 * with its link, so no view context stands beside it.
 */
#include "core/shell/status_bar_model.h"

#include "core/utils/config_text.h"

namespace fernhollow {

StatusBarContent StatusBarModel::content(const MainPageState& state,
                                         const std::optional<std::string>& visualizationName) {
    using Color = StatusBarContent::ValueColor;
    StatusBarContent out;
    const bool acl = state.mode() == AppMode::ACL_Analytics;
    if (acl) {
        if (!state.aclProjectName()) {
            out.projectLink = {{"No Project selected yet - Click here to select one", "selectAclProject", Color::red}};
            return out;
        }
        out.projectLabel = "ACL Project Name";
        // The file's own extension as its name writes it (Audit.ACL, audit.acl).
        const std::string& path = state.aclProjectPath().value_or("");
        // The test ignores case but the copy keeps it: a path ending in "Audit.ACL" gives ".ACL".
        // A passed test means at least four characters, so the subtraction cannot underflow; a
        // missing path falls back to ".acl".
        const bool named = config_text::endsWith(config_text::toLower(path), ".acl");
        const std::string extension = named ? path.substr(path.size() - 4) : ".acl";
        out.projectValue = *state.aclProjectName() + extension;
    } else {
        out.projectLabel = "Fernhollow Name";
        out.projectValue = state.projectName().value_or("Untitled");
    }
    // A view with nothing to name leaves the context unset, apart from the unsaved flow in ACL
    // mode, which gets a link instead.
    switch (state.viewMode()) {
        case UiViewMode::ViewFlow:
            if (state.currentFlowName()) {
                out.context = {{"Flow", *state.currentFlowName(), Color::purple}};
            } else if (acl) {
                out.contextLink = {{"Flow: (Not yet saved - click here to save it)", "saveFlow", Color::orange}};
            }
            break;
        case UiViewMode::ViewCode:
            if (acl) {
                if (const auto& script = state.currentAclScript()) out.context = {{"SQL Script", *script, Color::green}};
            } else if (const auto& script = state.currentSqlScript()) {
                // A script without a name still shows as "Unnamed"; only a missing script leaves
                // the context out.
                out.context = {{"SQL Script", script->name.empty() ? "Unnamed" : script->name, Color::green}};
            }
            break;
        case UiViewMode::ViewData:
            if (state.viewedTableName()) out.context = {{"Table", *state.viewedTableName(), Color::blue}};
            break;
        case UiViewMode::ViewLog:
            if (state.viewedLogName()) out.context = {{"Log", *state.viewedLogName(), Color::orange}};
            break;
        case UiViewMode::ViewVisualization:
            out.context = {{"Visualization", visualizationName.value_or("New Visualization"), Color::teal}};
            break;
        case UiViewMode::AI_Explorer:
            out.context = {{"AI Explorer", std::nullopt, Color::secondary}};
            break;
        case UiViewMode::Blank:
            break;
    }
    return out;
}

}  // namespace fernhollow
