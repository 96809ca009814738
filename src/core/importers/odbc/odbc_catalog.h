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
    // Not skipped, and a destination name that is neither blank, "ignore" nor "— unmapped —".
    bool isMapped() const;
};

// The import type keys the mapping step offers, in order, with their labels.
struct OdbcImportTypeChoice {
    const char* key;
    const char* label;
};
const std::vector<OdbcImportTypeChoice>& odbcImportTypeChoices();

// The type name of an ODBC type code ("VARCHAR" for unknown codes).
std::string odbcDataTypeCodeToName(const std::optional<std::string>& code);

// The columns of a catalog column listing, found by header or by the standard positions.
std::vector<OdbcSourceColumn> parseCatalogColumns(const OdbcResultSet& result);

// SELECT of the mapped columns of `table` in the source's quotes, renamed where the destination
// differs; throws when no column is mapped.
std::string buildMappedSelectSql(const std::vector<OdbcSourceColumn>& columns, const std::string& table,
                                 const std::string& quoteChar);

// "—" when absent, "999", "2 K", "1.0 M".
std::string formatRowCount(const std::optional<long long>& count);

}  // namespace fernhollow
