// A field whose name looks quoted ("Amount" with its quotes, [Amount]) is still one name: the
// generators read that column, never the bare Amount the text would spell as SQL.
#include "analytic_flow.h"
#include "analytic_test_db.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

using testing::AnalyticTestDb;
using testing::OneStepFlow;
using testing::TextRows;

// range(1, 4) yields three rows, so the three lookalike columns sum to 3, 300 and 3000. Reading
// the wrong one shows up at once in the result.
const char* kLookalikes =
    "CREATE TABLE ledger AS SELECT i AS Id, 1 AS Amount, 100 AS \"\"\"Amount\"\"\", 1000 AS \"[Amount]\" "
    "FROM range(1, 4) r(i);";

struct QuotedCase {
    std::string name;
    TaskType type;
    // The quotes or brackets are part of the field name here, not SQL quoting, and must reach the
    // generator unchanged.
    std::string inputData;
    std::string query;
    TextRows expected;
};

void PrintTo(const QuotedCase& c, std::ostream* os) { *os << c.name; }

class QuotedFieldNames : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedFieldNames, ReadTheColumnOfExactlyThatName) {
    const QuotedCase& c = GetParam();
    AnalyticTestDb db;
    db.run(kLookalikes);
    OneStepFlow flow("ledger", c.type, c.inputData);
    const std::string sql = flow.sql();
    db.run(sql);
    EXPECT_EQ(db.rows(c.query), c.expected) << c.name << "\n" << sql;
}

// Total and Statistics are read back through DuckDB variables whose names end in the step's output
// table, so the queries use getvariable. The running total is a column whose name contains the
// quotes, hence the doubled ones in the query; its maximum is the full sum, 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedFieldNames,
    ::testing::Values(
        QuotedCase{"Total", TaskType::total, "\"Amount\"", "SELECT getvariable('vTotal.Task002')::INTEGER", {{"300"}}},
        QuotedCase{"TotalBrackets", TaskType::total, "[Amount]", "SELECT getvariable('vTotal.Task002')::INTEGER",
                   {{"3000"}}},
        QuotedCase{"Statistics", TaskType::statistics, "\"Amount\"", "SELECT getvariable('vMax.Task002')::INTEGER",
                   {{"100"}}},
        QuotedCase{"RunningTotals", TaskType::runningTotals, "fields:\"Amount\";break:;presort:1;sort:Id:asc",
                   "SELECT MAX(\"RunningTotal_\"\"Amount\"\"\")::INTEGER FROM Task002", {{"300"}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fernhollow
