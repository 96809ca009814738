/*
 * Builds the sidebar's table list from SHOW TABLES. Each row is reduced to a name, names of
 * intermediate, internal and sort-order tables are dropped, and the rest are sorted by a
 * normalized key while keeping their original spelling. The Benford names are read separately
 * while the project is still held.
 */
#include "core/project_items/sidebar_table_loader.h"
#include "core/sql_generators/task_table_names.h"

#include "core/table_viewer/table_viewer_sql.h"

#include <algorithm>
#include <iostream>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Takes the first of these columns that is present and not NULL; if it is not text, the result is
// "" and the row is skipped. The first column serves when none of them has a value.
std::string nameOfShowTablesRow(const DbRow& row) {
    for (const char* key : {"name", "table_name", "Name", "Table"}) {
        const DbValue* value = row.find(key);
        if (value == nullptr || isNull(*value)) continue;
        if (auto text = std::get_if<std::string>(value)) return *text;
        return {};
    }
    if (row.empty()) return {};
    if (auto text = std::get_if<std::string>(&row.value(0))) return *text;
    return {};
}

}  // namespace

bool SidebarTableLoader::isHiddenFlowTempTableName(const std::string& name) {
    if (isFlowTaskTableName(name)) return true;
    const std::string lower = config_text::toLower(config_text::trim(name));
    size_t i = 0;
    while (true) {
        if (lower.compare(i, 4, "task") != 0) return false;
        // "task3_task001" passes as two groups, ending at 13. "task1_" fails: i equals the length,
        // where compare sees an empty string and does not throw.
        i += 4;
        const size_t digits = i;
        while (i < lower.size() && isDigit(lower[i])) ++i;
        if (i == digits) return false;
        if (i == lower.size()) return true;
        if (lower[i] != '_') return false;
        ++i;
    }
}

// Names differing just in case or outer blanks, such as "Sales" and " sales", are equivalent in
// this order.
bool SidebarTableLoader::compareNormalizedNames(const std::string& a, const std::string& b) {
    return config_text::toLower(config_text::trim(a)) < config_text::toLower(config_text::trim(b));
}

SidebarTables SidebarTableLoader::loadSidebarTables(DuckDbManager& manager, const std::string& dbPath) {
    SidebarTables result;
    // Keeps the project held for both queries below.
    const auto held = manager.holdProject(dbPath);
    try {
        std::vector<std::pair<std::string, std::string>> keyed;  // (sort key, name)
        for (const auto& row : manager.query("SHOW TABLES")) {
            std::string name = nameOfShowTablesRow(row);
            if (name.empty() || isHiddenFlowTempTableName(name) || isInternalTableName(name) ||
                TableViewerRowSource::isSortOrderTableName(name))
                continue;
            keyed.emplace_back(config_text::toLower(config_text::trim(name)), std::move(name));
        }
        // The sort is not stable, so names with equal keys come out in no fixed order.
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        result.tables.reserve(keyed.size());
        for (auto& entry : keyed) result.tables.push_back(std::move(entry.second));
        result.benfordTables = TableMetadataRegistry::loadBenfordTableNames(manager);
    } catch (const std::exception& error) {
        logTrace(logText("Error loading DuckDB tables: ", error.what()));
        // Drops a partly filled result, so callers get a full list or an empty one.
        return {};
    }
    return result;
}

}  // namespace fernhollow
