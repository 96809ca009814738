// Define Field: the new column is computed into the task's own table from the rows the source
// holds now; the source is left as it is, so running the flow again gives the same table, and a
// source that changed between runs gives the new rows' values.
#include "core/sql_generators/define_field_generator.h"

#include "analytic_flow.h"
#include "analytic_test_db.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

using testing::AnalyticTestDb;
using testing::generateFor;
using testing::makeTask;
using testing::TextRows;

// The gaps matter: row 2 has no Fee, and the Codes of rows 2 and 3 are an empty string and a
// single blank, two forms of blank for the STATIC case. Row order matters too, since STATIC looks
// back and Fetch looks ahead.
const char* kLedger =
    "CREATE TABLE ledger AS SELECT * FROM (VALUES (1, 10.0, 1.5, 'A'), (2, 20.0, NULL, ''), (3, 30.0, 0.5, ' '), "
    "(4, 40.0, 2.0, 'B')) v(Id, Amount, Fee, Code);";

// Open Table ledger -> Define Field (first) [-> Define Field (second)].
TaskModelList defineFlow(const std::string& first, const std::string& second = "") {
    // Positions are fixed: 0 is the open table, 1 the first Define Field and 2 the optional
    // second. The first one links to d2 only if there is a second configuration.
    TaskModelList tasks;
    tasks.push_back(makeTask("o", "Task001", TaskType::openTable, "ledger", {"d1"}));
    tasks.push_back(makeTask("d1", "Task002", TaskType::defineField, first, second.empty() ? std::vector<std::string>{}
                                                                                         : std::vector<std::string>{"d2"}));
    tasks[0].availableFields = {AclField("Id", "Numeric", 0, 4), AclField("Amount", "Numeric", 0, 10, 2),
                                AclField("Fee", "Numeric", 0, 10, 2), AclField("Code", "Character", 0, 2)};
    if (!second.empty()) {
        tasks.push_back(makeTask("d2", "Task003", TaskType::defineField, second));
        // The second step starts with the columns of the ledger alone. A test whose second formula
        // uses the first step's new field has to append that field itself.
        tasks[2].availableFields = tasks[0].availableFields;
    }
    return tasks;
}

struct DefineCase {
    std::string name;
    std::string config;
    std::string query;
    TextRows expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DefineCase& c, std::ostream* os) { *os << c.name; }

class DefineFieldRows : public ::testing::TestWithParam<DefineCase> {};

// The second run is what shows that the source is left alone. If the new Amount were written back
// to the ledger, row 1 would go from 10 to 11 in the first run and to 12.1 in the second.
TEST_P(DefineFieldRows, ComputesTheFieldAndGivesTheSameTableWhenRunAgain) {
    const DefineCase& c = GetParam();
    AnalyticTestDb db;
    db.run(kLedger);
    TaskModelList tasks = defineFlow(c.config);
    const std::string sql = generateFor(tasks, 1, &tasks[0]);
    for (int run = 1; run <= 2; ++run) {
        db.run(sql);
        EXPECT_EQ(db.rows(c.query), c.expected) << c.name << " run " << run << "\n" << sql;
    }
}

// In the conditional case the first condition that holds wins: row 1 has 10 < 15 and row 2 has no
// Fee, so both get 'first'; row 3 meets neither and keeps 'low'; row 4 passes 40 >= 40 with a Fee
// of 2 and gets 'top'. STATIC repeats the last non-blank value, so rows 2 and 3 take 'A' from row
// 1. Fetch(Amount, 1, 0) reads one row ahead and gives 0 on the last row. Only the first query
// sorts; the others also check that row order is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefineFieldRows,
    ::testing::Values(
        DefineCase{"RedefinedSourceComputedFromOldValues", "Amount|Amount * 1.1",
                   "SELECT Id, ROUND(Amount, 6), Fee FROM Task002 ORDER BY Id",
                   {{"1", "11.0", "1.5"}, {"2", "22.0", "NULL"}, {"3", "33.0", "0.5"}, {"4", "44.0", "2.0"}}},
        DefineCase{"NewField", "Net|Amount - Fee", "SELECT Id, Net FROM Task002",
                   {{"1", "8.5"}, {"2", "NULL"}, {"3", "29.5"}, {"4", "38.0"}}},
        DefineCase{"Conditional", "Band|'low'|1|Amount < 15 or Fee is null|'first'|amount >= 40 and not Fee > 5|'top'",
                   "SELECT Id, Band FROM Task002", {{"1", "first"}, {"2", "first"}, {"3", "low"}, {"4", "top"}}},
        DefineCase{"StaticCarriesLastNonBlank", "LastCode||STATIC|Code|1", "SELECT Id, LastCode FROM Task002",
                   {{"1", "A"}, {"2", "A"}, {"3", "A"}, {"4", "B"}}},
        DefineCase{"StaticNumericSource", "LastFee||STATIC|Fee|1",
                   "SELECT Id, LastFee, typeof(LastFee) FROM Task002",
                   {{"1", "1.5", "DOUBLE"}, {"2", "1.5", "DOUBLE"}, {"3", "0.5", "DOUBLE"}, {"4", "2.0", "DOUBLE"}}},
        DefineCase{"FetchReadsTheNextRow", "NextAmount|Fetch(Amount, 1, 0)", "SELECT Id, NextAmount FROM Task002",
                   {{"1", "20.0"}, {"2", "30.0"}, {"3", "40.0"}, {"4", "0.0"}}},
        DefineCase{"RedefinedColumnKeepsItsPlace", "Fee|COALESCE(Fee, 0)",
                   "SELECT column_name FROM (DESCRIBE Task002)", {{"Id"}, {"Amount"}, {"Fee"}, {"Code"}}},
        DefineCase{"NewColumnComesLast", "Net|Amount - COALESCE(Fee, 0)",
                   "SELECT column_name FROM (DESCRIBE Task002)", {{"Id"}, {"Amount"}, {"Fee"}, {"Code"}, {"Net"}}}));

TEST(DefineFieldGenerator, ARerunReadsTheSourceAsItIsNowAndLeavesItUnchanged) {
    AnalyticTestDb db;
    db.run(kLedger);
    TaskModelList tasks = defineFlow("Amount|Amount * 2");
    // Generated once and used for both runs, so the new rows below can only come from reading the
    // ledger at run time.
    const std::string sql = generateFor(tasks, 1, &tasks[0]);
    db.run(sql);
    EXPECT_EQ(db.rows("SELECT Id, Amount FROM Task002"),
              (TextRows{{"1", "20.0"}, {"2", "40.0"}, {"3", "60.0"}, {"4", "80.0"}}));
    // The source imported again: a row gone, one added, the rest in another order.
    db.run("CREATE OR REPLACE TABLE ledger AS SELECT * FROM (VALUES (4, 41.0, 2.0, 'B'), (9, 5.0, NULL, 'C'), "
           "(1, 10.0, 1.5, 'A'), (3, 30.0, 0.5, ' ')) v(Id, Amount, Fee, Code);");
    db.run(sql);
    // The rows follow the re-imported source, 4, 9, 1, 3, and not Id order. Row 2 is gone and row
    // 9 is computed as 5 * 2, so nothing of the first result survives.
    EXPECT_EQ(db.rows("SELECT Id, Amount FROM Task002"),
              (TextRows{{"4", "82.0"}, {"9", "10.0"}, {"1", "20.0"}, {"3", "60.0"}}));
    EXPECT_EQ(db.rows("SELECT Id, Amount FROM ledger"),
              (TextRows{{"4", "41.0"}, {"9", "5.0"}, {"1", "10.0"}, {"3", "30.0"}}));
    // Checks that no helper table with such a name is left behind. In LIKE an underscore stands
    // for any one character, so the pattern is slightly wider than the literal prefix.
    EXPECT_EQ(db.rows("SELECT count(*) FROM duckdb_tables() WHERE table_name LIKE '__qxj%'"), (TextRows{{"0"}}));
}

TEST(DefineFieldGenerator, TwoDefineFieldsInARowEachWriteTheirOwnTable) {
    AnalyticTestDb db;
    db.run(kLedger);
    TaskModelList tasks = defineFlow("Net|Amount - COALESCE(Fee, 0)", "Gross|Net * 2");
    // Net exists only in the first step's output, so the second step has to be told about it
    // before its SQL is generated.
    tasks[2].availableFields.push_back(AclField("Net", "Numeric", 0, 10, 2));
    // Generation needs only the task list, so the second statement can be built before Task002
    // exists. Running is another matter: the first statement must go first, because the second
    // reads its table.
    const std::string second = generateFor(tasks, 2, &tasks[1]);
    db.run(generateFor(tasks, 1, &tasks[0]));
    db.run(second);
    // Row 1 gives 10 - 1.5 = 8.5 and then 17. Row 2 has no Fee, counts it as 0 and gives 20 and
    // then 40.
    EXPECT_EQ(db.rows("SELECT Id, Net, Gross FROM Task003"),
              (TextRows{{"1", "8.5", "17.0"}, {"2", "20.0", "40.0"}, {"3", "29.5", "59.0"}, {"4", "38.0", "76.0"}}));
    EXPECT_EQ(db.rows("SELECT column_name FROM (DESCRIBE ledger)"), (TextRows{{"Id"}, {"Amount"}, {"Fee"}, {"Code"}}));
}

TEST(DefineFieldGenerator, ConversionAndMissingConfiguration) {
    // A function name is replaced only as a whole word: MYDATE() contains date() but is left as it
    // is.
    EXPECT_EQ(convertDefineFieldValueToSql("date() + MYDATE() + upper(x) + now()", {}),
              "CURRENT_DATE + MYDATE() + UPPER(x) + CURRENT_TIMESTAMP");
    // One field name is the start of the other. The longer one has to win, otherwise the text
    // would become "Amount" followed by a stray Net.
    EXPECT_EQ(convertDefineFieldConditionToSql(" Amount > 1 and not Amount Net < 2 ", {"Amount", "Amount Net"}),
              "\"Amount\" > 1 AND NOT \"Amount Net\" < 2");
    // Only names in the field list are quoted, so a is and b is not. The default value is trimmed
    // before it goes into ELSE.
    EXPECT_EQ(buildDefineFieldSqlExpression({{"a > 1", "'x'"}, {"b", "'y'"}}, {"a"}, " 'z' ", true),
              "CASE WHEN \"a\" > 1 THEN 'x' WHEN b THEN 'y' ELSE 'z' END");
    TaskModelList tasks = defineFlow("OnlyName");
    // Without a formula the result is comments only, with no statement that could create a table,
    // and they appear even at level "low".
    EXPECT_EQ(generateFor(tasks, 1, &tasks[0], "low"),
              "-- Missing field name or formula\n-- Please configure the field name and formula in the task settings\n");
}

}  // namespace
}  // namespace fernhollow
