#include "core/sql_generators/csv_import_sql.h"

#include <stdexcept>

#include "core/sql_generators/generator_text.h"
#include "core/sql_generators/sql_quoting.h"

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

}  // namespace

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
