// Summarize, Running Totals, Sequence and Flatten File: generated SQL run on small fixtures.
#include "analytic_flow.h"
#include "analytic_test_db.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

using testing::AnalyticTestDb;
using testing::OneStepFlow;
using testing::TextRows;

// Several queries have no ORDER BY on purpose: there the stored order of Task002 is part of what
// is tested, so adding a sort would weaken the case.
struct RowsCase {
    std::string name;
    TaskType type;
    std::string config;
    std::string query;  // read from the output table "Task002"
    TextRows expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class GeneratedRows : public ::testing::TestWithParam<RowsCase> {};

// The dates fall on Monday, Saturday, Sunday, Tuesday and Sunday and span two years, which serves
// the date-part groups. Tags holds both a NULL and an empty string because flattening treats them
// differently.
const char* kReshapeLedger =
    "CREATE TABLE ledger AS SELECT * FROM (VALUES "
    "(1, 'North', 'A-1', DATE '2024-01-15', 100.50, 'Acme', 'a; b'),"
    "(2, 'South', 'A-2', DATE '2024-03-02', 20.25, 'Bolt', 'c'),"
    "(3, 'North', 'A-1', DATE '2023-12-31', 5.00, 'Acme', NULL),"
    "(4, 'North', 'A-2', DATE '2024-01-16', 7.75, 'Core', 'd;e;f'),"
    "(5, 'South', 'A-1', DATE '2024-03-03', 1.50, 'Bolt', '')"
    ") v(Id, \"Sales Region\", Account, OrderDate, \"Net Amount\", Customer, Tags);";

TEST_P(GeneratedRows, ProducesTheExpectedRows) {
    const RowsCase& c = GetParam();
    AnalyticTestDb db;
    db.run(kReshapeLedger);
    OneStepFlow flow("ledger", c.type, c.config);
    // Both levels must give the same rows. They share one database, so the second statement has to
    // replace the Task002 left by the first.
    for (const std::string level : {"high", "medium"}) {
        db.run(flow.sql(level));
        EXPECT_EQ(db.rows(c.query), c.expected) << c.name << " at " << level << "\n" << flow.sql(level);
    }
}

// North in 2024 sums 100.50 and 7.75 to 108.25. For account A-1 by descending date, the total runs
// 1.50 for row 5, 102.00 for row 1 and 107.00 for row 3, restarting for A-2. With presort:0 the
// sort field is ignored and totals follow the stored order. Flattening trims the pieces, so "a; b"
// gives "a" and "b"; the NULL tags of row 3 produce no row, while the empty string of row 5
// produces one.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratedRows,
    ::testing::Values(
        RowsCase{"SummarizeByRegionAndYear", TaskType::summarize,
                 "Sales Region,OrderDate:year|Net Amount|Customer|1",
                 "SELECT \"Sales Region\", OrderDate_Year, \"Net Amount\", \"COUNT\" FROM Task002",
                 {{"North", "2023", "5.00", "1"}, {"North", "2024", "108.25", "2"}, {"South", "2024", "21.75", "2"}}},
        // A date-part group with presort orders by the derived value (by the day number for weekdays).
        RowsCase{"SummarizeByMonthSorted", TaskType::summarize, "OrderDate:month|Net Amount||1",
                 "SELECT * FROM Task002", {{"1", "108.25", "2"}, {"3", "21.75", "2"}, {"12", "5.00", "1"}}},
        RowsCase{"SummarizeByWeekdaySorted", TaskType::summarize, "OrderDate:weekday|||1",
                 "SELECT * FROM Task002",
                 {{"Sunday", "2"}, {"Monday", "1"}, {"Tuesday", "1"}, {"Saturday", "1"}}},
        RowsCase{"SummarizeColumnsWithoutPresort", TaskType::summarize, "Account|Id||0",
                 "SELECT column_name FROM (DESCRIBE Task002)", {{"Account"}, {"Id"}, {"COUNT"}}},
        RowsCase{"SummarizeWithoutGroupsCopies", TaskType::summarize, "",
                 "SELECT COUNT(*) FROM Task002", {{"5"}}},
        RowsCase{"RunningTotalByAccountDateDesc", TaskType::runningTotals,
                 "fields:Net Amount;break:Account;sort:OrderDate:desc",
                 "SELECT Id, \"RunningTotal_Net Amount\" FROM Task002 ORDER BY Id",
                 {{"1", "102.00"}, {"2", "20.25"}, {"3", "107.00"}, {"4", "28.00"}, {"5", "1.50"}}},
        RowsCase{"RunningTotalInStoredOrderWithoutPresort", TaskType::runningTotals,
                 "fields:Net Amount;presort:0;sort:OrderDate",
                 "SELECT Id, \"RunningTotal_Net Amount\" FROM Task002",
                 {{"1", "100.50"}, {"2", "120.75"}, {"3", "125.75"}, {"4", "133.50"}, {"5", "135.00"}}},
        // Sorting only on the break field: ties are numbered in stored order.
        RowsCase{"RunningTotalSyntheticOrderInsideBreak", TaskType::runningTotals,
                 "fields:Net Amount;break:Account;sort:Account",
                 "SELECT Id, \"RunningTotal_Net Amount\" FROM Task002 ORDER BY Id",
                 {{"1", "100.50"}, {"2", "20.25"}, {"3", "105.50"}, {"4", "28.00"}, {"5", "107.00"}}},
        RowsCase{"FlattenTagsBySemicolon", TaskType::flattenFile, "Tags|Id|;|",
                 "SELECT * FROM Task002",
                 {{"1", "a; b", "a"}, {"1", "a; b", "b"}, {"2", "c", "c"}, {"4", "d;e;f", "d"},
                  {"4", "d;e;f", "e"}, {"4", "d;e;f", "f"}, {"5", "", ""}}}));

TEST(SequenceGenerator, ReturnsTheRecordsAroundEachGap) {
    struct Case {
        std::string config;
        TextRows expected;
    };
    // Sorted as numbers, the values are 1, 2, 4, 5 and 9, so the gaps are 2 to 4 and 5 to 9, with
    // side 1 before the gap and side 2 after it. A limit of 1 keeps the first gap; 0 or the
    // unreadable "x" sets no limit. Listing Other as well changes nothing in the gaps.
    const Case cases[] = {
        {"Seq|false|", {{"1", "1", "2"}, {"1", "2", "4"}, {"2", "1", "5"}, {"2", "2", "9"}}},
        {"Seq|true|1", {{"1", "1", "2"}, {"1", "2", "4"}}},
        {"Seq|true|0", {{"1", "1", "2"}, {"1", "2", "4"}, {"2", "1", "5"}, {"2", "2", "9"}}},
        {"Seq,Other|TRUE|x", {{"1", "1", "2"}, {"1", "2", "4"}, {"2", "1", "5"}, {"2", "2", "9"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        AnalyticTestDb db;
        // The values are stored as text and out of order. 'n/a' and NULL must be passed over, and
        // the two rows with 5 must give a single record at the edge of the gap.
        db.run("CREATE TABLE ledger AS SELECT * FROM (VALUES ('9', 'x'), ('1', 'y'), ('4', 'z'), ('2', 'w'), "
               "('5', 'v'), ('5', 'u'), ('n/a', 't'), (NULL, 's')) v(Seq, Other);");
        OneStepFlow flow("ledger", TaskType::sequence, c.config);
        db.run(flow.sql());
        // Without a field the step still creates its table, empty and with the input's columns,
        // but without gap_id and gap_side.
        if (c.config.empty()) {
            EXPECT_TRUE(db.rows("SELECT * FROM Task002").empty());
            EXPECT_EQ(db.columns("SELECT * FROM Task002"), (std::vector<std::string>{"Seq", "Other"}));
        } else {
            EXPECT_EQ(db.rows("SELECT gap_id, gap_side, Seq FROM Task002"), c.expected) << c.config;
            EXPECT_EQ(db.columns("SELECT * FROM Task002"),
                      (std::vector<std::string>{"gap_id", "gap_side", "Seq", "Other"}));
        }
    }
}

TEST(RunningTotalsGenerator, DropsFieldsThePredecessorDoesNotHandOn) {
    AnalyticTestDb db;
    db.run(kReshapeLedger);
    // Neither Missing nor Gone is in the ledger, so the statement would fail if either name
    // reached it. With the break dropped, the total runs over the whole table.
    OneStepFlow flow("ledger", TaskType::runningTotals, "fields:Missing,Net Amount;break:Gone;sort:Id:asc");
    flow.tasks[0].availableFields = {AclField("Id", "Numeric", 0, 10), AclField("Net Amount", "Numeric", 0, 12)};
    db.run(flow.sql());
    EXPECT_EQ(db.rows("SELECT Id, \"RunningTotal_Net Amount\" FROM Task002"),
              (TextRows{{"1", "100.50"}, {"2", "120.75"}, {"3", "125.75"}, {"4", "133.50"}, {"5", "135.00"}}));
    // Once the unknown field is dropped nothing is left to total, and the output says so in a
    // comment. The text is only searched, not run.
    OneStepFlow none("ledger", TaskType::runningTotals, "fields:Missing");
    none.tasks[0].availableFields = {AclField("Id", "Numeric", 0, 10)};
    EXPECT_NE(none.sql("low").find("-- No field specified for running total\n"), std::string::npos);
}

}  // namespace
}  // namespace fernhollow
