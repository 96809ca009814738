#pragma once

#include <string>
#include <vector>

#include <duckdb.h>

namespace fernhollow {

// What DuckDB itself says a statement is, from duckdb_extract_statements and
// duckdb_prepared_statement_type (never guessed from the text).
struct StatementInfo {
    duckdb_statement_type type = DUCKDB_STATEMENT_TYPE_INVALID;
    std::string typeName;  // "SELECT", "INSERT", "CREATE", ... (statementTypeName)
    // True when the statement yields rows for the caller (SELECT, EXPLAIN, PRAGMA, CALL; DuckDB reports
    // SHOW, DESCRIBE, SUMMARIZE, FROM-first, VALUES and PIVOT as SELECT).
    bool returnsRows = false;
};

struct ColumnDescription {
    std::string name;
    std::string typeName;  // "INTEGER", "VARCHAR", "DECIMAL(18,3)", "INTEGER[]", ...
};

// The result columns of one prepared statement, learnt without running it.
struct PreparedStatementDescription {
    StatementInfo statement;
    std::vector<ColumnDescription> columns;
};

std::string statementTypeName(duckdb_statement_type type);
bool statementTypeReturnsRows(duckdb_statement_type type);
StatementInfo makeStatementInfo(duckdb_statement_type type);

// SQL type name of a logical type ("DECIMAL(18,3)", "STRUCT(a INTEGER)", ...).
std::string logicalTypeName(duckdb_logical_type type);

}  // namespace fernhollow
