#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

struct OdbcImportConfig;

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

// The widest decimal DuckDB holds, and the decimals proposed for a source decimal of no declared
// width (PostgreSQL's plain numeric).
constexpr int kOdbcMaxDecimalDigits = 38;
constexpr int kOdbcUndeclaredDecimals = 12;

struct OdbcDecimalWidth {
    int precision = 18;
    int scale = 2;
};
// The DuckDB width for `wholeDigits` before the point and `decimals` after it, within 38 digits:
// the decimals are kept and the whole digits give way.
OdbcDecimalWidth odbcDecimalWidth(int wholeDigits, int decimals);

// DuckDB type of an import type key ("integer", "decimal", ...); VARCHAR for anything else.
std::string odbcImportTypeToDuckDb(const std::string& key, int decimals, int wholeDigits = 16);
// Import type key of a source type name ("nvarchar(50)" -> "varchar", "int4" -> "integer",
// "timestamptz" -> "timestamptz").
std::string odbcSqlTypeToImportTypeKey(const std::string& typeName);
// The scale a source decimal declares ("numeric(12,6)" -> 6), 2 for money; none without one.
std::optional<int> odbcDecimalsFromSqlType(const std::string& typeName);
// The digits before the point a source decimal declares; the most DuckDB holds beside the
// proposed decimals when it declares none.
int odbcWholeDigitsFromSqlType(const std::string& typeName);

std::string sanitizeDestinationTableName(const std::string& name);
std::string sanitizeDestinationColumnName(const std::string& name);

}  // namespace fernhollow
