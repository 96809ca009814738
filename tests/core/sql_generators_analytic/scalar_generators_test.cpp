// Count, Total, Statistics and Set Variable: the variables the generated SQL leaves behind.
#include "analytic_flow.h"
#include "analytic_test_db.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

using testing::AnalyticTestDb;
using testing::OneStepFlow;
using testing::TextRows;

// Id runs from 1 to 200 in stored order, which is what lets FIRSTX:10 be written as Id <= 10 in a
// reference. The amounts are all different, as 37 and 250 share no factor; Id 7 gives 259 % 250 +
// 0.25 = 9.25. The space in "Net Amount" makes the generator quote the name.
const char* kAmounts =
    "CREATE TABLE ledger AS SELECT i AS Id, (i * 37 % 250)::DECIMAL(10,2) + 0.25 AS \"Net Amount\", "
    "CASE WHEN i % 4 = 0 THEN 'x' ELSE 'y' END AS Kind FROM range(1, 201) r(i);";

// One run of a generator: query reads what the SQL left behind and reference computes the same
// figures. Both sides are compared as text, so a reference must also match the scale, which is why
// SUM(Id) is cast to DECIMAL(38,2) in the totals. With adhoc set, the variables have bare names
// without the task suffix.
struct VariableCase {
    std::string name;
    TaskType type;
    std::string inputData;
    std::string filter;
    bool adhoc;
    std::string query;
    std::string reference;  // the same figures written by hand over the fixture
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const VariableCase& c, std::ostream* os) { *os << c.name; }

class ScalarVariables : public ::testing::TestWithParam<VariableCase> {};

// The variables are read back through the same db that ran the SQL, because DuckDB keeps variables
// per connection.
TEST_P(ScalarVariables, SetsTheVariablesFromTheResultTable) {
    const VariableCase& c = GetParam();
    AnalyticTestDb db;
    db.run(kAmounts);
    OneStepFlow flow("ledger", c.type, c.inputData);
    if (!c.filter.empty()) flow.task().filter = c.filter;
    // The context is built by hand so that the adhoc flag can vary by case. It takes the step
    // under test, its input step and the whole task list, so flow must outlive the generate call.
    GenerationContext context{flow.tasks[1], &flow.tasks[0], flow.tasks, "high", "", c.adhoc};
    const std::string sql = sqlGeneratorFor(c.type).generate(context);
    db.run(sql);
    const TextRows expected = db.rows(c.reference);
    // Guards against an empty reference, which would match an equally empty result and prove
    // nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(db.rows(c.query), expected) << c.name << "\n" << sql;
}

// FIRSTX limits the rows left by the filter: at least 100 amounts exceed 100, so FIRSTX:50 gives
// 50, and FIRSTX:0 gives 0 rather than no limit. Total trims its fields and drops the empty one
// after the last comma; one field sets vTotal, while several set vTotal1, vTotal2 in field order.
// In the JSON form the value "42;;" loses its semicolons, the entry without a value does not stop
// the one after it, and vLimit2.Task005 keeps its own suffix instead of gaining .Task002.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScalarVariables,
    ::testing::Values(
        VariableCase{"CountAll", TaskType::count, "", "", false,
                     "SELECT getvariable('vCount.Task002')", "SELECT COUNT(*) FROM ledger"},
        VariableCase{"CountFilteredFirst50", TaskType::count, "", "\"Net Amount\" > 100 FIRSTX:50", false,
                     "SELECT getvariable('vCount.Task002')", "SELECT 50"},
        VariableCase{"CountFilteredFirstZero", TaskType::count, "", "Kind = 'x' FIRSTX:0", false,
                     "SELECT getvariable('vCount.Task002')", "SELECT 0"},
        VariableCase{"CountFilterOnly", TaskType::count, "", "Kind = 'x' and Id <= 100", false,
                     "SELECT getvariable('vCount.Task002')",
                     "SELECT COUNT(*) FROM ledger WHERE Kind = 'x' AND Id <= 100"},
        VariableCase{"CountAdhocBareName", TaskType::count, "", "", true, "SELECT getvariable('vCount')", "SELECT 200"},
        VariableCase{"TotalOneField", TaskType::total, "Net Amount", "Kind = 'x'", false,
                     "SELECT getvariable('vTotal.Task002')",
                     "SELECT SUM(\"Net Amount\") FROM ledger WHERE Kind = 'x'"},
        VariableCase{"TotalTwoFields", TaskType::total, " Id , Net Amount,", "", false,
                     "SELECT getvariable('vTotal1.Task002'), getvariable('vTotal2.Task002')",
                     "SELECT SUM(Id)::DECIMAL(38,2), SUM(\"Net Amount\") FROM ledger"},
        VariableCase{"TotalRows", TaskType::total, "Id,Net Amount", "FIRSTX:10", false,
                     "SELECT variable_name, Field_Totalled, \"Sum\" FROM Task002 ORDER BY variable_name",
                     "SELECT 'vTotal1', 'Id', SUM(Id)::DECIMAL(38,2) FROM ledger WHERE Id <= 10 UNION ALL "
                     "SELECT 'vTotal2', 'Net Amount', SUM(\"Net Amount\") FROM ledger WHERE Id <= 10"},
        VariableCase{"StatisticsNine", TaskType::statistics, "Net Amount", "Id <= 10", false,
                     "SELECT getvariable('vRecordCount.Task002'), getvariable('vMin.Task002'), "
                     "getvariable('vMax.Task002'), getvariable('vSum.Task002'), getvariable('vMedian.Task002'), "
                     "getvariable('vMode.Task002')",
                     "SELECT COUNT(*), MIN(a), MAX(a), SUM(a), MEDIAN(a * 1.0), MODE(a) FROM "
                     "(SELECT \"Net Amount\" AS a FROM ledger WHERE Id <= 10)"},
        VariableCase{"StatisticsAdhoc", TaskType::statistics, "Id", "", true,
                     "SELECT getvariable('vAvg'), getvariable('vVariance'), ROUND(getvariable('vStdDev'), 6)",
                     "SELECT AVG(Id), VARIANCE(Id), ROUND(STDDEV(Id), 6) FROM ledger"},
        VariableCase{"SetVariableJson", TaskType::setVariable,
                     R"j([{"name":"vLimit","value":"42;;"},{"name":"vNoValue","value":""},)j"
                     R"j({"name":"vLimit2.Task005","value":"(SELECT MAX(Id) FROM ledger)"}])j",
                     "", false, "SELECT getvariable('vLimit.Task002'), getvariable('vLimit2.Task005')",
                     "SELECT 42, 200"},
        VariableCase{"SetVariableOlderFormAdhoc", TaskType::setVariable, "vRate|0.5 + 2", "", true,
                     "SELECT getvariable('vRate')", "SELECT 2.5"}));

// A config of blanks and commas counts as empty. The generated SQL must then explain itself and
// must not set a variable, since a later step could otherwise pick up a meaningless value.
TEST(ScalarGenerators, EmptyConfigurationsCopyOrExplainAndSetNothing) {
    struct Case {
        TaskType type;
        std::string inputData;
        std::string mustContain;
    };
    // The field lists here are blank but not zero-length, so they reach the fallback only if the
    // generator trims them first.
    const Case cases[] = {
        {TaskType::total, " , ,", "-- No fields specified for totaling; output table mirrors source\n"},
        {TaskType::statistics, "  ", "-- No numeric field configured; mirror source schema\n"},
        {TaskType::setVariable, "[]", "-- No variable configuration specified\n"
                                      "-- Please configure the variable name and value in the task settings\n"},
    };
    for (const auto& c : cases) {
        OneStepFlow flow("ledger", c.type, c.inputData);
        const std::string sql = flow.sql();
        EXPECT_NE(sql.find(c.mustContain), std::string::npos) << sql;
        EXPECT_EQ(sql.find("SET VARIABLE"), std::string::npos) << sql;
    }
    // The fallback for Statistics is also run: without a field, Task002 becomes a copy of the
    // input, so it holds all 200 rows instead of one row of figures.
    AnalyticTestDb db;
    db.run(kAmounts);
    db.run(OneStepFlow("ledger", TaskType::statistics, "").sql());
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM Task002"), (TextRows{{"200"}}));
}

// Pins the nine column names and their order, because a step or query that reads Task002 depends
// on both. Renaming or moving a column in the generator fails here even when the figures are
// right.
TEST(ScalarGenerators, StatisticsColumnsAndVariablesFollowTheBuiltInOrder) {
    AnalyticTestDb db;
    db.run(kAmounts);
    OneStepFlow flow("ledger", TaskType::statistics, "Id");
    const std::string sql = flow.sql("medium");
    db.run(sql);
    EXPECT_EQ(db.columns("SELECT * FROM Task002"),
              (std::vector<std::string>{"record_count", "min_value", "max_value", "avg_value", "sum_value",
                                        "median_value", "mode_value", "stddev_value", "variance_value"}));
    // Compares text positions: the variable for the first column must be set before the one for
    // the last.
    EXPECT_LT(sql.find("SET VARIABLE \"vRecordCount.Task002\""), sql.find("SET VARIABLE \"vVariance.Task002\""));
}

}  // namespace
}  // namespace fernhollow
