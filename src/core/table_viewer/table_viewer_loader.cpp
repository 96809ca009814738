/*
 * Turns a viewer request into rows through the DuckDB manager. validateFilter, load and loadWindow
 * first hold the project, then let checkedSource resolve and check the filter before any row is
 * read. A full load takes the schema and the counts, then reads the table in numbered chunks or
 * fetches a first window, depending on the count. Later windows reuse the sort order which the
 * full load left in the session, so sortedWindow has to cope with that order being gone.
 */
#include "core/table_viewer/table_viewer_loader.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "core/duckdb/db_row_block.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/table_viewer/table_viewer_where_check.h"
#include "core/utils/config_text.h"
#include "core/variables/task_variable_placeholder_resolver.h"

namespace fernhollow {

namespace {

// Headings are matched by several spellings, ignoring case. Names and types are pushed in pairs,
// so one index serves both lists of the snapshot.
void readSchema(const DbRows& rows, TableViewerSnapshot& snapshot) {
    for (const auto& row : rows) {
        std::optional<std::string> name;
        std::optional<std::string> type;
        for (size_t i = 0; i < row.size(); ++i) {
            const auto& key = row.columnName(i);
            if (config_text::equalsIgnoreCase(key, "column_name") || config_text::equalsIgnoreCase(key, "name") ||
                config_text::equalsIgnoreCase(key, "column"))
                name = dbValueText(row.value(i));
            else if (config_text::equalsIgnoreCase(key, "column_type") || config_text::equalsIgnoreCase(key, "type") ||
                     config_text::equalsIgnoreCase(key, "data_type"))
                type = dbValueText(row.value(i));
        }
        // With no known name heading, position decides: the first value is the name and the
        // second, if there is one, the type.
        if (!name && !row.empty()) {
            name = dbValueText(row.value(0));
            if (row.size() > 1) type = dbValueText(row.value(1));
        }
        // A row without a name is skipped whole, while a missing type becomes empty text, which
        // keeps the two lists equally long.
        if (!name || name->empty()) continue;
        snapshot.columnNames.push_back(*name);
        snapshot.columnTypes.push_back(type.value_or(""));
    }
}

// The rows without their _rn column (the chunk's numbering).
void appendWithoutRowNumber(DbRows&& rows, DbRows& out) {
    // front() below needs at least one row. Its column list stands for the whole chunk, so the
    // position found there is dropped from every row.
    if (rows.empty()) return;
    const auto& columns = *rows.front().columns();
    const auto rn = std::find(columns.begin(), columns.end(), "_rn");
    if (rn == columns.end()) {
        for (auto& row : rows) out.push_back(std::move(row));
        return;
    }
    const auto drop = static_cast<size_t>(rn - columns.begin());
    auto kept = std::make_shared<std::vector<std::string>>(columns);
    kept->erase(kept->begin() + static_cast<std::ptrdiff_t>(drop));
    // The rows of a chunk share this one shortened column list.
    DbRow::Columns shared = kept;
    for (auto& row : rows) {
        std::vector<DbValue> values = row.values();
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(drop));
        out.emplace_back(shared, std::move(values));
    }
}

// DbRows and the logged command's DbBlockRows alike.
template <class Rows>
int64_t firstCount(const Rows& rows) {
    return rows.empty() ? 0 : TableViewerLoader::countFromAggregateRow(rows[0]);
}

}  // namespace

int64_t TableViewerLoader::countFromAggregateRow(const DbRow& row) {
    const DbValue* value = row.find("c");
    if (!value) value = row.find("C");
    if (!value && !row.empty()) value = &row.value(0);
    if (!value) return 0;
    // A big integer that does not fit int64_t gives the limit on its own side of zero, so a huge
    // count still counts as large and not as 0.
    if (const auto* big = std::get_if<DbBigInteger>(value)) {
        const bool negative = !big->digits.empty() && big->digits[0] == '-';
        if (auto exact = dbValueInteger(*value)) return *exact;
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    return dbValueInteger(*value).value_or(0);
}

// The check comes after the placeholders are resolved, so it sees the text that will really stand
// in the statements, substituted values included.
TableViewerRowSource TableViewerLoader::checkedSource(DuckDbManager& manager, const TableViewerRequest& request) {
    std::string where = request.whereBody;
    if (where.find("{{") != std::string::npos)
        where = TaskVariablePlaceholderResolver::resolve(where, manager, TaskVariableResolveMode::sql);
    TableViewerRowSource source(request.table, where, request.sort);
    TableViewerWhereCheck::check(manager, source);
    return source;
}

void TableViewerLoader::validateFilter(DuckDbManager& manager, const std::string& dbPath,
                                       const TableViewerRequest& request) {
    // The hold must outlive the call below, since resolving and checking both work through the
    // manager.
    const auto held = manager.holdProject(dbPath);
    // The source is dropped: a bad filter shows only as the exception thrown here.
    checkedSource(manager, request);
}

TableViewerSnapshot TableViewerLoader::load(DuckDbManager& manager, const std::string& dbPath,
                                            const TableViewerRequest& request) {
    const auto held = manager.holdProject(dbPath);
    TableViewerSnapshot snapshot;
    const auto source = checkedSource(manager, request);
    readSchema(manager.query(source.describeSql()), snapshot);
    // A filter needs two counts, one through the command log and one plain. Without a filter both
    // numbers are the same, so one query serves.
    if (source.hasFilter()) {
        snapshot.totalRowCount = firstCount(manager.runLoggedCommand(kLogSource, source.countSql()).rows);
        snapshot.unfilteredRowCount = firstCount(manager.query(source.unfilteredCountSql()));
    } else {
        snapshot.totalRowCount = firstCount(manager.query(source.countSql()));
        snapshot.unfilteredRowCount = snapshot.totalRowCount;
    }
    if (snapshot.totalRowCount < kSmallTableLimit) {
        // Chunks are 1-based and inclusive, and the loop stops at the first empty one. With 150
        // rows it asks for 1..99, 100..198 and 199..297, and the last comes back empty.
        for (int64_t first = 1;; first += kChunkRows) {
            auto chunk = manager.query(source.numberedRangeSql(first, first + kChunkRows - 1));
            if (chunk.empty()) break;
            appendWithoutRowNumber(std::move(chunk), snapshot.rows);
        }
        // The rows really read replace the earlier count, so total and rows agree even if the two
        // queries saw different data.
        snapshot.totalRowCount = static_cast<int64_t>(snapshot.rows.size());
        snapshot.isWindowed = false;
        return snapshot;
    }
    snapshot.isWindowed = true;
    // A column named rowid hides the row ids the kept order needs.
    const bool ownRowIds = std::none_of(snapshot.columnNames.begin(), snapshot.columnNames.end(),
                                        [](const std::string& name) { return config_text::toLower(name) == "rowid"; });
    snapshot.rows = sortedWindow(manager, source, 0, kFirstWindowRows, ownRowIds);
    return snapshot;
}

// The filter is resolved and checked again for each window. Passing false means paging never
// builds a sort order, it only uses one that exists.
DbRows TableViewerLoader::loadWindow(DuckDbManager& manager, const std::string& dbPath,
                                     const TableViewerRequest& request, int64_t start, int64_t end) {
    const auto held = manager.holdProject(dbPath);
    return sortedWindow(manager, checkedSource(manager, request), start, end, false);
}

// Unsorted windows read the table in its own order. Sorted ones go through the kept order, which
// every full load builds afresh (so it follows changes of the table); a window whose order was lost
// with the session, or a table without row ids of its own, sorts per window.
DbRows TableViewerLoader::sortedWindow(DuckDbManager& manager, const TableViewerRowSource& source, int64_t start,
                                       int64_t end, bool build) {
    if (!source.sort()) return manager.query(source.windowSql(start, end));
    // When not building, the session's temporary tables are asked whether the order for this very
    // table, filter and sort is still there.
    if (build || manager.query("SELECT 1 FROM duckdb_tables() WHERE temporary AND table_name = " +
                               duckDbSqlStringLiteral(source.sortOrderTable()))
                     .size() == 1) {
        // A failure here is not final: when the order cannot be built or read, as for a view
        // without row ids, control falls through to the per-window sort below.
        try {
            if (build) manager.execute(source.buildSortOrderSql());
            return manager.query(source.sortedWindowSql(start, end));
        } catch (const std::exception&) {
        }
    }
    return manager.query(source.windowSql(start, end));
}

}  // namespace fernhollow
