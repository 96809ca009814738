/*
 * Runs an importer callback on the project database, tests whether a table is already there, and
 * counts a table's rows. The import and the existence test begin alike: trim the path, hold the
 * project when the path is not blank, then ask whether a database is open. The count opens nothing
 * and relies on its caller for an open database.
 */
#include "core/importers/direct_import.h"

#include <charconv>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"

namespace fernhollow {

DirectImportOutcome runDirectImport(DuckDbManager& manager, const std::string& projectPath, const std::string& table,
                                    const std::function<std::optional<int64_t>(DuckDbManager&)>& import) {
    DirectImportOutcome outcome;
    const std::string path = config_text::trim(projectPath);
    // Declared outside the if so that the hold lasts until return and covers both the import and
    // the count after it. With a blank path it stays empty and locks nothing.
    std::unique_lock<std::recursive_mutex> held;
    if (!path.empty()) held = manager.holdProject(path);
    if (!manager.isOpen()) {
        outcome.failure = "No DuckDB project is currently open.";
        return outcome;
    }
    const auto rows = import(manager);
    outcome.rowCount = rows ? *rows : countTableRows(manager, table);
    return outcome;
}

bool directImportTableExists(DuckDbManager& manager, const std::string& projectPath, const std::string& table) {
    const std::string path = config_text::trim(projectPath);
    std::unique_lock<std::recursive_mutex> held;
    if (!path.empty()) held = manager.holdProject(path);
    if (!manager.isOpen()) return false;
    // A table of the same name in another attached database or another schema does not count.
    const auto rows = manager.query(
        "SELECT count(*) FROM duckdb_tables() WHERE database_name = current_database() AND schema_name = 'main' AND "
        "lower(table_name) = lower(" + duckDbSqlStringLiteral(table) + ")");
    return !rows.empty() && rows.front().size() > 0 && dbValueInteger(rows.front().value(0)).value_or(0) > 0;
}

int64_t countTableRows(DuckDbManager& manager, const std::string& table) {
    const auto rows = manager.query("SELECT COUNT(*) AS c FROM main." + sqlQuoteIdentifier(table));
    if (rows.empty() || rows.front().size() == 0) return 0;
    const DbValue& value = rows.front().value(0);
    if (const auto* n = std::get_if<int64_t>(&value)) return *n;
    // Any other value type goes through its text, which must parse to its last character: "42"
    // gives 42, "42.0" gives 0.
    const std::string text = dbValueText(value);
    int64_t parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    return ec == std::errc() && end == text.data() + text.size() ? parsed : 0;
}

}  // namespace fernhollow
