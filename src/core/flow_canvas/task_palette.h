#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/models/app_mode.h"
#include "core/models/task_type.h"

namespace fernhollow {

// One placeable task kind: what the ribbon shows, a drag carries and the picker offers.
struct PaletteEntry {
    std::string name;  // display name
    TaskType taskType = TaskType::openTable;
    std::string icon;
    ArgbColor color = 0;  // the style colour, fully opaque
};

// A ribbon position: its group (1..5) and entry.
struct RibbonItem {
    int group = 0;
    PaletteEntry entry;
    std::string label;
};

class TaskPalette {
public:
    TaskPalette() = delete;

    // One entry per row of the style table, in the table's order.
    static const std::vector<PaletteEntry>& entries();
    // The entry of a display name, or nullptr.
    static const PaletteEntry* find(std::string_view name);
    // The ribbon's fixed order for a mode ("Python" never; ACL mode leaves out seven kinds).
    static std::vector<RibbonItem> ribbonItems(AppMode mode);
    static bool isRibbonTaskVisibleForMode(std::string_view name, AppMode mode);
};

}  // namespace fernhollow
