/*
 * Builds the list of placeable task kinds from the style table and lays a fixed, grouped ribbon
 * over it. entries() is the shared base: find searches it by name, and ribbonItems joins it with
 * kRibbon by task type. Both ribbon functions apply the same ownModeOnly test, so a change to that
 * rule has to be made in both.
 */
#include "core/flow_canvas/task_palette.h"

#include <array>

#include "core/models/analytics_task.h"

namespace fernhollow {
namespace {

struct RibbonRow {
    int group;
    TaskType type;
    // True keeps the kind out of ACL_Analytics mode.
    bool ownModeOnly;
};

// Row order is tile order. The size must equal the row count: a larger one adds zeroed rows with
// group 0, a smaller one does not compile.
constexpr std::array<RibbonRow, 30> kRibbon{{
    {1, TaskType::doScript, false},
    {1, TaskType::importData, false},
    {1, TaskType::openTable, false},
    {2, TaskType::extractData, false},
    {2, TaskType::sortData, false},
    {2, TaskType::joinTable, false},
    {2, TaskType::findAndReplace, true},
    {2, TaskType::append, false},
    {2, TaskType::exportToExcel, false},
    {2, TaskType::exportToDelimited, false},
    {2, TaskType::exportToPng, true},
    {3, TaskType::duplicates, false},
    {3, TaskType::summarize, false},
    {3, TaskType::sequence, false},
    {3, TaskType::crosstab, false},
    {3, TaskType::unpivot, true},
    {3, TaskType::unique, true},
    {3, TaskType::textToColumns, true},
    {3, TaskType::count, false},
    {3, TaskType::total, false},
    {3, TaskType::statistics, false},
    {4, TaskType::runningTotals, false},
    {4, TaskType::flattenFile, false},
    {4, TaskType::defineField, false},
    {4, TaskType::setVariable, false},
    {4, TaskType::cleanseFields, true},
    {4, TaskType::comments, false},
    {5, TaskType::sample, false},
    {5, TaskType::benfordAnalysis, false},
    {5, TaskType::visualization, true},
}};

const RibbonRow* ribbonRow(TaskType type) {
    for (const auto& row : kRibbon) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

}  // namespace

const std::vector<PaletteEntry>& TaskPalette::entries() {
    // Filled once by a lambda called on the spot; pointers from find stay valid because the const
    // vector is never resized.
    static const std::vector<PaletteEntry> palette = [] {
        std::vector<PaletteEntry> list;
        for (TaskType type : TaskTypeInfo::allTypes()) {
            const TaskTypeStyle style = TaskTypeInfo::getStyle(type);
            list.push_back(PaletteEntry{style.name, type, style.icon, opaque(style.color)});
        }
        return list;
    }();
    return palette;
}

const PaletteEntry* TaskPalette::find(std::string_view name) {
    for (const auto& entry : entries()) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

std::vector<RibbonItem> TaskPalette::ribbonItems(AppMode mode) {
    std::vector<RibbonItem> items;
    for (const auto& row : kRibbon) {
        if (row.ownModeOnly && mode == AppMode::ACL_Analytics) continue;
        // The enum value serves as an index, so TaskTypeInfo::allTypes() must list the types in
        // enum order from 0 without gaps; otherwise a tile gets another kind's entry or the access
        // runs past the end.
        const PaletteEntry& entry = entries()[static_cast<std::size_t>(row.type)];
        items.push_back(RibbonItem{row.group, entry, TaskTypeInfo::ribbonLabelFor(entry.name)});
    }
    return items;
}

bool TaskPalette::isRibbonTaskVisibleForMode(std::string_view name, AppMode mode) {
    const PaletteEntry* entry = find(name);
    if (!entry) return false;
    const RibbonRow* row = ribbonRow(entry->taskType);
    if (!row) return false;  // Python
    return !(row->ownModeOnly && mode == AppMode::ACL_Analytics);
}

}  // namespace fernhollow
