#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

struct OdbcResultSet;

// One source column as the mapping step shows and edits it.
struct OdbcSourceColumn {
    OdbcSourceColumn(std::string name, std::string type);
    std::string sourceName;
    std::string sourceType;
    std::optional<std::string> sampleValue;
    std::string destinationName;
    std::string importTypeKey;  // "integer", "decimal", ..., "varchar" or "skipped"
    int decimals = 2;
    int wholeDigits = 16;  // digits before the point of a decimal: the source's, within DuckDB's 38
    // The DuckDB type the column is imported as.
    std::string duckType() const;
    // Not skipped, and a destination name that is neither blank, "ignore" nor "— unmapped —".
    bool isMapped() const;
};

// "Auto-map": every column named after its source column, as a destination name may be; a
// skipped column is mapped again with the type its source proposes. Other types and decimals stay
// as the user chose them.
void odbcAutoMap(std::vector<OdbcSourceColumn>& columns);

// The user picks `key` as the column's type: a column brought back from "skipped" with a blank or
// "ignore" destination is named after its source again, and a column made a decimal takes the
// scale its source declares (else keeps its decimals).
void odbcChooseImportType(OdbcSourceColumn& column, const std::string& key);

// The import type keys the mapping step offers, in order, with their labels.
struct OdbcImportTypeChoice {
    const char* key;
    const char* label;
};
const std::vector<OdbcImportTypeChoice>& odbcImportTypeChoices();

// A table as the catalog lists it: its schema (empty where the source has none) and its name.
struct OdbcTableName {
    std::string schema;
    std::string name;
    // "schema.name", or the name alone without a schema: how the wizard lists it.
    std::string display() const;
    // The name in the source's quotes, qualified by its schema.
    std::string quoted(const std::string& quoteChar) const;
};
// The tables of a catalog listing (TABLE_SCHEM and TABLE_NAME, else the standard positions).
std::vector<OdbcTableName> parseCatalogTables(const OdbcResultSet& result);

// The type name of an ODBC type code ("VARCHAR" for unknown codes).
std::string odbcDataTypeCodeToName(const std::optional<std::string>& code);

// The columns of a catalog column listing, found by header or by the standard positions. A decimal
// type name without its width takes COLUMN_SIZE and DECIMAL_DIGITS, unless the driver's TYPMOD
// says none was declared (psqlODBC's plain numeric).
std::vector<OdbcSourceColumn> parseCatalogColumns(const OdbcResultSet& result);

// SELECT of the mapped columns of `table` (already quoted) in the source's quotes, renamed where the destination
// differs; throws when no column is mapped.
std::string buildMappedSelectSql(const std::vector<OdbcSourceColumn>& columns, const std::string& table,
                                 const std::string& quotedTable, const std::string& quoteChar);

// "—" when absent, "999", "2 K", "1.0 M".
std::string formatRowCount(const std::optional<long long>& count);

}  // namespace fernhollow
