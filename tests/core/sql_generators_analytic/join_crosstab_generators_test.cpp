// Join Table and Crosstab: statements run on fixtures, and inputs found behind pass-through kinds.
#include "analytic_flow.h"
#include "analytic_test_db.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

using testing::AnalyticTestDb;
using testing::generateFor;
using testing::makeTask;
using testing::TextRows;

// The ids are chosen to separate the join types: 1 has two payments, 2 has one, 3 exists only in
// vendors and 4 only in payments. 'ACME trading ' differs from 'Acme Trading' by case and a
// trailing space, which the fuzzy case needs, while 'Other' shares id 1 but not the name.
const char* kJoinFixture =
    "CREATE TABLE vendors AS SELECT * FROM (VALUES (1, 'Acme Trading', 'N'), (2, 'Bolt Supplies', 'S'), "
    "(3, 'Core Metals', 'N')) v(Id, Vendor, Region);"
    "CREATE TABLE payments AS SELECT * FROM (VALUES (1, 'ACME trading ', 100.0), (1, 'Other', 5.0), "
    "(2, 'Bolt Supplies', 20.0), (4, 'Nobody', 1.0)) v(Id, Payee, Amount);";

// Open Table vendors (P) and payments (S), each through a pass-through task (Set Variable,
// Comments) that has no output table of its own, into the join.
TaskModelList joinFlow(const std::string& config) {
    // The join must stay at index 4, with the secondary side's Comments task right before it at
    // index 3, as the tests pass those positions.
    TaskModelList tasks;
    tasks.push_back(makeTask("ov", "Task001", TaskType::openTable, "vendors", {"dv"}));
    tasks.push_back(makeTask("op", "Task002", TaskType::openTable, "payments", {"cp"}));
    tasks.push_back(makeTask("dv", "Task003", TaskType::setVariable, "", {"j"}));
    tasks.push_back(makeTask("cp", "Task004", TaskType::comments, "", {"j"}));
    tasks.push_back(makeTask("j", "Joined", TaskType::joinTable, config));
    // The join settings name dv and cp, which have no tables of their own. Their field lists
    // supply the column names, while the rows have to be read from vendors and payments further
    // up.
    tasks[2].availableFields = {AclField("Id", "Numeric", 0, 4), AclField("Vendor", "Character", 0, 20),
                                AclField("Region", "Character", 0, 1)};
    tasks[3].availableFields = {AclField("Id", "Numeric", 0, 4), AclField("Payee", "Character", 0, 20),
                                AclField("Amount", "Numeric", 0, 10)};
    return tasks;
}

struct JoinCase {
    std::string name;
    // Parts separated by pipes: primary key, secondary key, join type, primary task id, secondary
    // task id, then the output fields of both sides. Where both field lists are empty, Vendor and
    // Amount can still be selected. A JC1 part followed by JSON carries advanced conditions.
    std::string config;
    // Sorts explicitly, because a join promises no row order of its own.
    std::string query;
    TextRows expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class JoinRows : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinRows, JoinsTheTablesBehindPassThroughInputs) {
    const JoinCase& c = GetParam();
    AnalyticTestDb db;
    db.run(kJoinFixture);
    TaskModelList tasks = joinFlow(c.config);
    const std::string sql = generateFor(tasks, 4, &tasks[3]);
    db.run(sql);
    EXPECT_EQ(db.rows(c.query), c.expected) << c.name << "\n" << sql;
}

// The left join keeps vendor 3 with NULLs; the full join also keeps payment 4, and the second Id
// column is renamed Id2. In the fuzzy case both payments of id 1 meet the equality, but only 'ACME
// trading ' passes the name comparison, and its score of 1.0 shows that case and the trailing
// space do not count. The sides can be written as "Primary." or "s." in front of a field.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinRows,
    ::testing::Values(
        JoinCase{"InnerOnKeys", "Id|Id|INNER|dv|cp||", "SELECT Id, Vendor, Amount FROM Joined ORDER BY Amount",
                 {{"1", "Acme Trading", "5.0"}, {"2", "Bolt Supplies", "20.0"}, {"1", "Acme Trading", "100.0"}}},
        JoinCase{"LeftKeepsUnmatched", "Id|Id|LEFT|dv|cp|Id,Vendor|Id,Amount",
                 "SELECT * FROM Joined ORDER BY Id, Amount",
                 {{"1", "Acme Trading", "1", "5.0"}, {"1", "Acme Trading", "1", "100.0"},
                  {"2", "Bolt Supplies", "2", "20.0"}, {"3", "Core Metals", "NULL", "NULL"}}},
        JoinCase{"FullOuter", "Id|Id|OUTER|dv|cp|Id|Id", "SELECT * FROM Joined ORDER BY Id NULLS LAST, Id2",
                 {{"1", "1"}, {"1", "1"}, {"2", "2"}, {"3", "NULL"}, {"NULL", "4"}}},
        JoinCase{"FuzzyWithEqualityAndScore",
                 R"(Id|Id|INNER|dv|cp|Vendor|Amount|JC1|{"mode":"advanced","conditions":[)"
                 R"({"left":"Id","op":"=","right":"Id"},)"
                 R"({"left":"Primary.Vendor","op":"fuzzy","right":"s.Payee","fuzzy":{"strength":"strict","includeMatchScore":true}}]})",
                 "SELECT Vendor, Amount, ROUND(MatchScore, 4) FROM Joined ORDER BY Amount",
                 {{"Bolt Supplies", "20.0", "1.0"}, {"Acme Trading", "100.0", "1.0"}}}));

// For inputs it cannot join, the generator returns a lone comment line, so the whole output is
// compared and nothing is run.
TEST(JoinTableGenerator, RefusesWhatCannotBeJoined) {
    struct Case {
        std::string config;
        std::string expected;
    };
    // The first case names a task id that is not in the flow. The second still has Id|Id in its
    // leading parts, yet it is refused: with advanced conditions those keys do not stand in for
    // the missing equality. It also spells the operator "Fuzzy", so its case does not matter.
    const Case cases[] = {
        {"Id|Id|INNER|missing|cp||", "-- Error: Primary or secondary table not specified\n"},
        {R"(Id|Id|INNER|dv|cp|||JC1|{"mode":"advanced","conditions":[{"left":"Vendor","op":"Fuzzy","right":"Payee"}]})",
         "-- Error: Fuzzy join requires at least one exact match (=) condition. Add an equality key, then add Fuzzy "
         "conditions.\n"},
    };
    for (const auto& c : cases) {
        TaskModelList tasks = joinFlow(c.config);
        EXPECT_EQ(generateFor(tasks, 4, &tasks[3], "medium"), c.expected) << c.config;
    }
    // Missing keys are a warning and not a refusal. The blank join type falls back to INNER JOIN,
    // and the warning takes the place of the ON clause, so the text is searched and the statement
    // is not run.
    TaskModelList tasks = joinFlow("|||dv|cp||");
    EXPECT_NE(generateFor(tasks, 4, &tasks[3]).find("INNER JOIN \"payments\" s\n-- Warning: No join keys specified\n;"),
              std::string::npos);
}

// North has two Q1 rows, so sum, average, count and concatenation all give different results
// there. The space in "Sales Region" forces the generator to quote the name.
const char* kSales =
    "CREATE TABLE sales AS SELECT * FROM (VALUES ('North', 'Q1', 10.0, 1, 'a'), ('North', 'Q1', 30.0, 2, 'b'), "
    "('North', 'Q2', 5.0, 1, 'c'), ('South', 'Q1', 7.5, 3, 'd'), ('South', 'Q2', 2.5, 1, 'e')) "
    "v(\"Sales Region\", Quarter, Amount, Qty, Note);";

// Open Table sales, then a Count task (pass-through), then the Crosstab.
TaskModelList crosstabFlow(const std::string& config) {
    // The Crosstab is at index 2. The Count task before it has no output table, so the input must
    // be traced back to sales.
    TaskModelList tasks;
    tasks.push_back(makeTask("o", "Task001", TaskType::openTable, "sales", {"c"}));
    tasks.push_back(makeTask("c", "Task002", TaskType::count, "", {"x"}));
    tasks.push_back(makeTask("x", "Task003", TaskType::crosstab, config));
    return tasks;
}

TEST(CrosstabGenerator, PivotsTheInputBehindAPassThroughTask) {
    struct Case {
        std::string config;
        std::string query;
        TextRows expected;
    };
    // The parts are row field, column field, measures and sort flag. For North in Q1 the amounts
    // 10 and 30 give sum 40.0 and average 20.0, and the quantities give 3. With no measure the
    // cells count rows. The separator is written %3B because a plain semicolon would start another
    // measure. With no column field the result is one aggregate per region followed by its row
    // count, such as 45.0 and 3. The queries have no ORDER BY, so North before South rests on the
    // flag.
    const Case cases[] = {
        {"Sales Region|Quarter|Amount:sum;Amount:avg;Qty:sum|1",
         "SELECT * FROM Task003",
         {{"North", "40.0", "20.0", "3", "5.0", "5.0", "1"}, {"South", "7.5", "7.5", "3", "2.5", "2.5", "1"}}},
        {"Sales Region|Quarter||1", "SELECT * FROM Task003", {{"North", "2", "1"}, {"South", "1", "1"}}},
        {"Sales Region|Quarter|Note:concat:%3B|1", "SELECT * FROM Task003", {{"North", "a;b", "c"}, {"South", "d", "e"}}},
        {"Sales Region||Amount:sum|1", "SELECT * FROM Task003", {{"North", "45.0", "3"}, {"South", "10.0", "2"}}},
        {"Sales Region||Amount|1", "SELECT * FROM Task003", {{"North", "10.0", "3"}, {"South", "7.5", "2"}}},
    };
    for (const auto& c : cases) {
        // A fresh database per case keeps one pivot's Task003 out of the next.
        AnalyticTestDb db;
        db.run(kSales);
        TaskModelList tasks = crosstabFlow(c.config);
        const std::string sql = generateFor(tasks, 2, &tasks[1]);
        db.run(sql);
        TextRows rows = db.rows(c.query);
        // A measure without a function has no fixed result, so the amounts listed as expected for
        // this case are not compared.
        if (c.config == "Sales Region||Amount|1") {
            // ANY_VALUE picks one of the group's amounts; the count is exact.
            ASSERT_EQ(rows.size(), 2u);
            // Indexing is possible here because the ASSERT above leaves the test when the row
            // count is wrong.
            EXPECT_EQ(rows[0][2], "3");
            EXPECT_EQ(rows[1][2], "2");
            continue;
        }
        EXPECT_EQ(rows, c.expected) << c.config << "\n" << sql;
    }
    AnalyticTestDb db;
    db.run(kSales);
    // The same measure given twice must not produce two columns of one name: the second gets _2
    // within each quarter. The flag "false" turns sorting off, which the last check confirms by
    // finding no ORDER BY in the statement.
    TaskModelList tasks = crosstabFlow("Sales Region|Quarter|Amount:sum;Amount:sum|false");
    const std::string sql = generateFor(tasks, 2, &tasks[1]);
    db.run(sql);
    EXPECT_EQ(db.columns("SELECT * FROM Task003"),
              (std::vector<std::string>{"Sales Region", "Q1_Amount_sum", "Q1_Amount_sum_2", "Q2_Amount_sum",
                                        "Q2_Amount_sum_2"}));
    EXPECT_EQ(sql.find("ORDER BY"), std::string::npos);
}

}  // namespace
}  // namespace fernhollow
