#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

// One column of a CSV file to import.
struct CsvColumnImportSpec {
    std::string name;
    std::string typeKey;  // "string", "numeric", "date", "datetime", "ignore"
    std::optional<std::string> dateFormatId;
    std::optional<std::string> dateTimeFormatId;
    int decimals = 2;
};

// The CREATE OR REPLACE TABLE statement that imports a CSV file, without the final ";".
// No columns (none or empty): read_csv_auto lets DuckDB detect the columns. Otherwise one typed
// expression per column not of key "ignore", read with all_varchar. Throws std::invalid_argument
// "CSV import has no columns to import (all columns are Ignore)." when every column is ignored.
std::string buildCreateOrReplaceTableFromCsvSql(const std::optional<std::vector<CsvColumnImportSpec>>& columns,
                                                const std::string& delimiter, const std::string& path,
                                                int ignoreRows, const std::string& tableName);

// "\t" (backslash, t) becomes one tab character; anything else is unchanged.
std::string normalizeCsvDelimiterForSql(const std::string& delimiter);

// "Numeric" numeric, "Date" date, "Datetime"/"DateTime" datetime, "Ignore" ignore, else string.
std::string csvTypeKeyFromAclType(const std::string& type);

// 1 to 8 characters, no line feed or carriage return.
bool isValidCsvDelimiter(const std::string& delimiter);

// The Import Data task's inputData of a CSV source: "CSV|<path>|<delimiter>[|ignoreRows=<n>]".
std::string encodeCsvImportTaskInputData(const std::string& path, const std::string& delimiter, int ignoreRows);
std::string encodeCsvDelimiterForStorage(const std::string& delimiter);
std::string decodeCsvDelimiterFromStorage(const std::string& text);

struct CsvImportTaskSettings {
    std::string path;
    std::string delimiter;  // value form
    int ignoreRows = 0;
};
// None when the text is not a CSV task setting.
std::optional<CsvImportTaskSettings> decodeCsvImportTaskInputData(const std::string& text);

}  // namespace fernhollow
