#pragma once

#include <optional>
#include <string>

#include "core/shell/main_page_state.h"

namespace fernhollow {

// The left part of the main page's status bar: the project label and the context of the view.
struct StatusBarContent {
    enum class ValueColor { purple, green, blue, orange, teal, secondary };
    struct Context {
        std::string label;                 // "Flow", "SQL Script", "Table", "Log", "Visualization", "AI Explorer"
        std::optional<std::string> value;  // shown in double quotation marks; none for "AI Explorer"
        ValueColor color;
    };
    std::string projectLabel;  // "Fernhollow Name"
    std::string projectValue;  // the project name, or "Untitled"
    std::optional<Context> context;
};

class StatusBarModel {
public:
    // Own mode. `visualizationName` is the name of the visualization being edited, if any.
    static StatusBarContent content(const MainPageState& state,
                                    const std::optional<std::string>& visualizationName = std::nullopt);
};

}  // namespace fernhollow
