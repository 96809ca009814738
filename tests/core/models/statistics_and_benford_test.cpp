/*
 * Pins the built-in statistics catalogue and the Benford helpers: text parsing and encoding, digit
 * ranges, risk rating, table naming and result layouts. Results are compared with literal values,
 * so a changed spelling or order fails here. The Benford text form joins a field and a digit count
 * with a bar. Only the layout test changes shared state, a process-wide flag that it must put
 * back.
 */
#include <gtest/gtest.h>

#include "core/models/benford_analysis_definitions.h"
#include "core/models/statistics_task_definitions.h"

namespace fernhollow {
namespace {

TEST(BuiltinStatistics, NineSpecsInSelectOrder) {
    const auto& specs = builtinStatisticComputationSpecs();
    // The count ignores the column it is given and yields COUNT(*), while the other specs wrap the
    // quoted name exactly as passed.
    const std::vector<std::vector<std::string>> expected = {
        {"record_count", "Record count", "vRecordCount", "record_count", "COUNT(*)", "Integer"},
        {"min", "Minimum", "vMin", "min_value", "MIN(\"Amt\")", "Decimal"},
        {"max", "Maximum", "vMax", "max_value", "MAX(\"Amt\")", "Decimal"},
        {"avg", "Average", "vAvg", "avg_value", "AVG(\"Amt\")", "Decimal"},
        {"sum", "Sum", "vSum", "sum_value", "SUM(\"Amt\")", "Decimal"},
        {"median", "Median", "vMedian", "median_value", "MEDIAN(\"Amt\")", "Decimal"},
        {"mode", "Mode", "vMode", "mode_value", "MODE(\"Amt\")", "Decimal"},
        {"stddev", "Standard deviation", "vStdDev", "stddev_value", "STDDEV(\"Amt\")", "Decimal"},
        {"variance", "Variance", "vVariance", "variance_value", "VARIANCE(\"Amt\")", "Decimal"},
    };
    // Stops on a size mismatch, because the loop indexes expected by the position in specs.
    ASSERT_EQ(specs.size(), expected.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const auto& spec = specs[i];
        EXPECT_EQ((std::vector<std::string>{spec.id, spec.label, spec.variableName, spec.resultColumn,
                                            spec.sqlForColumn("\"Amt\""), spec.resultType}),
                  expected[i]);
    }
    EXPECT_EQ(&builtinStatisticComputationSpecs(), &specs);  // built once
}

TEST(BenfordConfig, ParsesAndEncodesTheTextForm) {
    struct Case {
        std::optional<std::string> text;
        const char* field;
        int digits;
        bool configured;
    };
    // An unreadable or out-of-range count falls back to 1, not to the nearest limit: 5 and 0 both
    // give 1. Blanks around either part are trimmed and a third part is ignored, so "Amount| 3 |x"
    // gives 3. A missing count still leaves the config usable; an empty field does not.
    const Case cases[] = {
        {"Amount|2", "Amount", 2, true},  {"Amount|5", "Amount", 1, true},  {"Amount|0", "Amount", 1, true},
        {" Amount ", "Amount", 1, true},  {"|2", "", 2, false},             {"Amount| 3 |x", "Amount", 3, true},
        {"Amount|two", "Amount", 1, true}, {"Amount|2.0", "Amount", 1, true}, {"Amount|", "Amount", 1, true},
        {"   ", "", 1, false},            {std::nullopt, "", 1, false},     {"Amount|99999999999", "Amount", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<none>"));
        const auto config = parseBenfordInputData(c.text);
        EXPECT_EQ(config.benfordField, c.field);
        EXPECT_EQ(config.benfordLeadingDigitCount, c.digits);
        EXPECT_EQ(config.isConfigured(), c.configured);
    }
    // Encoding clamps instead, so 5 becomes 3 here although parsing "Amount|5" gives 1.
    EXPECT_EQ(encodeBenfordInputData(" Amount ", 5), "Amount|3");
    EXPECT_EQ(encodeBenfordInputData("Amount", 0), "Amount|1");
    EXPECT_EQ(encodeBenfordInputData("Amount", 2), "Amount|2");
}

TEST(BenfordConfig, DigitRangesAndOverallRisk) {
    // Each row holds a digit count, then the lowest and highest leading number. Counts outside 1
    // to 3 are clamped, so 0 acts as 1 and 7 as 3.
    const int ranges[][3] = {{1, 1, 9}, {2, 10, 99}, {3, 100, 999}, {0, 1, 9}, {7, 100, 999}};
    for (const auto& r : ranges) {
        EXPECT_EQ(benfordLeadingDigitMin(r[0]), r[1]) << r[0];
        EXPECT_EQ(benfordLeadingDigitMax(r[0]), r[2]) << r[0];
    }
    EXPECT_EQ(benfordOverallRiskRating({"Medium", "Low", "High"}), "High");
    EXPECT_EQ(benfordOverallRiskRating({"Low", "Medium"}), "Medium");
    EXPECT_EQ(benfordOverallRiskRating({}), "Low");
    // Ratings match by exact case, so neither of these counts and the result is Low, as for an
    // empty list.
    EXPECT_EQ(benfordOverallRiskRating({"high", "MEDIUM"}), "Low");
}

TEST(BenfordConfig, AdhocTableNamesAreCleaned) {
    EXPECT_EQ(suggestedBenfordAdhocTableName("Sales 2024", "Net Amount"), "Benford_Sales_2024_Net_Amount");
    EXPECT_EQ(suggestedBenfordAdhocTableName(" Sales ", "  "), "Benford_Sales");
    // The accented letter and the hyphen each turn into one underscore, hence the two in a row.
    EXPECT_EQ(suggestedBenfordAdhocTableName("Caf\u00e9-T", "a.b"), "Benford_Caf__T_a_b");
}

TEST(BenfordConfig, ResultLayoutsFollowTheProcessWideFlag) {
    benfordUsesAclOutputFields = false;
    const auto native = benfordWorkflowOutputFields();
    ASSERT_EQ(native.size(), 10u);
    EXPECT_EQ(native[0].toJson().dump(),
              R"({"name":"digit","type":"Numeric","startPosition":0,"length":10,"decimals":0,"aclFieldType":null,"computedFormula":null})");
    EXPECT_EQ(native[2].decimals, 4);
    EXPECT_EQ(native[9].name, "risk_flag");
    EXPECT_EQ(native[9].type, "Character");
    EXPECT_FALSE(native[9].decimals.has_value());

    benfordUsesAclOutputFields = true;
    const auto acl = benfordWorkflowOutputFields();
    // Reset before the assertions, since a failing ASSERT_EQ leaves the test at once and would
    // hand the changed flag to later tests.
    benfordUsesAclOutputFields = false;
    ASSERT_EQ(acl.size(), 4u);
    EXPECT_EQ(acl[0].name, "DIGITS");
    EXPECT_EQ(acl[0].type, "Character");
    EXPECT_EQ(acl[3].name, "ZSTAT");
    EXPECT_EQ(acl[3].decimals, 4);
}

}  // namespace
}  // namespace fernhollow
