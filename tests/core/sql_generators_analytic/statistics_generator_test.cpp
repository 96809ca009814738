// Statistics: the generated SQL takes median and mode from a histogram of the field; every column,
// its value and its type, must equal DuckDB's own aggregates over all rows of the same input.
#include "analytic_flow.h"
#include "analytic_test_db.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

using testing::AnalyticTestDb;
using testing::OneStepFlow;
using testing::TextRow;
using testing::TextRows;

struct StatisticsCase {
    std::string name;
    std::string values;  // a query giving the column Amount, in input order
    std::string filter = "";
};

void PrintTo(const StatisticsCase& c, std::ostream* os) { *os << c.name; }

std::string valuesOf(const std::string& type, const std::string& list) {
    return "SELECT CAST(x AS " + type + ") AS Amount, 1 AS Kind FROM (VALUES " + list + ") v(x)";
}

class StatisticsMatchesDuckDb : public ::testing::TestWithParam<StatisticsCase> {};

TEST_P(StatisticsMatchesDuckDb, EveryColumnAndTypeAsOverAllRows) {
    const StatisticsCase& c = GetParam();
    AnalyticTestDb db;
    db.run("CREATE TABLE ledger AS " + c.values + ";");
    OneStepFlow flow("ledger", TaskType::statistics, "Amount");
    if (!c.filter.empty()) flow.task().filter = c.filter;
    const std::string sql = flow.sql();
    db.run(sql);
    const std::string where = c.filter.empty() ? "" : " WHERE " + c.filter;
    // The median is kept exact (see ExactMedians); as a DOUBLE, to nine places, it is DuckDB's own.
    const TextRows expected = db.rows(
        "SELECT COUNT(*), MIN(Amount), MAX(Amount), AVG(Amount), SUM(Amount), round(quantile_cont(Amount::DOUBLE, 0.5), 9), "
        "MODE(Amount), STDDEV(Amount), VARIANCE(Amount), typeof(MODE(Amount)) FROM ledger" + where);
    EXPECT_EQ(db.rows("SELECT record_count, min_value, max_value, avg_value, sum_value, round(median_value::DOUBLE, 9), "
                      "mode_value, stddev_value, variance_value, typeof(mode_value) FROM Task002"),
              expected)
        << sql;
    EXPECT_EQ(db.rows("SELECT getvariable('vMedian.Task002')::VARCHAR, getvariable('vMode.Task002')::VARCHAR"),
              db.rows("SELECT (SELECT median_value::VARCHAR FROM Task002), MODE(Amount)::VARCHAR FROM ledger" + where));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatisticsMatchesDuckDb,
    ::testing::Values(
        StatisticsCase{"OddCount", valuesOf("INTEGER", "(5), (1), (3)")},
        StatisticsCase{"EvenCountInterpolates", valuesOf("INTEGER", "(4), (1), (3), (2)")},
        StatisticsCase{"MiddlePositionsInOneValue", valuesOf("INTEGER", "(1), (2), (2), (2), (3), (9)")},
        StatisticsCase{"MiddlePositionsInTwoValues", valuesOf("INTEGER", "(1), (1), (1), (8), (8), (8)")},
        StatisticsCase{"ModeTieGoesToTheFirstSeen", valuesOf("INTEGER", "(3), (2), (1), (1), (2)")},
        StatisticsCase{"ModeTieFirstSeenIsTheLargest", valuesOf("INTEGER", "(9), (1), (9), (1), (5)")},
        StatisticsCase{"NullsAreLeftOut", valuesOf("INTEGER", "(NULL), (7), (NULL), (2), (2), (NULL)")},
        StatisticsCase{"AllNull", valuesOf("INTEGER", "(NULL), (NULL)")},
        StatisticsCase{"OneRow", valuesOf("BIGINT", "(42)")},
        StatisticsCase{"NoRows", "SELECT 1::INTEGER AS Amount, 1 AS Kind WHERE false"},
        StatisticsCase{"IntegerExtremes", valuesOf("BIGINT", "(9223372036854775807), (9223372036854775806)")},
        StatisticsCase{"SmallAndUnsignedIntegers", valuesOf("UTINYINT", "(1), (254), (254), (3)")},
        StatisticsCase{"UnsignedBigint", valuesOf("UBIGINT", "(1), (18446744073709551615)")},
        StatisticsCase{"Hugeint", valuesOf("HUGEINT", "(100000000000000000000), (-3), (5), (5)")},
        StatisticsCase{"DecimalHalfCent", valuesOf("DECIMAL(18,2)", "(1.00), (1.03)")},
        StatisticsCase{"DecimalNegatives", valuesOf("DECIMAL(18,2)", "(-1.03), (-1.00), (5.00), (-1.01)")},
        StatisticsCase{"DecimalAcrossZero", valuesOf("DECIMAL(18,2)", "(-1.01), (1.00)")},
        StatisticsCase{"NarrowDecimal", valuesOf("DECIMAL(3,1)", "(-1.3), (-1.0), (-1.3), (2.0)")},
        StatisticsCase{"WideDecimal", valuesOf("DECIMAL(30,1)", "(-1.3), (-1.0)")},
        StatisticsCase{"WideDecimalAcrossZero", valuesOf("DECIMAL(38,3)", "(-1.101), (1.000), (7.250), (NULL)")},
        StatisticsCase{"Double", valuesOf("DOUBLE", "(0.1), (0.2), (0.3), (0.7), (0.2)")},
        StatisticsCase{"Float", valuesOf("FLOAT", "(1.5), (2.5)")},
        StatisticsCase{"ManyValuesWithRepeats",
                       "SELECT ((i * 7919) % 1013)::DOUBLE / 8 AS Amount, i % 3 AS Kind FROM range(20000) r(i)"},
        StatisticsCase{"ManyTiesInInputOrder",
                       "SELECT ((i * 104729) % 4999)::DECIMAL(12,2) AS Amount, 1 AS Kind FROM range(9998) r(i)"},
        StatisticsCase{"FilterAppliesToMedianAndMode",
                       "SELECT (i % 17)::INTEGER AS Amount, i % 3 AS Kind FROM range(500) r(i)", "Kind = 1"},
        StatisticsCase{"NegativeModeTie", valuesOf("INTEGER", "(-2), (-5), (-5), (3), (-2), (-9)")},
        StatisticsCase{"AllDistinctModeIsTheFirstValue", valuesOf("INTEGER", "(7), (3), (9), (1)")},
        StatisticsCase{"AllDistinctAfterLeadingNulls", valuesOf("DECIMAL(18,2)", "(NULL), (NULL), (4.10), (-2.25)")},
        StatisticsCase{"OneValueRepeated", valuesOf("DOUBLE", "(-0.5), (NULL), (-0.5)")},
        StatisticsCase{"ManyDistinctValues",
                       "SELECT ((i * 7919) % 50021 - 25000)::BIGINT AS Amount, 1 AS Kind FROM range(50021) r(i)"},
        StatisticsCase{"ManyDistinctValuesOneRepeatedLast",
                       "SELECT (CASE WHEN i = 40000 THEN 12345 ELSE (i * 7919) % 40009 END)::BIGINT AS Amount, "
                       "1 AS Kind FROM range(40001) r(i)"},
        StatisticsCase{"FilterLeavesDistinctValues",
                       "SELECT (100 - i)::INTEGER AS Amount, i % 2 AS Kind FROM range(60) r(i)", "Kind = 1"}));

// The middle of two values loses no digit: a half cent stays, large integers neither overflow
// nor round through DOUBLE.
TEST(StatisticsGenerator, ExactMedians) {
    struct Case {
        const char* type;
        const char* values;
        const char* median;
    };
    const Case cases[] = {
        {"DECIMAL(18,2)", "(388.37), (388.36)", "388.365"},
        {"DECIMAL(18,2)", "(388.36), (1.00), (900.00)", "388.360"},
        {"DECIMAL(38,3)", "(-1.101), (1.000)", "-0.0505"},
        {"INTEGER", "(1), (2)", "1.5"},
        {"INTEGER", "(5), (1), (3)", "3.0"},
        {"BIGINT", "(9223372036854775807), (9223372036854775806)", "9223372036854775806.5"},
        {"HUGEINT", "(100000000000000000000), (5)", "50000000000000000002.5"},
        {"DOUBLE", "(0.25), (0.5)", "0.375"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.values);
        AnalyticTestDb db;
        db.run("CREATE TABLE ledger AS " + valuesOf(c.type, c.values) + ";");
        db.run(OneStepFlow("ledger", TaskType::statistics, "Amount").sql());
        EXPECT_EQ(db.rows("SELECT median_value::VARCHAR, getvariable('vMedian.Task002')::VARCHAR FROM Task002"),
                  (TextRows{{c.median, c.median}}));
    }
}

// Input of many row groups is read on several threads, where MODE itself gives any of the tied
// values: the mode must still be a value of the highest frequency, and the unique one once rows
// added make it so; every other column as DuckDB gives it.
TEST(StatisticsGenerator, ModeOverInputReadInParallel) {
    AnalyticTestDb db;
    // -7 and 42 nine times each, every other value once.
    db.run("CREATE TABLE ledger AS SELECT (CASE WHEN i % 100000 < 3 THEN -7 WHEN i % 100000 < 6 THEN 42 "
           "ELSE (i * 7919) % 300007 + 1000 END)::BIGINT AS Amount FROM range(300000) r(i);");
    const std::string sql = OneStepFlow("ledger", TaskType::statistics, "Amount").sql();
    const std::string stored =
        "SELECT record_count, min_value, max_value, avg_value, sum_value, median_value::DOUBLE, "
        "round(stddev_value, 6), round(variance_value, 1) FROM Task002";
    const std::string independent =
        "SELECT COUNT(*), MIN(Amount), MAX(Amount), AVG(Amount), SUM(Amount), quantile_cont(Amount::DOUBLE, 0.5), "
        "round(STDDEV(Amount), 6), round(VARIANCE(Amount), 1) FROM ledger";
    const std::string topValues =
        "SELECT Amount::VARCHAR FROM ledger GROUP BY Amount HAVING COUNT(*) = "
        "(SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM ledger GROUP BY Amount)) ORDER BY Amount";

    db.run(sql);
    EXPECT_EQ(db.rows(stored), db.rows(independent));
    EXPECT_EQ(db.rows(topValues), (TextRows{{"-7"}, {"42"}}));
    const std::string mode = db.rows("SELECT mode_value::VARCHAR FROM Task002").at(0).at(0);
    EXPECT_TRUE(mode == "-7" || mode == "42") << mode;
    EXPECT_EQ(db.rows("SELECT getvariable('vMode.Task002')::VARCHAR"), (TextRows{{mode}}));

    // Two more 42s at the end: 42 alone has the top frequency.
    db.run("INSERT INTO ledger VALUES (42), (42);");
    db.run(sql);
    EXPECT_EQ(db.rows(stored), db.rows(independent));
    EXPECT_EQ(db.rows("SELECT mode_value::VARCHAR, getvariable('vMode.Task002')::VARCHAR FROM Task002"),
              (TextRows{{"42", "42"}}));

    // Every value once, in an order that does not start at the smallest: the mode is one of them.
    db.run("CREATE OR REPLACE TABLE ledger AS SELECT ((i * 7919) % 300007)::BIGINT AS Amount FROM range(300000) r(i);");
    db.run(sql);
    EXPECT_EQ(db.rows(stored), db.rows(independent));
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM ledger WHERE Amount = (SELECT mode_value FROM Task002)"),
              (TextRows{{"1"}}));
}

// The first records and a filter over the next record select rows by input order; median and
// mode read the same rows as the count, and a tie goes to the value first seen among them.
TEST(StatisticsGenerator, FirstRecordsAndFetchFilters) {
    struct Case {
        const char* filter;
        TextRow expected;  // record_count, median_value, mode_value
    };
    const Case cases[] = {
        {"FIRSTX:4", {"4", "3.5", "3"}},                     // 3, 4, 2, 6
        {"Amount > 2 FIRSTX:3", {"3", "4.0", "3"}},          // 3, 4, 6
        {"Fetch(Amount, 1) > Amount", {"4", "2.5", "3"}},    // 3, 2, 2, 3
        {"FETCH(Amount, 1) < Amount", {"3", "6.0", "4"}},    // 4, 6, 7
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        AnalyticTestDb db;
        db.run("CREATE TABLE ledger AS " + valuesOf("INTEGER", "(3), (4), (2), (6), (2), (7), (3), (9)") + ";");
        OneStepFlow flow("ledger", TaskType::statistics, "Amount");
        flow.task().filter = c.filter;
        db.run(flow.sql());
        EXPECT_EQ(db.rows("SELECT record_count::VARCHAR, median_value::VARCHAR, mode_value::VARCHAR FROM Task002"),
                  (TextRows{c.expected}));
    }
}

TEST(StatisticsGenerator, RejectsTheColumnTypesItRejectedBefore) {
    // SUM and AVG have no DATE or text form, so the task fails on such a field as it always did.
    for (const char* type : {"DATE", "VARCHAR"}) {
        SCOPED_TRACE(type);
        AnalyticTestDb db;
        db.run("CREATE TABLE ledger AS " + valuesOf(type, "('2024-01-02'), ('2024-01-03')") + ";");
        EXPECT_THROW(db.run(OneStepFlow("ledger", TaskType::statistics, "Amount").sql()), std::runtime_error);
    }
}

}  // namespace
}  // namespace fernhollow
