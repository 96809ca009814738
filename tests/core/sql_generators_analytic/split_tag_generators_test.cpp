// Text to Columns, Unique and Unpivot on small fixtures.
#include "analytic_flow.h"
#include "analytic_test_db.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

using testing::AnalyticTestDb;
using testing::generateFor;
using testing::makeTask;
using testing::OneStepFlow;
using testing::TextRows;

// Rows are stored in the Id order 3, 1, 2, 4, so stored order and sorted order can be told apart.
// K1 occurs three times, and there is a NULL quantity, an empty label and a NULL text for the edge
// cases.
const char* kItems =
    "CREATE TABLE items AS SELECT * FROM (VALUES (3, 'K1', 'a, b,,c', 10, 'x'), (1, 'K2', 'd;e', NULL, 'y'), "
    "(2, 'K1', 'f', 30, ''), (4, 'K1', NULL, 40, 'z')) v(Id, \"Key Code\", \"Raw Text\", Qty, Label);";

// The expected rows are compared in sequence, and most queries have no ORDER BY, so a case also
// fixes the row order of the generated table.
struct ShapeCase {
    std::string name;
    TaskType type;
    std::string config;
    std::string query;
    TextRows expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ShapeRows : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeRows, ProduceTheExpectedRows) {
    const ShapeCase& c = GetParam();
    AnalyticTestDb db;
    db.run(kItems);
    OneStepFlow flow("items", c.type, c.config);
    // The fields are set on the input step, not on the step under test. Qty and Label have
    // different types here, which matters to the case that unpivots both into one value column.
    flow.tasks[0].availableFields = {AclField("Id", "Numeric", 0, 4), AclField("Qty", "Numeric", 0, 4),
                                     AclField("Label", "Character", 0, 4), AclField("Key Code", "Character", 0, 4)};
    const std::string sql = flow.sql();
    db.run(sql);
    EXPECT_EQ(db.rows(c.query), c.expected) << c.name << "\n" << sql;
}

// Splitting 'a, b,,c' into three trims " b", turns the empty third part into NULL and drops c. A
// variable count gives 20 parts, hence 5 input columns + 20 = 25. Unique puts equal keys together
// and tags the first stored row of each key, so K1 gives 3 as Unique, then 2 and 4 as Duplicate;
// "UNIQUE" therefore keeps one row per key, not just the keys that occur once. Unpivot with 1 in
// the fifth field drops NULL and empty values, and with 0 it keeps the NULL of Id 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeRows,
    ::testing::Values(
        ShapeCase{"SplitByCommaIntoThree", TaskType::textToColumns, "Raw Text|_|comma|3||",
                  "SELECT Id, \"Raw Text_1\", \"Raw Text_2\", \"Raw Text_3\" FROM Task002",
                  {{"3", "a", "b", "NULL"}, {"1", "d;e", "NULL", "NULL"}, {"2", "f", "NULL", "NULL"},
                   {"4", "NULL", "NULL", "NULL"}}},
        ShapeCase{"SplitCustomQuoteDelimiterWithRoot", TaskType::textToColumns, "Raw Text|-|custom|2|Part|%3B",
                  "SELECT \"Part-1\", \"Part-2\" FROM Task002 WHERE Id = 1", {{"d", "e"}}},
        ShapeCase{"SplitVariableCountGivesTwenty", TaskType::textToColumns, "Raw Text|_|comma|{{vN}}||",
                  "SELECT COUNT(*) FROM (DESCRIBE Task002)", {{"25"}}},
        ShapeCase{"UniqueTagsFirstInStoredOrder", TaskType::unique, "Key Code|all",
                  "SELECT Id, UniqueStatus FROM Task002",
                  {{"3", "Unique"}, {"2", "Duplicate"}, {"4", "Duplicate"}, {"1", "Unique"}}},
        ShapeCase{"UniqueDuplicatesOnly", TaskType::unique, "Key Code|duplicates",
                  "SELECT Id FROM Task002", {{"2"}, {"4"}}},
        ShapeCase{"UniqueOnly", TaskType::unique, "Key Code|UNIQUE", "SELECT Id FROM Task002", {{"3"}, {"1"}}},
        ShapeCase{"UnpivotSkipsNullAndEmpty", TaskType::unpivot, "Id|Qty,Label|Field|Value|1|1",
                  "SELECT * FROM Task002",
                  {{"1", "Label", "y"}, {"2", "Qty", "30"}, {"3", "Label", "x"}, {"3", "Qty", "10"},
                   {"4", "Label", "z"}, {"4", "Qty", "40"}}},
        ShapeCase{"UnpivotIncludeNulls", TaskType::unpivot, "Id|Qty|Field|Value|0|1",
                  "SELECT * FROM Task002", {{"1", "Qty", "NULL"}, {"2", "Qty", "30"}, {"3", "Qty", "10"},
                                             {"4", "Qty", "40"}}}));

// A step that cannot be built must leave a comment and create no table.
TEST(ShapeGenerators, IncompleteConfigurationsWriteNoStatement) {
    struct Case {
        TaskType type;
        std::string config;
        std::string comment;
    };
    // Part counts of 0 and 25 are both refused, a key list of blanks counts as empty, and Unpivot
    // needs different names for its two output columns, as a table cannot hold two columns called
    // Same.
    const Case cases[] = {
        {TaskType::textToColumns, "Raw Text|_|comma|0||", "-- Text to Columns not fully configured; no SQL generated.\n"},
        {TaskType::textToColumns, "Raw Text|_|comma|25||", "-- Text to Columns not fully configured; no SQL generated.\n"},
        {TaskType::unique, " , ", "-- Unique not fully configured; no SQL generated.\n"},
        {TaskType::unpivot, "Id|Qty|Same|Same", "-- Unpivot not fully configured; no SQL generated.\n"},
    };
    for (const auto& c : cases) {
        OneStepFlow flow("items", c.type, c.config);
        const std::string sql = flow.sql();
        EXPECT_NE(sql.find(c.comment), std::string::npos) << sql;
        EXPECT_EQ(sql.find("CREATE"), std::string::npos) << sql;
    }
}

// Statistics reduces its input to one row of figures without Id or Label, so the Unpivot after it
// must read the table that Statistics itself reads.
TEST(ShapeGenerators, UnpivotCastsMixedTypesAndReadsBehindPassThrough) {
    AnalyticTestDb db;
    db.run(kItems);
    TaskModelList tasks;
    tasks.push_back(makeTask("o", "Task001", TaskType::openTable, "items", {"s"}));
    tasks.push_back(makeTask("s", "Task002", TaskType::statistics, "Qty", {"u"}));
    tasks.push_back(makeTask("u", "Task003", TaskType::unpivot, "Id|Qty,Label|Field|Value|1|1"));
    tasks[1].availableFields = {AclField("Id", "Numeric", 0, 4), AclField("Qty", "Numeric", 0, 4),
                                AclField("Label", "Character", 0, 4)};
    // Only the SQL of the third task is generated and run. Task002 never exists in this database,
    // so the statement succeeds only if it reads items directly.
    const std::string sql = generateFor(tasks, 2, &tasks[1]);
    EXPECT_NE(sql.find("-- Mixed types: casting unpivot columns to VARCHAR\n"), std::string::npos);
    db.run(sql);
    // Quantity 10 shares the Value column with the label x, which is possible only because both
    // are cast to text.
    EXPECT_EQ(db.rows("SELECT * FROM Task003 WHERE Id = 3"), (TextRows{{"3", "Label", "x"}, {"3", "Qty", "10"}}));
}

}  // namespace
}  // namespace fernhollow
