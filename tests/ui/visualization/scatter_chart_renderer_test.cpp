// The scatter and bubble charts on real widgets: axis ranges, groups and colours, point sizes,
// the trend line and its statistics, tooltips, the touched point.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "chart_test_support.h"
#include "support/gtest_qtry.h"
#include "ui/visualization/chart_legend.h"
#include "ui/visualization/chart_palette.h"
#include "ui/visualization/chart_text.h"
#include "ui/visualization/drawing/xy_chart_view.h"
#include "ui/visualization/scatter_chart_renderer.h"

namespace fernhollow {
namespace {

using testing::ChartHost;
using ui::ScatterChartRenderer;

// Sets both axis fields, which the tooltip test later expects as the names in front of the values.
VisualizationConfig scatterConfig() {
    VisualizationConfig config("Invoices");
    config.chartType = VisualizationChartType::scatter;
    config.xAxisField = "Cost";
    config.yAxisField = "Price";
    return config;
}

// Leaving out the group gives a point with no group at all, which differs from a group of blanks;
// the colour test uses both.
ScatterPoint point(double x, double y, std::optional<std::string> group = std::nullopt) {
    ScatterPoint p;
    p.x = x;
    p.y = y;
    p.groupValue = std::move(group);
    return p;
}

// axisRanges works on points and configuration alone. It finds the data range, takes in zero if
// asked, puts the user's bounds in place, and adds 5% of the width on the sides the user left
// open.
TEST(ScatterChart, AxisRangesFollowTheDataTheUserBoundsAndTheZeroBaseline) {
    struct Case {
        std::vector<ScatterPoint> points;
        std::optional<double> xMin, xMax;
        bool zero;
        double minX, maxX, minY, maxY;
    };
    const std::vector<ScatterPoint> tenToTwenty{point(10, 1), point(20, 3)};
    // A single point at 3 has no width, so the range becomes 2 to 4 and then 1.9 to 4.1. With the
    // zero baseline, 10 to 20 becomes 0 to 20 and then -1 to 21. A lower bound of 15 is kept
    // exactly, and the open side gets 5% of 5, which is 20.25. Bounds given the wrong way round,
    // 30 and 5, are swapped and not padded.
    const Case cases[] = {
        {{point(3, 5)}, {}, {}, false, 1.9, 4.1, 3.9, 6.1},
        {tenToTwenty, {}, {}, true, -1, 21, -0.15, 3.15},
        {tenToTwenty, 15, {}, false, 15, 20.25, 0.9, 3.1},
        {tenToTwenty, 30, 5, false, 5, 30, 0.9, 3.1},
    };
    for (const Case& c : cases) {
        auto config = scatterConfig();
        config.xAxisMin = c.xMin;
        config.xAxisMax = c.xMax;
        config.showZeroBaseline = c.zero;
        const auto r = ScatterChartRenderer::axisRanges(c.points, config);
        EXPECT_NEAR(r.minX, c.minX, 1e-9);
        EXPECT_NEAR(r.maxX, c.maxX, 1e-9);
        EXPECT_NEAR(r.minY, c.minY, 1e-9);
        EXPECT_NEAR(r.maxY, c.maxY, 1e-9);
    }
}

// The first two numbers of the statistics are the slope and intercept. The line is cut where it
// meets the four sides of the box, and the result runs from the smaller x to the larger.
TEST(ScatterChart, ClipsTheTrendLineToTheVisibleRanges) {
    const ScatterChartRenderer::AxisRanges box{0, 10, 0, 10};
    // Steep: enters through the bottom and leaves through the top.
    const auto steep = ScatterChartRenderer::clippedTrendSpots({10, -20, 1, 1, 5}, box);
    ASSERT_TRUE(steep);
    // For y = 10x - 20 the bottom is met at x = 2 and the top at x = 3. At the left and right
    // sides y would be -20 and 80, outside the box, so those crossings don't count.
    EXPECT_NEAR(steep->first.y, 0, 1e-9);
    EXPECT_NEAR(steep->first.x, 2, 1e-9);
    EXPECT_NEAR(steep->second.y, 10, 1e-9);
    // Through a corner: the coinciding candidates count once.
    const auto diagonal = ScatterChartRenderer::clippedTrendSpots({1, 0, 1, 1, 5}, box);
    ASSERT_TRUE(diagonal);
    // The line y = x meets the left and bottom sides both at (0, 0), and the right and top sides
    // both at (10, 10). Had the duplicates stayed, the two ends could have been the same corner.
    EXPECT_NEAR(diagonal->first.x, 0, 1e-9);
    EXPECT_NEAR(diagonal->second.x, 10, 1e-9);
    // A flat line at y = 50 never enters a box that ends at 10, so there is nothing to draw.
    EXPECT_FALSE(ScatterChartRenderer::clippedTrendSpots({0, 50, 0, 0, 5}, box));
}

// Covers the settings outside their limits, points without a usable group, and the extra lines of
// text around the plot in a single chart.
TEST(ScatterChart, ColoursGroupsListsThemAndDrawsTheTrendWithItsStatistics) {
    auto config = scatterConfig();
    config.groupField = "Vendor";
    config.trendLine = ScatterTrendLine::linear;
    config.showTrendStats = true;
    // Opacity 0 and size 40 both lie outside the accepted limits: the dots are expected with an
    // alpha of about 0.05 and a radius of 24, so a point can't vanish or cover the plot.
    config.pointOpacity = 0;
    config.pointSize = 40;
    config.subtitle = "Invoices of 2025";
    // Every point lies on y = 2x, so r and R² are exactly 1 in the statistics text. The last two
    // points have a blank group and no group.
    std::vector<ScatterPoint> points{point(1, 2, "Acme"),   point(2, 4, "Borealis"), point(3, 6, "Acme"),
                                     point(4, 8, "Cobalt"), point(5, 10, "  "),      point(6, 12)};
    const auto stats = ScatterTrendStats::fromPoints(points);
    ASSERT_TRUE(stats);
    auto* renderer = new ScatterChartRenderer(config, points, stats, true);
    ChartHost host(renderer, 900, 520);
    host.save(QStringLiteral("scatter_groups_trend_stats"));
    const auto& dots = renderer->plot()->data().scatterDots;
    ASSERT_EQ(dots.size(), 6u);
    // rgb() leaves out the alpha, so the palette colour can be compared although the dots are
    // nearly transparent.
    EXPECT_EQ(dots[0].color.rgb(), ui::ChartPalette::color(0).rgb());
    EXPECT_EQ(dots[1].color.rgb(), ui::ChartPalette::color(1).rgb());
    EXPECT_EQ(dots[2].color.rgb(), ui::ChartPalette::color(0).rgb());
    EXPECT_EQ(dots[3].color.rgb(), ui::ChartPalette::color(2).rgb());
    EXPECT_EQ(dots[4].color.rgb(), ui::ChartPalette::color(0).rgb());  // a blank group has no colour of its own
    EXPECT_NEAR(dots[0].color.alphaF(), 0.05, 0.01);
    EXPECT_DOUBLE_EQ(dots[0].radius, 24);
    ASSERT_NE(renderer->legend(), nullptr);
    // Three entries for six points: Acme is listed once, and neither the blank group nor the
    // missing one gets an entry.
    ASSERT_EQ(renderer->legend()->entries().size(), 3u);
    EXPECT_EQ(renderer->legend()->entries()[2].label, QStringLiteral("Cobalt"));
    EXPECT_EQ(renderer->legend()->width(), ScatterChartRenderer::kLegendWidth);

    auto* statsLine = renderer->findChild<ui::ChartLabel*>(QStringLiteral("scatterStats"));
    ASSERT_NE(statsLine, nullptr);
    EXPECT_EQ(statsLine->text(), QString::fromUtf8("r = 1.000 \u00B7 R\u00B2 = 1.000 \u00B7 n = 6"));
    auto* note = renderer->findChild<ui::ChartLabel*>(QStringLiteral("scatterTruncated"));
    ASSERT_NE(note, nullptr);
    // The number in the note is that of the points handed in; the renderer is told by its last
    // argument that the list was cut.
    EXPECT_EQ(note->text(), QStringLiteral("Preview limited to 6 points for performance."));
    ASSERT_EQ(renderer->plot()->data().lines.size(), 1u);
    // The trend runs through all of these points, so if it took touches it would compete with the
    // dots under the pointer.
    EXPECT_FALSE(renderer->plot()->data().lines[0].touchable);

    // Axis labels never overlap, and the ends carry none.
    const auto left = renderer->plot()->leftLabels();
    // Starting at 1 keeps i - 1 valid and makes the loop skip an empty or single label list.
    for (size_t i = 1; i < left.size(); ++i) EXPECT_FALSE(left[i - 1].box.intersects(left[i].box));
    const auto bottom = renderer->plot()->bottomLabels();
    for (size_t i = 1; i < bottom.size(); ++i) EXPECT_LE(bottom[i - 1].box.right(), bottom[i].box.left());
}

TEST(ScatterChart, TouchingAPointGrowsItAndTellsItsTooltip) {
    auto config = scatterConfig();
    config.pointStyle = ScatterPointStyle::sizeByField;
    config.bubbleSizeField = "Units";
    config.tooltipFields = {"Units", "Region"};
    config.xAxisNumberFormat = VisualizationAxisNumberFormat::compact;
    std::vector<ScatterPoint> points;
    for (int i = 0; i < 4; ++i) {
        ScatterPoint p = point(1000.0 * (i + 1), 10.0 + i, "Group " + std::to_string(i % 2));
        // With equal sizes there is no spread to scale by, so a radius can't be worked out from
        // smallest and largest; the middle radius of 12 is used instead.
        p.sizeValue = 5;
        p.pointLabel = "P" + std::to_string(i);
        p.tooltipValues = {{"Units", "5"}, {"Region", "North"}};
        points.push_back(p);
    }
    auto* renderer = new ScatterChartRenderer(config, points, std::nullopt, false);
    ChartHost host(renderer, 800, 480);
    auto* plot = renderer->plot();
    // Every bubble has the same size value: all take the middle radius.
    EXPECT_DOUBLE_EQ(plot->data().scatterDots[0].radius, 12);
    EXPECT_EQ(renderer->findChild<ui::ChartLabel*>(QStringLiteral("scatterStats")), nullptr);
    EXPECT_TRUE(plot->data().lines.empty());

    // Point 1 lies at (2000, 11), belongs to Group 1 and carries the label P1, which gives the
    // tooltip text expected below.
    QTest::mouseMove(plot, plot->toPixel(2000, 11).toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(renderer->touchedIndex(), std::optional<int>(1), 2000);
    // Touching adds 2 to the bubble's own radius, from 12 to 14, and topDot then names the same
    // point.
    EXPECT_DOUBLE_EQ(plot->data().scatterDots[1].radius, 14);
    EXPECT_EQ(plot->data().topDot, std::optional<int>(1));
    // The X axis uses the compact format, so 2000 reads 2K, while Y stays automatic. The extra
    // fields follow in the order of tooltipFields.
    EXPECT_EQ(renderer->tooltipText(1),
              QStringLiteral("Cost: 2K\nPrice: 11\nLabel: P1\nGroup: Group 1\nUnits: 5\nRegion: North"));
    host.save(QStringLiteral("scatter_bubble_touched_tooltip"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(plot, &leave);
    EXPECT_FALSE(renderer->touchedIndex().has_value());
}

// Automatic axis labels: quantities grouped by thousands, identifiers as they are written.
TEST(ScatterChart, AutomaticLabelsWriteIdentifiersWithoutThousandsSeparators) {
    using ui::ScatterChartRenderer;
    // A field counts as an identifier by whole words, split at underscores, blanks and changes of
    // case. "paid" ends in id and "Casino" in no, but only inside a longer word, so both keep
    // their separators.
    const struct {
        const char* field;
        const char* text;
    } cases[] = {
        {"vendor_id", "1005"}, {"VendorID", "1005"}, {"Invoice No", "1005"}, {"id", "1005"},
        {"account_number", "1005"}, {"Amount", "1,005"}, {"paid", "1,005"}, {"Casino", "1,005"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScatterChartRenderer::numberFormat(VisualizationAxisNumberFormat::automatic, c.field)
                      .format(1005)
                      .toStdString(),
                  c.text)
            << c.field;
    }
    // A chosen format is kept, whatever the field.
    EXPECT_EQ(ScatterChartRenderer::numberFormat(VisualizationAxisNumberFormat::decimal, "vendor_id").format(1005),
              QStringLiteral("1,005"));
}

// Unlike the empty pie, this chart builds no plot and no title, so plot() is null here and callers
// have to check it.
TEST(ScatterChart, WithoutPointsShowsOnlyTheMessage) {
    auto* renderer = new ScatterChartRenderer(scatterConfig(), {}, std::nullopt, false);
    ChartHost host(renderer, 500, 300);
    auto* message = renderer->findChild<QLabel*>(QStringLiteral("chartEmptyMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("No valid points to display."));
    EXPECT_EQ(renderer->findChild<QWidget*>(QStringLiteral("chartTitle")), nullptr);
    EXPECT_EQ(renderer->plot(), nullptr);
}

}  // namespace
}  // namespace fernhollow
