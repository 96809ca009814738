/*
 * Builds a text that changes when a table's catalog identity, columns or row count change, by
 * running up to three queries on the manager's current database.
 */
#include "core/table_viewer/table_version.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

std::optional<std::string> tableVersion(DuckDbManager& manager, const std::string& table) {
    const std::string name = duckDbSqlStringLiteral(table);
    // The 't' and 'v' prefixes keep a table and a view with equal ids apart.
    const auto identity = manager.query(
        "SELECT 't' || table_oid, table_name FROM duckdb_tables() WHERE database_name = current_database() AND "
        "schema_name = 'main' AND lower(table_name) = lower(" + name + ") UNION ALL SELECT 'v' || view_oid, view_name "
        "FROM duckdb_views() WHERE database_name = current_database() AND schema_name = 'main' AND NOT internal AND "
        "lower(view_name) = lower(" + name + ")");
    if (identity.empty()) return std::nullopt;
    // The later lookups use the name as the catalog spells it, since the column query compares it
    // exactly.
    const std::string stored = dbValueText(identity.front().value(1));
    // Ordering by column_index makes the list repeatable, so equal tables give equal text.
    const auto columns = manager.query(
        "SELECT string_agg(column_name || ' ' || data_type, ',' ORDER BY column_index) FROM duckdb_columns() WHERE "
        "database_name = current_database() AND schema_name = 'main' AND table_name = " +
        duckDbSqlStringLiteral(stored));
    // Changed values that leave the count, columns and identity alone give the same version.
    const auto rows = manager.query("SELECT count(*) FROM main." + quoteTableName(stored));
    return dbValueText(identity.front().value(0)) + "|" + (columns.empty() ? "" : dbValueText(columns.front().value(0))) +
           "|" + (rows.empty() ? "" : dbValueText(rows.front().value(0)));
}

}  // namespace fernhollow
