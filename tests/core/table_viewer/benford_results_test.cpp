/*
 * Checks how Benford result rows are read, summarised and scaled for charts. BenfordResults::load
 * reads the result table into rows through fromMap, orders them by digit, and adds a summary with
 * a count of source values left out of the analysis. The summary turns into label and value pairs
 * for display, while the chart scales work from the same rows and the number of leading digits. A
 * missing source table is tolerated, but a missing result table or an unreadable number is not.
 */
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/table_viewer/benford_results.h"
#include "core/utils/fernhollow_exception.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// The difference is derived here as actual minus expected, so it is negative when a digit turns up
// less often than expected.
BenfordResultRow row(int digit, int64_t count, double actual, double expected, double chi, const char* risk) {
    BenfordResultRow r;
    r.digit = digit;
    r.actualCount = count;
    r.actualPercent = actual;
    r.expectedPercent = expected;
    r.differencePercent = actual - expected;
    r.chiSquareComponent = chi;
    r.riskFlag = risk;
    return r;
}

// Looks a value up by its label. An unknown label gives a text that matches no expected value, so
// a renamed label fails the test with a clear message.
std::string shown(const BenfordAnalysisSummary& summary, const std::string& label) {
    for (const auto& [name, value] : summary.displayRows())
        if (name == label) return value;
    return "<missing>";
}

TEST(BenfordResultsTest, TheSummaryTotalsRowsRatesTheRiskAndNamesTheFirstLargestDeviation) {
    // Without rows the summary still has to be complete: zero totals, a dash in place of a digit
    // and the lowest risk. The excluded count is simply passed through.
    const auto empty = BenfordResults::summarize({}, 1, "Amount", "Ledger", 3);
    EXPECT_EQ(shown(empty, "Total records analyzed"), "0");
    EXPECT_EQ(shown(empty, "Records excluded"), "3");
    EXPECT_EQ(shown(empty, "Highest deviation digit"), "\u2014");
    EXPECT_EQ(shown(empty, "Overall chi-square"), "0.0000");
    EXPECT_EQ(shown(empty, "Overall risk rating"), "Low");
    EXPECT_EQ(BenfordAnalysisSummary::riskColor("Low"), 0xFF388E3Cu);

    // Digits 2 and 3 deviate by the same amount: the lower one is named.
    const std::vector<BenfordResultRow> rows = {row(1, 300, 30, 30.1, 0.25, "Low"), row(2, 1500, 20, 17.5, 1.5, "Medium"),
                                                row(3, 1000, 10, 12.5, 2.0, "Low")};
    const auto summary = BenfordResults::summarize(rows, 7, "Amount", "Ledger", 0);
    EXPECT_EQ(shown(summary, "Total records analyzed"), "2,800");
    // Counts the rows given, 3, and not the 7 passed as an argument.
    EXPECT_EQ(shown(summary, "Leading digits analyzed"), "3");
    EXPECT_EQ(shown(summary, "Highest deviation digit"), "2");
    EXPECT_EQ(shown(summary, "Overall chi-square"), "3.7500");
    EXPECT_EQ(summary.overallRisk, "Medium");
    EXPECT_EQ(BenfordAnalysisSummary::riskColor(summary.overallRisk), 0xFFEF6C00u);
}

TEST(BenfordResultsTest, ChartScalesFollowTheDigitCountAndTheLargestValues) {
    struct Case {
        const char* what;
        int digits;
        double largestActual, largestDifference;
        double percentMax, percentStep, deviationMax, deviationStep;
    };
    // One digit uses fixed axes: 45 percent still leaves the maximum at 40. With two digits the
    // axes follow the data within limits. A largest value of 5 gives a maximum of 6 with steps of
    // a quarter, 1.5, and a difference of 2 gives 2.4 with steps of a third, 0.8. Small deviations
    // keep an axis of 1.2, and large ones stop at 8.
    const std::vector<Case> cases = {
        {"one digit", 1, 45, 20, 40, 5, 12, 4},
        {"two digits, largest 5", 2, 5, 2, 6, 1.5, 2.4, 0.8},
        {"two digits, small deviations", 2, 0.5, 0.4, 2, 0.5, 1.2, 0.5},
        {"two digits, large values", 2, 30, 30, 12, 3, 8, 8.0 / 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first row has no deviation, so the second alone sets it. Its actual value is 1 plus
        // the difference and can be the larger of the two, as in the last case with 31.
        const std::vector<BenfordResultRow> rows = {row(10, 1, c.largestActual, c.largestActual, 0, "Low"),
                                                    row(11, 1, 1 + c.largestDifference, 1, 0, "Low")};
        const auto percent = BenfordChartScale::actualVersusExpected(rows, c.digits);
        const auto deviation = BenfordChartScale::deviation(rows, c.digits);
        EXPECT_DOUBLE_EQ(percent.axisMax, c.percentMax);
        EXPECT_DOUBLE_EQ(percent.gridStep, c.percentStep);
        // Compared with a tolerance because the difference comes from a subtraction: 1.4 - 1 is
        // not exactly 0.4 in binary.
        EXPECT_NEAR(deviation.axisMax, c.deviationMax, 1e-9);
        EXPECT_NEAR(deviation.gridStep, c.deviationStep, 1e-9);
        EXPECT_EQ(percent.labelStep, c.digits == 1 ? 1 : 5);
        EXPECT_EQ(percent.barWidth, c.digits == 1 ? 36 : 9);
    }
    EXPECT_EQ(BenfordChartScale::scrolledWidth(90), 1328);
    EXPECT_EQ(BenfordChartScale::percentLabel(0), "0%");
    EXPECT_EQ(BenfordChartScale::percentLabel(1.5), "1.5%");
    EXPECT_EQ(BenfordChartScale::percentLabel(3), "3%");
}

TEST(BenfordResultsTest, RowsConvertTheirColumnsAndABrokenNumberFailsTheLoad) {
    // Numbers may arrive as text, double or decimal. The count is rounded, 12.6 to 13, and an
    // absent risk flag becomes Low.
    const auto converted = BenfordResultRow::fromMap(makeDbRow({{"digit", std::string("7")},
                                                                {"actual_count", 12.6},
                                                                {"actual_percent", DbDecimal{"4.25"}},
                                                                {"difference_percent", std::string("-1.5")}}));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->digit, 7);
    EXPECT_EQ(converted->actualCount, 13);
    EXPECT_DOUBLE_EQ(converted->actualPercent, 4.25);
    EXPECT_DOUBLE_EQ(converted->differencePercent, -1.5);
    EXPECT_EQ(converted->riskFlag, "Low");
    // A row without a digit is no result row and gives an empty value. A column that is present
    // but not numeric throws instead, even though the digit beside it is fine.
    EXPECT_FALSE(BenfordResultRow::fromMap(makeDbRow({{"actual_count", int64_t{3}}})));
    EXPECT_THROW(BenfordResultRow::fromMap(makeDbRow({{"digit", int64_t{1}}, {"z_score", std::string("abc")}})),
                 FernhollowException);
}

TEST(BenfordResultsTest, TheLoadCountsExcludedSourceValuesAndToleratesAMissingSource) {
    testing::TempDir dir;
    const std::string path = (dir / "benford.qxj").string();
    DuckDbManager db;
    db.openProject(path);
    // Of the six source values, '12' and '7' count, while '-5', 'abc', NULL and '0' are excluded,
    // which gives the 4 expected below. The results are inserted with digit 2 first so that the
    // ordering is really tested, and one risk flag is NULL to show that it does not fail the load.
    db.execute("CREATE TABLE \"Source Rows\" (amount VARCHAR); INSERT INTO \"Source Rows\" VALUES ('12'), ('-5'), "
               "('abc'), (NULL), ('0'), ('7');"
               "CREATE TABLE results (digit INTEGER, actual_count BIGINT, actual_percent DOUBLE, "
               "expected_percent DOUBLE, difference_percent DOUBLE, chi_square_component DOUBLE, risk_flag VARCHAR);"
               "INSERT INTO results VALUES (2, 1, 50, 17.6, 32.4, 3.0, 'High'), (1, 1, 50, 30.1, 19.9, 1.0, NULL)");
    const auto loaded = BenfordResults::load(db, path, 1, "results", "amount", "Source Rows");
    ASSERT_EQ(loaded.rows.size(), 2u);
    EXPECT_EQ(loaded.rows.front().digit, 1);  // in digit order
    EXPECT_EQ(loaded.summary.excludedRecords, 4);
    EXPECT_EQ(loaded.summary.overallRisk, "High");
    // An unknown source table, or no source at all, gives an excluded count of 0 and leaves the
    // results usable.
    EXPECT_EQ(BenfordResults::load(db, path, 1, "results", "amount", "no such table").summary.excludedRecords, 0);
    EXPECT_EQ(BenfordResults::load(db, path, 1, "results", "", "").summary.excludedRecords, 0);
    EXPECT_THROW(BenfordResults::load(db, path, 1, "missing", "amount", "Source Rows"), std::exception);
    // A failed load must leave the caller's connection open.
    EXPECT_TRUE(db.isOpen());
    db.closeProject();
}

}  // namespace
}  // namespace fernhollow
