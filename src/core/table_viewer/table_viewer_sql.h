#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fernhollow {

// A name as the table viewer writes it into SQL: bare only when it is a plain identifier that DuckDB
// reads as the same name (a letter or "_" first, then letters, digits and "_", and no keyword such as
// Order or Group); anything else in double quotes with inner double quotes doubled.
std::string quoteDuckDbIdent(const std::string& name);

struct TableViewerQuickSort {
    std::string column;
    bool ascending = true;
};

// The statements of one viewer over one table: the table, the WHERE body with its placeholders already
// resolved (empty for none) and the quick sort. Rows are numbered in the order the viewer shows them.
class TableViewerRowSource {
public:
    TableViewerRowSource(std::string table, std::string resolvedWhere, std::optional<TableViewerQuickSort> sort);

    const std::string& table() const { return table_; }
    const std::string& where() const { return where_; }
    bool hasFilter() const { return !where_.empty(); }
    const std::optional<TableViewerQuickSort>& sort() const { return sort_; }

    std::string quotedTable() const;
    // The table, or "(SELECT * FROM <table> WHERE (<where>))".
    std::string filteredSource() const;
    // The filtered source, ordered by the quick sort when there is one.
    std::string orderedSource() const;
    std::string rowNumberExpr() const;

    std::string describeSql() const;
    std::string countSql() const;            // rows of the filtered source, as c
    std::string unfilteredCountSql() const;  // rows of the table, as c
    // Rows first..last (1-based, inclusive) of the ordered source, numbered in column _rn.
    std::string numberedRangeSql(int64_t first, int64_t last) const;
    // Rows start..end-1 (0-based) of the ordered source.
    std::string windowSql(int64_t start, int64_t end) const;

    // A sorted table is paged through its sort order, kept once per load in a temporary table of row
    // ids by position (ties in row order, so pages never repeat or skip a row); a window then reads
    // positions, not a fresh sort. Tables only: a view has no row ids.
    std::string sortOrderTable() const;
    // The viewer's own session tables: never a project table to list or pick.
    static bool isSortOrderTableName(const std::string& name);
    std::string buildSortOrderSql() const;
    // Rows start..end-1 (0-based) through the kept sort order.
    std::string sortedWindowSql(int64_t start, int64_t end) const;

private:
    std::string orderClause() const;

    std::string table_;
    std::string where_;
    std::optional<TableViewerQuickSort> sort_;
};

}  // namespace fernhollow
