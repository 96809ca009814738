#include "core/shell/status_bar_model.h"

namespace fernhollow {

StatusBarContent StatusBarModel::content(const MainPageState& state,
                                         const std::optional<std::string>& visualizationName) {
    using Color = StatusBarContent::ValueColor;
    StatusBarContent out;
    out.projectLabel = "Fernhollow Name";
    out.projectValue = state.projectName().value_or("Untitled");
    switch (state.viewMode()) {
        case UiViewMode::ViewFlow:
            if (state.currentFlowName()) out.context = {{"Flow", *state.currentFlowName(), Color::purple}};
            break;
        case UiViewMode::ViewCode:
            if (const auto& script = state.currentSqlScript()) {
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
