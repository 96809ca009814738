#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

struct OdbcImportConfig;
struct OdbcResultSet;

// How a source database limits the rows of a query.
enum class OdbcRowLimitStyle { top, limit, fetchFirst, none };

// The style for a DBMS name as the driver reports it (SQL_DBMS_NAME); `none` when unknown, and
// the importer then stops reading at the limit itself.
OdbcRowLimitStyle odbcRowLimitStyleFor(const std::string& dbmsName);

// The statement a replay runs: the trimmed source SQL, limited in the source's own form when the
// config has a row limit and the statement does not limit itself already.
std::string odbcReplaySql(const OdbcImportConfig& config, OdbcRowLimitStyle style);

// The statement without the semicolons that end it, so it can be wrapped in another query.
std::string odbcStripSemicolons(std::string sql);

// Empty when the text is one statement that only reads (SELECT or WITH ... SELECT, nothing that
// writes, creates, calls or runs a second statement); else the reason it is refused. Texts in
// quotes and comments are not read as words.
std::string odbcReadOnlyRefusal(const std::string& sql);

// A table or column name in the source's identifier quotes (brackets when it reports "[" or
// nothing is known), with the closing quote doubled inside.
std::string quoteOdbcIdentifier(const std::string& name, const std::string& quoteChar);
// The bracket form; a name already in balanced brackets stays as it is.
std::string quoteOdbcTableName(const std::string& name);

// The table names of a catalog listing: the TABLE_NAME column, else the third (or first) column.
std::vector<std::string> parseCatalogTableNames(const OdbcResultSet& result);

// DuckDB type of an import type key ("integer", "decimal", ...); VARCHAR for anything else.
std::string odbcImportTypeToDuckDb(const std::string& key, int decimals);
// Import type key of a source type name ("nvarchar(50)" -> "varchar", "DateTime2(7)" -> "timestamp").
std::string odbcSqlTypeToImportTypeKey(const std::string& typeName);
std::optional<int> odbcDecimalsFromSqlType(const std::string& typeName);

std::string sanitizeDestinationTableName(const std::string& name);
std::string sanitizeDestinationColumnName(const std::string& name);

}  // namespace fernhollow
