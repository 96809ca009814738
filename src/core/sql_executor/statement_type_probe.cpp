/*
 * Wraps a DuckDB manager in a callback that gives a SQL text's statement types, or no value when
 * the database is closed or the lookup throws.
 */
#include "core/sql_executor/interpreter_policy.h"

#include "core/duckdb/duckdb_manager.h"

namespace fernhollow {

// The callback holds the manager by reference, so the manager must outlive it.
StatementTypeProbe statementTypeProbe(DuckDbManager& manager) {
    return [&manager](const std::string& sql) -> std::optional<std::vector<duckdb_statement_type>> {
        if (!manager.isOpen()) return std::nullopt;
        try {
            std::vector<duckdb_statement_type> types;
            for (const auto& info : manager.statementTypes(sql)) types.push_back(info.type);
            return types;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
}

}  // namespace fernhollow
