/*
 * Turns the catalog listings of an ODBC source into tables and columns to map, applies the user's
 * mapping choices and builds the SELECT that reads the source. Listings arrive as plain result
 * sets, so nothing here talks to a driver. Each listed column becomes an OdbcSourceColumn, whose
 * constructor derives the import type and digits from the type text. Auto-mapping and type choices
 * then change that column in place, and the SELECT takes in the columns that isMapped() still
 * accepts.
 */
#include "core/importers/odbc/odbc_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_sql_rules.h"
#include "core/importers/odbc/odbc_typed_cells.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace odbc_catalog_detail {

// The first header in listing order that equals any of the names wins; the order of the names sets
// no priority. The comparison is exact, so callers pass trimmed, upper-cased headers.
std::optional<std::size_t> headerIndex(const std::vector<std::string>& headers, std::initializer_list<const char*> names) {
    for (std::size_t i = 0; i < headers.size(); ++i) {
        for (const char* name : names) {
            if (headers[i] == name) return i;
        }
    }
    return std::nullopt;
}

// An absent column, a row too short for it and a NULL all give "", so callers cannot tell them
// from a blank cell.
std::string cellText(const std::vector<std::optional<std::string>>& row, std::optional<std::size_t> index) {
    if (!index || *index >= row.size() || !row[*index]) return "";
    return config_text::trim(*row[*index]);
}

}  // namespace odbc_catalog_detail

// Later initialisers read earlier members (destinationName needs sourceName, decimals needs
// sourceType and importTypeKey), so this relies on the order in which the class declares them. A
// scale declared in the type wins over both defaults.
OdbcSourceColumn::OdbcSourceColumn(std::string name, std::string type)
    : sourceName(config_text::trim(name)),
      sourceType(config_text::isBlank(type) ? "VARCHAR" : std::move(type)),
      destinationName(sourceName),
      importTypeKey(odbcSqlTypeToImportTypeKey(sourceType)),
      decimals(odbcDecimalsFromSqlType(sourceType)
                   .value_or(importTypeKey == "decimal" ? kOdbcUndeclaredDecimals : 2)),
      wholeDigits(odbcWholeDigitsFromSqlType(sourceType)) {}

std::string OdbcSourceColumn::duckType() const { return odbcImportTypeToDuckDb(importTypeKey, decimals, wholeDigits); }

bool OdbcSourceColumn::isMapped() const {
    if (importTypeKey == "skipped") return false;
    // Compared in lower case and trimmed, so " Ignore " also leaves the column out.
    const std::string name = config_text::toLower(config_text::trim(destinationName));
    return !name.empty() && name != "ignore" && name != "\u2014 unmapped \u2014";
}

void odbcAutoMap(std::vector<OdbcSourceColumn>& columns) {
    for (OdbcSourceColumn& column : columns) {
        // Replaces every destination, including one the user typed.
        column.destinationName = sanitizeDestinationColumnName(column.sourceName);
        if (column.importTypeKey != "skipped") continue;
        // A fresh column runs the constructor's derivation again; only type and digits are copied
        // back, which keeps the sample value.
        const OdbcSourceColumn proposed(column.sourceName, column.sourceType);
        column.importTypeKey = proposed.importTypeKey;
        column.decimals = proposed.decimals;
        column.wholeDigits = proposed.wholeDigits;
    }
}

void odbcChooseImportType(OdbcSourceColumn& column, const std::string& key) {
    // Must be worked out before the next line overwrites the old key.
    const bool unskipped = column.importTypeKey == "skipped" && key != "skipped";
    column.importTypeKey = key;
    const std::string destination = config_text::trim(column.destinationName);
    if (unskipped && (destination.empty() || config_text::equalsIgnoreCase(destination, "ignore"))) {
        column.destinationName = sanitizeDestinationColumnName(column.sourceName);
    }
    if (key == "decimal") {
        // The scale declared by the source wins over the column's current decimals; the clamp
        // bounds either one.
        column.decimals = std::clamp(odbcDecimalsFromSqlType(column.sourceType).value_or(column.decimals), 0,
                                     kOdbcMaxDecimalDigits);
    }
}

const std::vector<OdbcImportTypeChoice>& odbcImportTypeChoices() {
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<OdbcImportTypeChoice> choices = [] {
        std::vector<OdbcImportTypeChoice> out;
        for (const OdbcImportType& type : odbcImportTypes()) out.push_back({type.key, type.label});
        out.push_back({"skipped", "Skip"});
        return out;
    }();
    return choices;
}

std::string OdbcTableName::display() const { return schema.empty() ? name : schema + "." + name; }

std::string OdbcTableName::quoted(const std::string& quoteChar) const {
    const std::string table = quoteOdbcIdentifier(name, quoteChar);
    // Schema and table are quoted separately, which keeps the separating dot outside the quotes.
    return schema.empty() ? table : quoteOdbcIdentifier(schema, quoteChar) + "." + table;
}

std::vector<OdbcTableName> parseCatalogTables(const OdbcResultSet& result) {
    using namespace odbc_catalog_detail;
    std::vector<OdbcTableName> out;
    std::vector<std::string> headers;
    for (const std::string& column : result.columns) headers.push_back(config_text::toUpper(config_text::trim(column)));
    auto name = headerIndex(headers, {"TABLE_NAME"});
    auto schema = headerIndex(headers, {"TABLE_SCHEM", "TABLE_SCHEMA", "TABLE_OWNER"});
    // SQLTables puts the schema second and the table name third, hence indexes 1 and 2. A listing
    // of fewer than three columns is read as names in its first column, and its schema stays empty
    // unless a header names one.
    if (!name) name = headers.size() >= 3 ? 2 : 0;
    if (!schema && headers.size() >= 3) schema = 1;
    for (const auto& row : result.rows) {
        OdbcTableName table{cellText(row, schema), cellText(row, name)};
        if (!table.name.empty()) out.push_back(std::move(table));
    }
    return out;
}

std::string odbcDataTypeCodeToName(const std::optional<std::string>& code) {
    static const std::pair<int, const char*> kCodes[] = {
        {2, "DECIMAL"}, {3, "DECIMAL"}, {4, "INTEGER"},   {5, "SMALLINT"}, {6, "DOUBLE"},  {7, "DOUBLE"},
        {8, "DOUBLE"},  {9, "DATE"},    {91, "DATE"},     {92, "TIME"},    {93, "TIMESTAMP"}, {-2, "BLOB"},
        {-3, "BLOB"},   {-4, "BLOB"},   {-5, "BIGINT"},   {-6, "TINYINT"}, {-7, "BIT"}};
    if (!code) return "VARCHAR";
    int value = 0;
    try {
        // Parsed as a floating number so that both "4" and "4.0" give 4; text that is no number
        // throws and ends as VARCHAR.
        value = static_cast<int>(std::stod(config_text::trim(*code)));
    } catch (const std::exception&) {
        return "VARCHAR";
    }
    for (const auto& [number, name] : kCodes) {
        if (number == value) return name;
    }
    return "VARCHAR";
}

std::vector<OdbcSourceColumn> parseCatalogColumns(const OdbcResultSet& result) {
    using namespace odbc_catalog_detail;
    std::vector<OdbcSourceColumn> out;
    if (result.rows.empty()) return out;
    std::vector<std::string> headers;
    for (const std::string& column : result.columns) headers.push_back(config_text::toUpper(config_text::trim(column)));
    auto name = headerIndex(headers, {"COLUMN_NAME", "NAME", "COLUMNNAME"});
    auto typeName = headerIndex(headers, {"TYPE_NAME", "TYPENAME", "DATA_TYPE_NAME", "TYPE"});
    auto typeCode = headerIndex(headers, {"DATA_TYPE", "SQL_DATA_TYPE"});
    // Tells whether the standard SQLColumns positions may stand in for missing headers. It has to
    // be evaluated before the name fallback below, because it tests whether a name header was
    // found.
    const bool catalogShaped = headerIndex(headers, {"TABLE_SCHEM", "TABLE_SCHEMA", "TABLE_CAT", "TABLE_CATALOG"}) ||
                               (headers.size() >= 6 && !name);
    if (!name) {
        if (catalogShaped && headers.size() >= 4) {
            // In the SQLColumns layout, counted from 0, the column name is at 3, the type code at
            // 4 and the type name at 5.
            name = 3;
        } else if (!headers.empty()) {
            name = 0;
        }
    }
    if (!typeName && catalogShaped && headers.size() >= 6) typeName = 5;
    if (!typeCode && catalogShaped && headers.size() >= 5) typeCode = 4;
    const auto size = headerIndex(headers, {"COLUMN_SIZE", "PRECISION"});
    const auto digits = headerIndex(headers, {"DECIMAL_DIGITS", "SCALE"});
    const auto typmod = headerIndex(headers, {"TYPMOD"});
    for (const auto& row : result.rows) {
        const std::string columnName = cellText(row, name);
        if (columnName.empty()) continue;
        std::string type = cellText(row, typeName);
        // "dbo" is SQL Server's default schema, not a type; clearing it lets the type code decide.
        if (config_text::equalsIgnoreCase(type, "dbo")) type.clear();
        if (type.empty() && typeCode && *typeCode < row.size()) type = odbcDataTypeCodeToName(row[*typeCode]);
        if (type.empty()) type = "VARCHAR";
        const bool undeclared = cellText(row, typmod) == "-1";
        // The width must be in the text before the column is constructed, since the digits are
        // derived from it. For a decimal type, size 10 and digits 2 append "(10,2)", and a blank
        // scale gives "(10,0)". A name that already has a parenthesis is kept.
        if (odbcSqlTypeToImportTypeKey(type) == "decimal" && type.find('(') == std::string::npos && !undeclared &&
            !cellText(row, size).empty()) {
            const std::string scale = cellText(row, digits);
            type += "(" + cellText(row, size) + "," + (scale.empty() ? "0" : scale) + ")";
        }
        out.emplace_back(columnName, type);
    }
    return out;
}

// `table` only serves the error message; `quotedTable` goes into the SQL as it is.
std::string buildMappedSelectSql(const std::vector<OdbcSourceColumn>& columns, const std::string& table,
                                 const std::string& quotedTable, const std::string& quoteChar) {
    std::string items;
    for (const OdbcSourceColumn& column : columns) {
        if (!column.isMapped()) continue;
        std::string item = quoteOdbcIdentifier(column.sourceName, quoteChar);
        const std::string destination = config_text::trim(column.destinationName);
        // A difference in case alone adds no alias, so the result then carries the source's
        // spelling. With double quotes, Total mapped to amount gives "Total" AS "amount".
        if (config_text::toLower(destination) != config_text::toLower(column.sourceName)) {
            item += " AS " + quoteOdbcIdentifier(destination, quoteChar);
        }
        items += (items.empty() ? "" : ", ") + item;
    }
    if (items.empty()) throw FernhollowException("No columns to import for table \"" + table + "\" (all set to Ignore).");
    return "SELECT " + items + " FROM " + quotedTable;
}

std::string formatRowCount(const std::optional<long long>& count) {
    if (!count) return "\u2014";
    if (*count < 1000) return std::to_string(*count);
    // Rounded to the nearest thousand: 1499 gives "1 K" and 1500 gives "2 K".
    if (*count < 1000000) return std::to_string(static_cast<long long>(std::llround(*count / 1000.0))) + " K";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f M", *count / 1000000.0);
    return text;
}

}  // namespace fernhollow
