#pragma once

#include <optional>
#include <string>

#include "core/shell/main_page_state.h"

namespace fernhollow {

// The left part of the main page's status bar: the project label and the context of the view.
struct StatusBarContent {
    enum class ValueColor { purple, green, blue, orange, teal, secondary, red };
    struct Context {
        std::string label;                 // "Flow", "SQL Script", "Table", "Log", "Visualization", "AI Explorer"
        std::optional<std::string> value;  // shown in double quotation marks; none for "AI Explorer"
        ValueColor color;
    };
    // A text button in the bar (underlined); `key` names what it does.
    struct Link {
        std::string text;
        std::string key;  // "selectAclProject", "saveFlow"
        ValueColor color;
    };
    std::string projectLabel;  // "Fernhollow Name", "ACL Project Name"
    std::string projectValue;  // the project name, or "Untitled"
    // ACL mode without a project: the link to choose one stands instead of the project label.
    std::optional<Link> projectLink;
    std::optional<Context> context;
    // ACL mode, flow view, flow not yet saved: the link that saves it stands as the context.
    std::optional<Link> contextLink;
};

class StatusBarModel {
public:
    // `visualizationName` is the name of the visualization being edited, if any.
    static StatusBarContent content(const MainPageState& state,
                                    const std::optional<std::string>& visualizationName = std::nullopt);
};

}  // namespace fernhollow
