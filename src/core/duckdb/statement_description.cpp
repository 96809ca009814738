/*
 * Describes a statement by preparing it, without executing it. The text is extracted first,
 * because the statement count decides whether anything is prepared; the type and result columns
 * are then read from the prepared statement.
 */
#include "core/duckdb/statement_description.h"

#include "core/duckdb/duckdb_handles.h"

namespace fernhollow {

std::optional<PreparedStatementDescription> describeSingleStatementOn(duckdb_connection connection,
                                                                      const std::string& sql) {
    DuckDbExtractedStatements statements(connection, sql);
    // "SELECT 1; SELECT 2" counts 2 and is turned away here, before index 0 is prepared.
    if (statements.count() != 1) return std::nullopt;
    DuckDbPreparedStatement prepared(connection, statements, 0);
    PreparedStatementDescription description;
    description.statement = makeStatementInfo(prepared.type());
    const idx_t count = duckdb_prepared_statement_column_count(prepared.get());
    for (idx_t c = 0; c < count; ++c) {
        // The C API hands over a copy of the name that we must free.
        const char* name = duckdb_prepared_statement_column_name(prepared.get(), c);
        // Copied before the free below. A null name becomes empty text, so the column keeps its
        // position in the list.
        std::string columnName = name ? name : "";
        if (name) duckdb_free(const_cast<char*>(name));
        DuckDbLogicalTypeHandle type(duckdb_prepared_statement_column_logical_type(prepared.get(), c));
        description.columns.push_back({std::move(columnName), logicalTypeName(type.get())});
    }
    return description;
}

}  // namespace fernhollow
