#pragma once

#include <duckdb.h>

#include <optional>
#include <string>

namespace fernhollow {

// read_xlsx(path, sheet := , range := , header := , all_varchar := , stop_at_empty := ): a sheet
// of an .xlsx workbook as a table, read by the application's own workbook reader. Column types
// come from the first rows (DOUBLE, BOOLEAN, DATE, TIMESTAMP, else VARCHAR); a later cell that
// does not read as its column's type, or lies right of the columns, fails the query and names the
// cell: nothing is emptied unsaid. Registered on every connection the application opens.
constexpr const char* kReadXlsxSqlFunction = "read_xlsx";
void registerReadXlsxTableFunction(duckdb_connection connection);

// A range as "A2", "A2:E", "A2:E100" or "B:D": 0-based first and last row and column (the
// last ones none for "to the end"). None for text that is no such range.
struct XlsxCellRange {
    long long firstRow = 0;
    int firstColumn = 0;
    std::optional<long long> lastRow;
    std::optional<int> lastColumn;
};
std::optional<XlsxCellRange> parseXlsxCellRange(const std::string& text);

}  // namespace fernhollow
