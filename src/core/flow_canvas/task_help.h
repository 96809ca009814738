#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/models/app_mode.h"

namespace fernhollow {

// The help text and a worked example of one task type; the mode texts replace the general one
// in their mode when present.
struct TaskHelpEntry {
    const char* name;
    const char* description;
    const char* aclDescription;  // or nullptr
    const char* sqlDescription;  // or nullptr
    const char* example;

    // The text the help and the ribbon tooltip show in `mode`.
    std::string textFor(AppMode mode) const;
};

// Every task type's help, in the order the help lists them (the ribbon's order).
const std::vector<TaskHelpEntry>& taskHelpEntries();
// The entry of a display name (exact), or nullptr.
const TaskHelpEntry* taskHelpFor(std::string_view name);

// "Python" never shows; ACL mode leaves out the types that only run as SQL. A name the palette
// does not know is shown.
bool isHelpTaskVisibleForMode(std::string_view name, AppMode mode);
// The names of taskHelpEntries() that `mode` shows, order kept.
std::vector<std::string> ribbonTaskOrderVisible(AppMode mode);

// The ribbon tile's tooltip: the name, an empty line and the mode's text; the bare name when the
// type has no help.
std::string taskRibbonTooltipMessage(std::string_view name, AppMode mode);

}  // namespace fernhollow
