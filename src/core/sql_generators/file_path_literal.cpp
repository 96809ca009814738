/*
 * Writes file paths so that DuckDB's file readers take them literally.
 */
#include "core/sql_generators/file_path_literal.h"

#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

std::string duckDbFileReaderPathLiteral(const std::string& path) {
    return duckDbSqlStringLiteral(duckDbFileReaderPathPattern(path));
}

std::string duckDbFileReaderPathPattern(const std::string& path) {
    std::string escaped;
    escaped.reserve(path.size());
    for (char c : path) {
        // A closing bracket alone opens no pattern and stays as it is: "a[1].csv" becomes
        // "a[[]1].csv".
        if (c == '*' || c == '?' || c == '[') {
            escaped += '[';
            escaped += c;
            escaped += ']';
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace fernhollow
