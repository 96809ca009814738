/*
 * Checks the loader against a real DuckDB project. A load returns a snapshot with column names and
 * types, the filtered and unfiltered counts and the first rows; a table of 200 rows or more is
 * windowed, and its further pages are read with the same request and a row range. The navigator
 * supplies such ranges and the display turns counts and cells into text. Filters are checked
 * before they run, and expected values come from fixed data or from DuckDB's own ORDER BY.
 */
#include <gtest/gtest.h>

#include "../duckdb/project_fixture.h"
#include "core/table_viewer/table_viewer_display.h"
#include "core/table_viewer/table_viewer_loader.h"
#include "core/table_viewer/table_viewer_navigator.h"
#include "core/table_viewer/table_viewer_where_check.h"

namespace fernhollow {
namespace {

using testing::ProjectFixture;

// The tables cover the edges: 199 and 200 rows lie on both sides of the windowing limit, two names
// need quotes because of a space or a keyword, and one table has no rows.
class TableViewerLoaderTest : public ProjectFixture {
protected:
    void SetUp() override {
        // The base class provides the manager through which the tables are created, so its setup
        // has to run first.
        ProjectFixture::SetUp();
        manager.execute(
            "CREATE TABLE \"Sales 2024\" AS SELECT range + 1 AS id, 'Name ' || (range + 1) AS Name FROM range(1000);"
            "CREATE TABLE \"Order\" AS SELECT range AS \"Group\" FROM range(3);"
            "CREATE TABLE small AS SELECT range + 1 AS id FROM range(199);"
            "CREATE TABLE exact AS SELECT range + 1 AS id FROM range(200);"
            "CREATE TABLE empty_t (id INTEGER);");
    }
    // An empty filter and an absent sort mean the plain table, so most tests name only what they
    // vary.
    TableViewerSnapshot load(const std::string& table, const std::string& where = {},
                             std::optional<TableViewerQuickSort> sort = std::nullopt) {
        return TableViewerLoader::load(manager, path, {table, where, std::move(sort)});
    }
    // Reads one column as text, which lets values of different DuckDB types be compared in the
    // same way.
    static std::vector<std::string> texts(const DbRows& rows, size_t index) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(dbValueText(row.value(index)));
        return out;
    }
};

TEST_F(TableViewerLoaderTest, SmallTablesReadWholeInChunksAndLargeOnesThroughWindows) {
    const auto small = load("small");
    EXPECT_FALSE(small.isWindowed);
    EXPECT_EQ(small.totalRowCount, 199);
    ASSERT_EQ(small.rows.size(), 199u);
    EXPECT_EQ(*small.rows.front().columns(), std::vector<std::string>{"id"});  // the chunk numbering is dropped
    EXPECT_EQ(dbValueText(small.rows.back().value(0)), "199");

    // One row more than the table above is enough to switch to windows; the snapshot then already
    // carries the first 200 rows, which here is the whole table.
    const auto exact = load("exact");
    EXPECT_TRUE(exact.isWindowed);
    EXPECT_EQ(exact.rows.size(), 200u);
    EXPECT_FALSE(TableViewerNavigator::canMoveUp(exact.windowStart));

    // Without rows the column names must still arrive, as they come from the schema and not from
    // the data.
    const auto empty = load("empty_t");
    EXPECT_EQ(empty.totalRowCount, 0);
    EXPECT_EQ(empty.columnNames, std::vector<std::string>{"id"});
    EXPECT_TRUE(empty.rows.empty());
}

TEST_F(TableViewerLoaderTest, ANameThatNeedsQuotesLoadsAndItsLastPageHoldsTheLastRecords) {
    const auto snapshot = load("Sales 2024");
    EXPECT_EQ(snapshot.columnNames, (std::vector<std::string>{"id", "Name"}));
    EXPECT_EQ(snapshot.columnTypes, (std::vector<std::string>{"BIGINT", "VARCHAR"}));
    EXPECT_EQ(TableViewerDisplay::rowCountText(std::nullopt, false, snapshot.totalRowCount, snapshot.unfilteredRowCount),
              "1,000 rows");
    // Releasing at 0.0 asks for the end of the table: the last 15 of 1,000 rows start at 1000 - 15
    // = 985. Ids begin at 1, so offset 985 holds id 986.
    const auto last = TableViewerNavigator::releaseAt(0.0, snapshot.totalRowCount, 15);
    EXPECT_EQ(last, (TableViewerNavigator::Window{985, 1000}));
    const auto rows = TableViewerLoader::loadWindow(manager, path, {"Sales 2024", "", {}}, last.start, last.end);
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(dbValueText(rows.front().value(0)), "986");
    EXPECT_EQ(dbValueText(rows.back().value(0)), "1000");
    // Keywords as names.
    EXPECT_EQ(load("Order", "\"Group\" >= 1").totalRowCount, 2);
}

TEST_F(TableViewerLoaderTest, AFilterCountsItsRowsAgainstTheTableAndIsLogged) {
    // Ids run from 1 to 1000, so 991 to 1000 pass: 10 rows.
    const auto filtered = load("Sales 2024", "id > 990");
    EXPECT_EQ(filtered.totalRowCount, 10);
    EXPECT_EQ(filtered.unfilteredRowCount, 1000);
    EXPECT_EQ(TableViewerDisplay::rowCountText(std::nullopt, true, filtered.totalRowCount, filtered.unfilteredRowCount),
              "Filtered 10 of 1,000 rows");
    EXPECT_EQ(texts(filtered.rows, 0).front(), "991");
    // One load must leave exactly one entry, even though it has both a count and rows to fetch.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE source = 'Table Viewer filter' AND command_text LIKE "
                     "'%id > 990%'"),
              "1");
    // A filter that matches nothing is no error: the filtered count is 0 and the table's own count
    // remains.
    const auto none = load("Sales 2024", "id > 5000");
    EXPECT_EQ(none.totalRowCount, 0);
    EXPECT_EQ(none.unfilteredRowCount, 1000);
}

TEST_F(TableViewerLoaderTest, HostileFiltersAreRefusedBeforeAnythingRunsAndTheTableStays) {
    // The third text balances its brackets in total but closes one before opening it. The fourth
    // has no semicolon or stray bracket and is refused for its dollar quoting.
    const char* hostile[] = {
        "1=1; DROP TABLE small",
        "1=1)) AS _cnt_tbl; DROP TABLE small; SELECT ((1",
        "id > 1) UNION ALL (SELECT range FROM range(5)",
        "$$x$$ = 'x'",
        "id IN (SELECT * FROM qxj_meta.command_log); DELETE FROM qxj_meta.command_log",
    };
    for (const char* where : hostile) EXPECT_THROW(load("small", where), TableViewerFilterRejected) << where;
    // The count is read after the loop, so a DROP or DELETE that got through would show here.
    EXPECT_EQ(scalar("SELECT count(*) FROM small"), "199");
    // A trailing comment cannot swallow the closing parenthesis: it is still one condition.
    EXPECT_EQ(load("small", "id > 190 -- the tail ))").totalRowCount, 9);
    // DuckDB decides what is valid: prepared and described, never run.
    EXPECT_THROW(TableViewerLoader::validateFilter(manager, path, {"small", "id >", {}}), TableViewerFilterRejected);
    // The text is lexically one condition, so it takes DuckDB's knowledge of the columns to reject
    // it.
    EXPECT_THROW(TableViewerLoader::validateFilter(manager, path, {"small", "nosuch = 1", {}}), TableViewerFilterRejected);
    // A subquery is still part of a single expression and stays allowed.
    EXPECT_NO_THROW(TableViewerLoader::validateFilter(manager, path, {"small", "id IN (SELECT id FROM exact)", {}}));
}

// With no filter to blame, the error is DuckDB's own exception and not a filter rejection.
TEST_F(TableViewerLoaderTest, AMissingTableFailsAtItsSchema) {
    EXPECT_THROW(load("no such table"), DuckDbException);
}

TEST_F(TableViewerLoaderTest, QuickSortOrdersEveryTypeAsDuckDbDoes) {
    // Of the 450 rows the filter keeps 440, more than the windowing limit, so the sort is tested
    // on a windowed table. The modulo terms shuffle the values, so stored order cannot pass for
    // sorted order.
    manager.execute(
        "CREATE TABLE typed AS SELECT range AS i, (range * 7919 % 251)::INTEGER AS n, "
        "printf('%05d', range * 31 % 997) AS s, DATE '2024-01-01' + (range * 13 % 300)::INTEGER AS d, "
        "TIMESTAMP '2024-01-01' + to_seconds(range * 7777 % 100000) AS ts, (range * 17 % 1000 / 8.0)::DECIMAL(18,3) AS dec, "
        "(range * 0.37 % 11)::DOUBLE AS dbl, range % 3 = 0 AS b FROM range(450)");
    for (const char* column : {"n", "s", "d", "ts", "dec", "dbl", "b"}) {
        for (bool ascending : {true, false}) {
            const std::string dir = ascending ? " ASC" : " DESC";
            const auto snapshot = load("typed", "i >= 10", TableViewerQuickSort{column, ascending});
            ASSERT_TRUE(snapshot.isWindowed);
            const auto expected = manager.query(std::string("SELECT ") + column + " FROM typed WHERE i >= 10 ORDER BY " +
                                                column + dir + " LIMIT 200");
            // The snapshot holds the table's full column list, so the sorted column is located by
            // name; the expected query selects just that column, at index 0.
            const size_t index = static_cast<size_t>(
                std::find(snapshot.columnNames.begin(), snapshot.columnNames.end(), column) - snapshot.columnNames.begin());
            // Only the sorted column is compared, because rows with equal keys may come in
            // different orders; the boolean column has just two values.
            EXPECT_EQ(texts(snapshot.rows, index), texts(expected, 0)) << column << dir;
        }
    }
}

// Reads a sorted table page by page and joins the pages, then checks two things: the keys follow
// DuckDB's order, and, where the order is kept between pages, no row is lost or repeated at a page
// border.
TEST_F(TableViewerLoaderTest, SortedPagesOverTiesShowEveryRowOnceInOrder) {
    // Nine values over 1,000 rows (and NULLs): pages cut through runs of equal values. A view and a
    // table with a column named rowid have no row ids of their own and sort per window.
    manager.execute("CREATE TABLE ties AS SELECT range + 1 AS id, CASE WHEN range % 50 = 0 THEN NULL ELSE 'V' || "
                    "(range * 7 % 9) END AS vendor FROM range(1000);"
                    "CREATE VIEW ties_view AS SELECT * FROM ties;"
                    "CREATE TABLE own_rowid AS SELECT range AS id, range % 3 AS rowid FROM range(300)");
    struct Case {
        const char* table;
        const char* where;
        const char* key;
        bool ascending;
        bool keptOrder;  // false: sorted per window, where DuckDB may order ties differently each time
    };
    const Case cases[] = {{"ties", "", "vendor", true, true},        {"ties", "", "vendor", false, true},
                          {"ties", "id > 15", "vendor", true, true}, {"ties_view", "", "vendor", true, false},
                          {"own_rowid", "", "rowid", false, false}};
    for (const Case& c : cases) {
        const std::string label = std::string(c.table) + " " + c.where + (c.ascending ? " ASC" : " DESC");
        const TableViewerRequest request{c.table, c.where, TableViewerQuickSort{c.key, c.ascending}};
        const auto snapshot = TableViewerLoader::load(manager, path, request);
        DbRows shown = snapshot.rows;
        // The snapshot covers rows 0 to 199, so paging starts at 200. With 1,000 rows the starts
        // are 200, 337, 474, 611, 748 and 885, and the last page is cut from 1022 to 1000. A run
        // of one vendor is about 109 rows long, so borders fall inside runs.
        for (int64_t start = 200; start < snapshot.totalRowCount; start += 137) {
            auto window = TableViewerLoader::loadWindow(manager, path, request, start,
                                                        std::min<int64_t>(start + 137, snapshot.totalRowCount));
            for (auto& row : window) shown.push_back(std::move(row));
        }
        // Index 0 works for each table here because id is its first column; the key is looked up
        // by name, since its position could differ.
        std::vector<std::string> ids = texts(shown, 0);
        std::vector<std::string> keys;
        for (const auto& row : shown) keys.push_back(dbValueText(*row.find(c.key)));
        const std::string filter = *c.where ? std::string(" WHERE ") + c.where : "";
        const auto expected = manager.query(std::string("SELECT id, ") + c.key + " FROM " + c.table + filter +
                                            " ORDER BY " + c.key + (c.ascending ? " ASC" : " DESC"));
        EXPECT_EQ(keys, texts(expected, 1)) << label;  // the keys in the sort's order
        // For the view and the table with its own rowid, pages are sorted separately, so equal
        // keys may swap places between reads and the ids prove nothing.
        if (!c.keptOrder) continue;
        // Both id lists are sorted as text before comparing, which ignores the order among ties
        // but still reveals a missing or doubled row.
        std::sort(ids.begin(), ids.end());
        std::vector<std::string> expectedIds = texts(expected, 0);
        std::sort(expectedIds.begin(), expectedIds.end());
        EXPECT_EQ(ids, expectedIds) << label;  // every row exactly once
    }
}

TEST_F(TableViewerLoaderTest, PlaceholdersResolveForTheQueryAndLargeIntegersKeepTheirDigits) {
    // The first value is 2^53 + 1, which a double would round to 9007199254740992; the second is
    // 2^127 - 1, the largest HUGEINT. Matching digits show that no cell passes through a double.
    manager.execute(
        "CREATE TABLE wide AS SELECT 9007199254740993::BIGINT AS big, 170141183460469231731687303715884105727::HUGEINT "
        "AS huge, 12345678901234567890.12::DECIMAL(38,2) AS dec");
    const auto snapshot = load("wide");
    ASSERT_EQ(snapshot.rows.size(), 1u);
    const auto& row = snapshot.rows.front();
    EXPECT_EQ(TableViewerDisplay::formatCell(row.value(0), 0), "9007199254740993");
    EXPECT_EQ(TableViewerDisplay::formatCell(row.value(1), 0), "170141183460469231731687303715884105727");
    EXPECT_EQ(TableViewerDisplay::formatCell(row.value(2), 2), "12345678901234567890.12");
    // A placeholder without a value must stop the load with an exception instead of giving an
    // unfiltered result.
    EXPECT_THROW(load("small", "id > {{no_such_variable}}"), std::exception);
}

}  // namespace
}  // namespace fernhollow
