/*
 * Checks chart arithmetic and row reading on small inputs worked out by hand, without a database.
 * ScatterTrendStats fits a line through points, bubbleRadiusForValue scales a value to a radius,
 * and ChartResultRow reads one query row. Much of it concerns poor input: a fit without spread
 * gives no result, while unusable bubble sizes and chart values fall back to a default.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/visualization/chart_result_row.h"
#include "core/visualization/scatter_point.h"
#include "core/visualization/scatter_trend_stats.h"

namespace fernhollow {
namespace {

// GCC 12 at -O3 takes the points' unset optionals for uninitialised reads (a false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
std::vector<ScatterPoint> points(std::vector<std::pair<double, double>> xy) {
    std::vector<ScatterPoint> list;
    for (auto [x, y] : xy) list.push_back(ScatterPoint{x, y});
    return list;
}
#pragma GCC diagnostic pop

TEST(ScatterTrendStats, FitsTheLeastSquaresLine) {
    const auto exact = ScatterTrendStats::fromPoints(points({{1, 2}, {2, 4}, {3, 6}}));
    ASSERT_TRUE(exact);
    EXPECT_DOUBLE_EQ(exact->slope, 2.0);
    EXPECT_NEAR(exact->intercept, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(exact->r, 1.0);
    EXPECT_DOUBLE_EQ(exact->rSquared, 1.0);
    EXPECT_EQ(exact->n, 3);

    // y = 10 - x with noise: negative slope, r near -1 but not -1.
    const auto noisy = ScatterTrendStats::fromPoints(points({{0, 10.5}, {1, 8.5}, {2, 8.5}, {3, 6.5}}));
    ASSERT_TRUE(noisy);
    // The means are 1.5 and 8.5, the deviation products sum to -6 and the squared x deviations to
    // 5, giving slope -6 / 5 = -1.2 and intercept 8.5 + 1.2 * 1.5 = 10.3.
    EXPECT_NEAR(noisy->slope, -1.2, 1e-12);
    EXPECT_NEAR(noisy->intercept, 10.3, 1e-12);
    EXPECT_NEAR(noisy->r, -12.0 / std::sqrt(20.0 * 8.0), 1e-12);
    EXPECT_NEAR(noisy->rSquared, noisy->r * noisy->r, 1e-15);
}

TEST(ScatterTrendStats, UndefinedForOnePointOrNoSpread) {
    EXPECT_FALSE(ScatterTrendStats::fromPoints({}));
    EXPECT_FALSE(ScatterTrendStats::fromPoints(points({{3, 5}})));
    EXPECT_FALSE(ScatterTrendStats::fromPoints(points({{2, 1}, {2, 5}, {2, 9}})));
    // A flat line has a slope, but r would divide by the zero spread of y, so there is no result
    // either.
    EXPECT_FALSE(ScatterTrendStats::fromPoints(points({{1, 4}, {2, 4}, {3, 4}})));
    // Equal large x values: the raw sums cancel to a spurious spread; there is still no trend.
    EXPECT_FALSE(ScatterTrendStats::fromPoints(points({{1e6 + 0.1, 1}, {1e6 + 0.1, 2}, {1e6 + 0.1, 3}})));
}

TEST(BubbleRadius, AreaGrowsWithTheValueBetweenTheClampedRadii) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> value;
        double minValue, maxValue, minRadius, maxRadius, expected;
    };
    // Interpolation runs on squared radii: 50 in 0..100 gives sqrt(16 + 0.5 * (400 - 16)) =
    // sqrt(208). Missing and NaN values take the smallest radius, and an empty value range takes
    // the midpoint, (4 + 20) / 2 = 12. The radii themselves are limited: 0 becomes 1, 100 becomes
    // 48, and a maximum below the minimum is raised to it.
    const std::vector<Case> cases = {
        {50, 0, 100, 4, 20, std::sqrt(208.0)},
        {150, 0, 100, 4, 20, 20},
        {-5, 0, 100, 4, 20, 4},
        {std::nullopt, 0, 100, 4, 20, 4},
        {none, 0, 100, 4, 20, 4},
        {7, 7, 7, 4, 20, 12},
        {0, 0, 100, 0, 20, 1},
        {100, 0, 100, 4, 100, 48},
        {100, 0, 100, 30, 10, 30},
        {0, 0, 100, 30, 10, 30},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(bubbleRadiusForValue(c.value, c.minValue, c.maxValue, c.minRadius, c.maxRadius), c.expected,
                    1e-9)
            << "value " << c.value.value_or(-999) << " radii " << c.minRadius << ".." << c.maxRadius;
    }
}

TEST(ChartResultRow, ReadsNamedColumnsInAnyCaseAndFallsBackByPosition) {
    const auto full = ChartResultRow::fromQueryRow(makeDbRow(
        {{"CATEGORY", std::string("North")}, {"Series", int64_t(2024)}, {"value", DbDecimal{"12.50"}},
         {"secondary_value", DbValue{}}}));
    EXPECT_EQ(full.category, "North");
    EXPECT_EQ(full.series, "2024");
    EXPECT_DOUBLE_EQ(full.value, 12.5);
    // A column that is present but NULL reads as 0.0, whereas a missing column leaves the optional
    // empty, as the next row shows.
    EXPECT_EQ(full.secondaryValue, 0.0);

    const auto nullValue = ChartResultRow::fromQueryRow(makeDbRow({{"category", DbValue{}}, {"value", DbValue{}}}));
    EXPECT_EQ(nullValue.category, "");
    EXPECT_EQ(nullValue.value, 0.0);
    EXPECT_FALSE(nullValue.series);
    EXPECT_FALSE(nullValue.secondaryValue);

    // Neither name is known, so the first column becomes the category and the second the value.
    const auto positional = ChartResultRow::fromQueryRow(makeDbRow({{"region", std::string("East")}, {"total", 3.25}}));
    EXPECT_EQ(positional.category, "East");
    EXPECT_DOUBLE_EQ(positional.value, 3.25);

    EXPECT_EQ(ChartResultRow::fromQueryRow(makeDbRow({{"category", std::string("x")}, {"value", std::string("n/a")}}))
                  .value,
              0.0);
    EXPECT_EQ(ChartResultRow::fromQueryRow(DbRow{}).category, "");
}

}  // namespace
}  // namespace fernhollow
