#pragma once

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/db_value.h"

namespace fernhollow {

enum class SidebarItemKind { table, script, flow, visualization, log };

// One entry of a sidebar list: the item's name as shown and the record behind it.
struct SidebarItem {
    SidebarItemKind kind = SidebarItemKind::table;
    std::string name;
    std::string id;         // script_id, flow_id or visualization_id; "" for tables and logs
    std::string chartType;  // visualizations only
    bool benford = false;   // tables only
};

// What the sidebar shows: filled by the page's loaders, read by the view.
struct SidebarContents {
    bool tablesLoading = false;
    bool metadataLoading = false;
    std::vector<SidebarItem> tables;
    std::vector<SidebarItem> flows;
    std::vector<SidebarItem> scripts;
    std::vector<SidebarItem> visualizations;
    std::vector<SidebarItem> logs;
};

class SidebarItems {
public:
    static std::vector<SidebarItem> tableItems(const std::vector<std::string>& tables,
                                               const std::set<std::string>& benfordTables);
    // Rows of the metadata lists (script_id/name, flow_id/name, visualization_id/name/chart_type).
    static std::vector<SidebarItem> recordItems(SidebarItemKind kind, const std::vector<DbRow>& rows);

    // "Unnamed Script", "Unnamed Flow", "Unnamed Visualization" for a missing name.
    static std::string unnamedLabel(SidebarItemKind kind);
    // The drag data the canvas turns into a task; null for items that cannot be dragged.
    static nlohmann::ordered_json dragData(const SidebarItem& item);
    // The Material Icons glyph of a chart type (compared lower-cased, "pie" when empty); bar charts
    // use the column glyph turned a quarter turn (rotated).
    struct ChartGlyph {
        std::string name;
        bool rotated = false;
    };
    static ChartGlyph chartGlyph(const std::string& chartType);
};

}  // namespace fernhollow
