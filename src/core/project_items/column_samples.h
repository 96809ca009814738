#pragma once

#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;

// A small sample of one column's values, from which the editors propose a date format. The query
// stops at the limit and orders nothing, so a large table is not read.
class ColumnSamples {
public:
    static constexpr int kLimit = 80;

    // Up to kLimit non-blank values as trimmed texts, in the order DuckDB returns them, on an open
    // project. The names are already quoted identifiers. A failing query throws.
    static std::vector<std::string> read(DuckDbManager& manager, const std::string& quotedColumn,
                                         const std::string& quotedTable);
    // The schema editor's sample of a column of a table.
    static std::vector<std::string> forTableColumn(DuckDbManager& manager, const std::string& columnName,
                                                   const std::string& tableName);
    // The Cleanse Fields and parse-date sample of the project the user holds: blank names or any
    // error of the read give an empty list; a project closed or switched meanwhile ends the read
    // (ProjectNotHeldException).
    static std::vector<std::string> loadCleanseFieldSamples(DuckDbManager& manager, const std::string& projectDbPath,
                                                            const std::string& fieldName,
                                                            const std::string& tableName);
};

}  // namespace fernhollow
