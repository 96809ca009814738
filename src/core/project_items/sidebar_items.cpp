/*
 * Turns table names and metadata rows into the uniform entries of the sidebar, and derives from an
 * entry what the view needs: a fallback label, a drag payload and a chart glyph. The functions
 * keep no state. Gaps in a row are settled while the entry is built, so dragData can work from the
 * entry alone.
 */
#include "core/project_items/sidebar_items.h"

#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

// A missing column and a NULL both become "", so callers cannot tell them apart.
std::string textOf(const DbRow& row, const char* key) {
    const DbValue* value = row.findIgnoringCase(key);
    return value == nullptr || isNull(*value) ? std::string() : dbValueText(*value);
}

}  // namespace

std::vector<SidebarItem> SidebarItems::tableItems(const std::vector<std::string>& tables,
                                                  const std::set<std::string>& benfordTables) {
    std::vector<SidebarItem> items;
    items.reserve(tables.size());
    for (const auto& name : tables) {
        SidebarItem item;
        item.kind = SidebarItemKind::table;
        item.name = name;
        // Exact, case-sensitive match; the order of tables is kept.
        item.benford = benfordTables.count(name) != 0;
        items.push_back(std::move(item));
    }
    return items;
}

std::string SidebarItems::unnamedLabel(SidebarItemKind kind) {
    switch (kind) {
        case SidebarItemKind::script: return "Unnamed Script";
        case SidebarItemKind::flow: return "Unnamed Flow";
        case SidebarItemKind::visualization: return "Unnamed Visualization";
        default: return "";
    }
}

std::vector<SidebarItem> SidebarItems::recordItems(SidebarItemKind kind, const std::vector<DbRow>& rows) {
    // Any kind other than script or flow reads visualization_id, so callers should pass just the
    // three record kinds.
    const char* idKey = kind == SidebarItemKind::script ? "script_id"
                        : kind == SidebarItemKind::flow ? "flow_id"
                                                         : "visualization_id";
    std::vector<SidebarItem> items;
    items.reserve(rows.size());
    for (const auto& row : rows) {
        SidebarItem item;
        item.kind = kind;
        const DbValue* name = row.findIgnoringCase("name");
        // The label replaces a missing or NULL name; a stored empty string stays empty.
        item.name = name == nullptr || isNull(*name) ? unnamedLabel(kind) : dbValueText(*name);
        item.id = textOf(row, idKey);
        if (kind == SidebarItemKind::visualization) item.chartType = textOf(row, "chart_type");
        items.push_back(std::move(item));
    }
    return items;
}

nlohmann::ordered_json SidebarItems::dragData(const SidebarItem& item) {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    switch (item.kind) {
        case SidebarItemKind::table:
            data["type"] = "Open Table";
            data["tableName"] = item.name;
            return data;
        case SidebarItemKind::script:
            data["type"] = "Do SCRIPT";
            data["scriptName"] = item.name;
            return data;
        case SidebarItemKind::flow:
            data["type"] = "Visual Flow";
            data["flowName"] = item.name;
            return data;
        case SidebarItemKind::visualization:
            // The payload identifies a visualization by id, so one without an id cannot be
            // dragged. Scripts and flows travel by name and need no id.
            if (item.id.empty()) return nullptr;
            data["type"] = "Visualization";
            data["visualizationId"] = item.id;
            data["visualizationName"] = item.name;
            return data;
        case SidebarItemKind::log: return nullptr;
    }
    return nullptr;
}

SidebarItems::ChartGlyph SidebarItems::chartGlyph(const std::string& chartType) {
    // " Bar " and "bar" therefore give the same glyph.
    const std::string type = config_text::toLower(config_text::trim(chartType));
    if (type == "scatter") return {"scatter_plot"};
    if (type == "bar") return {"bar_chart", true};
    if (type == "column") return {"bar_chart"};
    if (type == "line") return {"show_chart"};
    if (type == "area") return {"area_chart"};
    // Reached by "pie", by an empty type and by any type not listed above.
    return {"pie_chart"};
}

}  // namespace fernhollow
