/*
 * Turns the columns of a DuckDB table into AclField records. DESCRIBE is asked first, and
 * information_schema only when that path throws; names and types are gathered as pairs and then
 * mapped by DuckDbTypeMap. Query errors end in the trace log, so an empty list can mean a missing
 * table as well as a failure.
 */
#include "core/duckdb/table_fields_loader.h"

#include <iostream>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_type_map.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {
namespace {

// Keeps null apart from empty text, which lets describedColumns drop rows without a name or type.
std::optional<std::string> textOf(const DbValue& value) {
    if (isNull(value)) return std::nullopt;
    return dbValueText(value);
}

std::vector<AclField> toFields(const std::vector<std::pair<std::string, std::string>>& columns) {
    std::vector<AclField> fields;
    fields.reserve(columns.size());
    for (const auto& [name, type] : columns) fields.push_back(DuckDbTypeMap::fieldFor(name, type));
    return fields;
}

// Matches the name as given or in lower case: asking for ORDERS finds ORDERS or orders. The schema
// is not compared, so a table of that name in another schema counts too.
bool tableExists(DuckDbManager& manager, const std::string& tableName) {
    const std::string literal = duckDbSqlStringLiteral(tableName);
    return !manager
                .query("SELECT 1 AS ok FROM information_schema.tables WHERE table_name = " + literal +
                       " OR table_name = lower(" + literal + ") LIMIT 1")
                .empty();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> TableFieldsLoader::describedColumns(const DbRows& rows) {
    std::vector<std::pair<std::string, std::string>> columns;
    for (const auto& row : rows) {
        std::optional<std::string> name;
        std::optional<std::string> type;
        for (size_t i = 0; i < row.size(); ++i) {
            // Labels are compared in lower case and two spellings are accepted, column_name with
            // column_type or name with type.
            const std::string key = config_text::toLower(row.columnName(i));
            if (key == "column_name" || key == "name") name = textOf(row.value(i));
            if (key == "column_type" || key == "type") type = textOf(row.value(i));
        }
        // When either label is missing or its value is null, both parts are taken again from the
        // first two columns, so a pair never mixes the two ways of reading.
        if ((!name || !type) && row.size() >= 2) {
            name = textOf(row.value(0));
            type = textOf(row.value(1));
        }
        if (name && type) columns.emplace_back(*name, *type);
    }
    return columns;
}

std::vector<AclField> TableFieldsLoader::loadTableFields(DuckDbManager& manager, const std::string& tableName) {
    try {
        // A missing table is an ordinary outcome: returning here avoids a DESCRIBE error and a
        // pointless second query.
        if (!tableExists(manager, tableName)) {
            logTrace(logText("DuckDB table \"", tableName, "\" not found — skipping field load (Open Table may be seeded or pending Import Data)"));
            return {};
        }
        auto fields = toFields(describedColumns(manager.query("DESCRIBE " + sqlQuoteIdentifier(tableName))));
        logTrace(logText("Loaded ", fields.size(), " fields from DuckDB table ", tableName));
        return fields;
    } catch (const std::exception& error) {
        // No return here: control goes on to the information_schema query, also when the existence
        // check itself threw.
        logTrace(logText("Error loading table fields from DuckDB: ", error.what()));
    }
    try {
        const auto rows = manager.query(
            "SELECT column_name, data_type FROM information_schema.columns WHERE table_name = " +
            duckDbSqlStringLiteral(tableName) + " ORDER BY ordinal_position");
        std::vector<std::pair<std::string, std::string>> columns;
        for (const auto& row : rows) {
            if (row.size() >= 2) columns.emplace_back(dbValueText(row.value(0)), dbValueText(row.value(1)));
        }
        auto fields = toFields(columns);
        logTrace(logText("Loaded ", fields.size(), " fields from DuckDB table ", tableName, " (via information_schema)"));
        return fields;
    } catch (const std::exception& error) {
        logTrace(logText("Error loading table fields from DuckDB (information_schema): ", error.what()));
        return {};
    }
}

std::vector<AclField> TableFieldsLoader::loadTableFieldsFromDuckDb(DuckDbManager& manager,
                                                                   const std::string& tableName,
                                                                   const std::optional<std::string>& dbPath) {
    // Without a path the result is empty and the manager is not touched.
    if (!dbPath || dbPath->empty()) return {};
    // Named so that it lives until the function returns; an unnamed temporary would be gone before
    // the queries run. It stands outside the try block, so an exception from holdProject reaches
    // the caller, unlike query errors.
    const auto held = manager.holdProject(*dbPath);
    try {
        return loadTableFields(manager, tableName);
    } catch (const std::exception& error) {
        logTrace(logText("Error loading table fields from DuckDB: ", error.what()));
        return {};
    }
}

}  // namespace fernhollow
