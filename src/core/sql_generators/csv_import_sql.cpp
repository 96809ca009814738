#include "core/sql_generators/csv_import_sql.h"

#include <stdexcept>

#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

constexpr const char* kStoredTab = "\\t";
constexpr const char* kIgnoreRowsMarker = "|ignoreRows=";

bool isDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Always quoted, also a name that already starts with a quote: the file's header names are data.
std::string sqlIdentifier(const std::string& name) {
    return "\"" + gentext::replaceAll(name, "\"", "\"\"") + "\"";
}

int clampDecimals(int decimals) { return decimals < 0 ? 0 : (decimals > 8 ? 8 : decimals); }

std::string castExprForCsvColumn(const std::string& column, const CsvColumnImportSpec& spec) {
    if (spec.typeKey == "numeric") return duckDbStringColumnToDecimalExpr(column, clampDecimals(spec.decimals));
    if (spec.typeKey == "date") return duckDbStringColumnToDateExpr(column, TextDateFormat::fromStorageId(spec.dateFormatId));
    if (spec.typeKey == "datetime") {
        return duckDbStringColumnToTimestampExpr(column, TextDateTimeFormat::fromStorageId(spec.dateTimeFormatId));
    }
    return "CAST(" + column + " AS VARCHAR)";
}

}  // namespace

std::string buildCreateOrReplaceTableFromCsvSql(const std::optional<std::vector<CsvColumnImportSpec>>& columns,
                                                const std::string& delimiter, const std::string& path,
                                                int ignoreRows, const std::string& tableName) {
    const std::string table = sqlIdentifier(tableName);
    const std::string pathLiteral = duckDbSqlStringLiteral(path);
    const std::string delimiterLiteral = duckDbSqlStringLiteral(normalizeCsvDelimiterForSql(delimiter));
    const std::string skip = ignoreRows >= 1 ? ", skip=" + std::to_string(ignoreRows) : "";
    if (!columns || columns->empty()) {
        return "CREATE OR REPLACE TABLE main." + table + " AS SELECT * FROM read_csv_auto(" + pathLiteral +
               ", delim=" + delimiterLiteral + ", header=true" + skip + ")";
    }
    std::vector<std::string> lines;
    for (const CsvColumnImportSpec& spec : *columns) {
        if (gentext::toLower(spec.typeKey) == "ignore") continue;
        const std::string column = sqlIdentifier(spec.name);
        lines.push_back("  " + castExprForCsvColumn(column, spec) + " AS " + column);
    }
    if (lines.empty()) throw std::invalid_argument("CSV import has no columns to import (all columns are Ignore).");
    std::string sql = "CREATE OR REPLACE TABLE main." + table + " AS\nSELECT\n";
    for (std::size_t i = 0; i < lines.size(); ++i) sql += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
    sql += "FROM read_csv(" + pathLiteral + ", delim=" + delimiterLiteral + ", header=true, all_varchar=true" + skip + ")";
    return sql;
}

std::string normalizeCsvDelimiterForSql(const std::string& delimiter) {
    return delimiter == kStoredTab ? std::string("\t") : delimiter;
}

std::string csvTypeKeyFromAclType(const std::string& type) {
    if (type == "Numeric") return "numeric";
    if (type == "Date") return "date";
    if (type == "Datetime" || type == "DateTime") return "datetime";
    if (type == "Ignore") return "ignore";
    return "string";
}

bool isValidCsvDelimiter(const std::string& delimiter) {
    if (delimiter.empty() || delimiter.size() > 8) return false;
    return delimiter.find_first_of("\r\n") == std::string::npos;
}

std::string encodeCsvDelimiterForStorage(const std::string& delimiter) {
    return delimiter == "\t" ? std::string(kStoredTab) : delimiter;
}

std::string decodeCsvDelimiterFromStorage(const std::string& text) {
    return text == kStoredTab ? std::string("\t") : text;
}

std::string encodeCsvImportTaskInputData(const std::string& path, const std::string& delimiter, int ignoreRows) {
    std::string out = "CSV|" + path + "|" + encodeCsvDelimiterForStorage(delimiter);
    if (ignoreRows > 0) out += kIgnoreRowsMarker + std::to_string(ignoreRows);
    return out;
}

std::optional<CsvImportTaskSettings> decodeCsvImportTaskInputData(const std::string& text) {
    if (!gentext::startsWith(text, "CSV|")) return std::nullopt;
    const std::string rest = text.substr(4);
    const std::size_t bar = rest.find('|');
    if (bar == std::string::npos) {
        const std::string path = gentext::trim(rest);
        if (path.empty()) return std::nullopt;
        return CsvImportTaskSettings{path, ",", 0};
    }
    const std::string path = rest.substr(0, bar);
    if (gentext::isBlank(path)) return std::nullopt;
    std::string tail = rest.substr(bar + 1);
    int ignoreRows = 0;
    const std::size_t marker = tail.rfind(kIgnoreRowsMarker);
    if (marker != std::string::npos) {
        const std::string count = tail.substr(marker + std::string(kIgnoreRowsMarker).size());
        if (isDigits(count) && count.size() <= 9) {
            ignoreRows = std::stoi(count);
            tail = tail.substr(0, marker);
        }
    }
    std::string delimiter = decodeCsvDelimiterFromStorage(tail);
    if (delimiter.empty()) delimiter = ",";
    return CsvImportTaskSettings{path, delimiter, ignoreRows};
}

}  // namespace fernhollow
