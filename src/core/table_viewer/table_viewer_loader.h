#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/db_value.h"
#include "core/table_viewer/table_viewer_sql.h"

namespace fernhollow {

class DuckDbManager;

// What one viewer asks of its table: the WHERE body as the user wrote it ({{...}} placeholders are
// resolved at each load) and the quick sort.
struct TableViewerRequest {
    std::string table;
    std::string whereBody;
    std::optional<TableViewerQuickSort> sort;
};

// The result of a full load: schema, counts and either every row (a small table) or the first window.
struct TableViewerSnapshot {
    std::vector<std::string> columnNames;
    std::vector<std::string> columnTypes;
    int64_t totalRowCount = 0;
    int64_t unfilteredRowCount = 0;
    bool isWindowed = false;
    int64_t windowStart = 0;
    DbRows rows;
};

// Reads a table of the project database for the table viewer. A small table is read whole in
// numbered chunks; a large one only through windows of rows, never whole. Every call opens the
// project when it is not the one open and closes it again when it did.
class TableViewerLoader {
public:
    static constexpr int64_t kSmallTableLimit = 200;
    static constexpr int64_t kChunkRows = 99;
    static constexpr int64_t kFirstWindowRows = 200;
    // Command log source of the filtered count, which carries the user's WHERE text.
    static constexpr const char* kLogSource = "Table Viewer filter";

    // The source with its WHERE body resolved and checked (TableViewerFilterRejected when the body is
    // not one condition DuckDB accepts; the resolver's exception when a placeholder does not resolve).
    static TableViewerRowSource checkedSource(DuckDbManager& manager, const TableViewerRequest& request);

    // Checks a filter text before it is applied (nothing runs).
    static void validateFilter(DuckDbManager& manager, const std::string& dbPath, const TableViewerRequest& request);

    static TableViewerSnapshot load(DuckDbManager& manager, const std::string& dbPath, const TableViewerRequest& request);
    // Rows start..end-1 of the filtered and sorted rows.
    static DbRows loadWindow(DuckDbManager& manager, const std::string& dbPath, const TableViewerRequest& request,
                             int64_t start, int64_t end);

    // Rows start..end-1: sorted ones through the source's kept sort order (built first when `build`).
    static DbRows sortedWindow(DuckDbManager& manager, const TableViewerRowSource& source, int64_t start, int64_t end,
                               bool build);

    // The count of an aggregate row: column c, else C, else the first value; 0 when it does not read.
    static int64_t countFromAggregateRow(const DbRow& row);
};

}  // namespace fernhollow
