/*
 * Reads the flow and script names of a project from its qxj_meta tables, through the caller's
 * connection or, when that one holds a different project, a temporary one.
 */
#include "core/scheduler/scheduler_project_catalog.h"

#include <algorithm>

#include "core/duckdb/duckdb_manager.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

// The table name is pasted into the SQL, so it has to be a fixed identifier, as in both calls. An
// exception midway also drops the rows already collected.
std::vector<std::string> names(DuckDbManager& manager, const std::string& table) {
    std::vector<std::string> out;
    try {
        for (const DbRow& row : manager.query("SELECT name FROM qxj_meta." + table + " ORDER BY name")) {
            std::string name;
            for (size_t i = 0; i < row.size(); ++i)
                if (config_text::toLower(row.columnName(i)) == "name") name = dbValueText(row.value(i));
            name = config_text::trim(name);
            if (!name.empty()) out.push_back(name);
        }
    } catch (const std::exception&) {
        return {};
    }
    // Names that differ just in case, such as "Load" and "load", keep the query's order because
    // the sort is stable.
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return config_text::toLower(a) < config_text::toLower(b);
    });
    return out;
}

}  // namespace

QxjSchedulerProjectNames QxjSchedulerProjectCatalog::loadNames(DuckDbManager& manager, const std::string& projectPath) {
    // Another project open in the gateway stays open: that one is read through a connection of its own.
    const auto open = manager.currentPath();
    if (manager.isOpen() && open && !DuckDbManager::samePath(*open, DuckDbManager::normalizePath(projectPath))) {
        DuckDbManager other;
        return loadNames(other, projectPath);
    }
    const bool opened = manager.ensureOpen(projectPath);
    QxjSchedulerProjectNames result{names(manager, "flows"), names(manager, "sql_scripts")};
    // A failed query still gets here, since names() turns its exception into an empty list.
    if (opened) manager.closeProject();
    return result;
}

}  // namespace fernhollow
