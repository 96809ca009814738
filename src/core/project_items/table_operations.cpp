/*
 * Deletes, renames and duplicates project tables by sending one quoted DDL statement each through
 * runLoggedCommand. Renaming and duplicating return the name actually used, which may differ from
 * what the caller passed or expected.
 */
#include "core/project_items/table_operations.h"

#include <charconv>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A table that is already gone is no error.
void TableOperations::deleteTable(DuckDbManager& manager, const std::string& tableName) {
    manager.runLoggedCommand(kSource, "DROP TABLE IF EXISTS " + sqlQuoteIdentifier(tableName));
}

std::string TableOperations::renameTable(DuckDbManager& manager, const std::string& oldName,
                                         const std::string& newName) {
    // Just the new name is trimmed; oldName must match the stored table.
    const std::string trimmed = config_text::trim(newName);
    if (trimmed.empty()) throw FernhollowException("Enter a table name.");
    manager.runLoggedCommand(kSource,
                             "ALTER TABLE " + sqlQuoteIdentifier(oldName) + " RENAME TO " + sqlQuoteIdentifier(trimmed));
    return trimmed;
}

std::string TableOperations::duplicateTable(DuckDbManager& manager, const std::string& tableName) {
    const std::string copy = nextDuplicateName(tableName, loadExistingTables(manager));
    // CREATE TABLE AS copies columns and rows, but not keys, other constraints or indexes. Without
    // OR REPLACE, it fails rather than overwrite a table of that name.
    manager.runLoggedCommand(kSource,
                             "CREATE TABLE " + sqlQuoteIdentifier(copy) + " AS SELECT * FROM " + sqlQuoteIdentifier(tableName));
    return copy;
}

// information_schema.tables lists views as well, so a copy also avoids their names.
std::set<std::string> TableOperations::loadExistingTables(DuckDbManager& manager) {
    std::set<std::string> names;
    for (const auto& row : manager.query("SELECT table_name FROM information_schema.tables WHERE table_schema = 'main'")) {
        if (!row.empty() && !isNull(row.value(0))) names.insert(dbValueText(row.value(0)));
    }
    return names;
}

// Continues a numeric suffix or starts one: "Sales" gives "Sales_1", "Sales_7" gives "Sales_8", or
// "Sales_9" if that is taken. "Sales_old" and "Sales_" have no number at the end and become
// "Sales_old_1" and "Sales__1".
std::string TableOperations::nextDuplicateName(const std::string& tableName, const std::set<std::string>& existing) {
    std::string base = tableName;
    uint64_t counter = 1;
    const auto underscore = tableName.rfind('_');
    if (underscore != std::string::npos && underscore + 1 < tableName.size()) {
        const std::string digits = tableName.substr(underscore + 1);
        if (digits.find_first_not_of("0123456789") == std::string::npos) {
            base = tableName.substr(0, underscore);
            int64_t value = 0;
            const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // A suffix too large for int64_t, such as twenty nines, restarts at 1. The largest
            // value that parses still has room for the + 1 as uint64_t.
            counter = (ec == std::errc() && ptr == digits.data() + digits.size()) ? static_cast<uint64_t>(value) + 1 : 1;
        }
    }
    while (existing.count(base + "_" + std::to_string(counter)) != 0) ++counter;
    return base + "_" + std::to_string(counter);
}

}  // namespace fernhollow
