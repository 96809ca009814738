// The line and area charts on real widgets: series and comparison lines, value ranges, the
// headline and dots of a touched spot, and the legend of series.
#include <gtest/gtest.h>

#include <QTest>

#include "chart_test_support.h"
#include "support/gtest_qtry.h"
#include "ui/visualization/category_chart_renderer.h"
#include "ui/visualization/chart_legend.h"
#include "ui/visualization/chart_palette.h"
#include "ui/visualization/drawing/xy_chart_view.h"

namespace fernhollow {
namespace {

using testing::chartConfig;
using testing::ChartHost;
using testing::row;
using ui::CategoryChartRenderer;
using ui::ChartPalette;
using ui::chart::XyChartView;

// The comparison field is padded with blanks on purpose: the legend and headline checks expect
// plain "Budget", so the name has to be trimmed before it is shown.
VisualizationConfig budgetConfig(VisualizationChartType type) {
    auto config = chartConfig(type, "Month");
    config.groupField = "Region";
    config.secondaryValueField = " Budget ";
    return config;
}

// The months take x positions in the order they appear: Jan 0, Feb 1, Mar 2. South has no Feb row,
// which lets the test tell a skipped month from one drawn as zero.
std::vector<ChartResultRow> budgetRows() {
    return {row("Jan", 1000, "North", 1200), row("Jan", 800, "South", 700), row("Feb", 1300, "North", 1250),
            row("Mar", 1100, "North", 1300),  row("Mar", 950, "South", 900)};
}

// Two series with a comparison value each give four lines, ordered as main and comparison per
// series: North, North Budget, South, South Budget. The indexes 0 to 3 below rely on that order,
// for the lines as well as the legend.
TEST(LineChart, DrawsEachSeriesWithItsComparisonLineAndNamesTheTouchedOne) {
    auto* renderer = new CategoryChartRenderer(budgetConfig(VisualizationChartType::line), budgetRows());
    ChartHost host(renderer, 900, 440);
    auto* plot = qobject_cast<XyChartView*>(renderer->chart());
    ASSERT_NE(plot, nullptr);
    const auto& lines = plot->data().lines;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].color, ChartPalette::color(0));
    EXPECT_EQ(lines[1].color, ChartPalette::comparison());
    // A dash pattern of 6 on and 4 off, together with the shared comparison colour, tells a budget
    // line from the main line of its series.
    EXPECT_EQ(lines[1].dashes, (std::vector<double>{6, 4}));
    EXPECT_EQ(lines[2].color, ChartPalette::color(1));
    // South has no February: its line joins January and March.
    ASSERT_EQ(lines[2].spots.size(), 2u);
    // March keeps x = 2 although it is South's second spot. An x counted per series would give 1
    // and put the March value under February.
    EXPECT_EQ(lines[2].spots[1].x, 2);
    EXPECT_FALSE(lines[0].fillBelow.has_value());

    const auto& legend = renderer->legend()->entries();
    ASSERT_EQ(legend.size(), 4u);
    EXPECT_EQ(legend[1].label, QString::fromUtf8("North \u00B7 Budget"));
    EXPECT_TRUE(legend[1].dashed);
    EXPECT_EQ(legend[2].label, QStringLiteral("South"));

    // The pointer on North's January budget spot.
    QTest::mouseMove(plot, plot->toPixel(0, 1200).toPoint());
    // All four lines have a spot at x = 0 (1000, 1200, 800 and 700), so the height of the pointer
    // has to decide which one is touched. Mouse moves may arrive later, hence the check that
    // retries for up to two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(renderer->headline(), QString::fromUtf8("North \u00B7 Budget \u00B7 Jan: 1,200"), 2000);
    EXPECT_TRUE(renderer->state().touchedSecondary);
    host.save(QStringLiteral("line_series_budget_touched"));
    // On North's own January spot its dot grows with a ring.
    QTest::mouseMove(plot, plot->toPixel(0, 1000).toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(renderer->headline(), QString::fromUtf8("North \u00B7 Jan: 1,000"), 2000);
    // Only the touched line's dot grows, from 3.5 to 5; South's dot in the same month keeps its
    // size.
    EXPECT_DOUBLE_EQ(plot->data().lines[0].dot(0)->radius, 5);
    EXPECT_DOUBLE_EQ(plot->data().lines[2].dot(0)->radius, 3.5);
    QEvent leave(QEvent::Leave);
    // sendEvent delivers the event before it returns, so the checks after it need no waiting.
    QCoreApplication::sendEvent(plot, &leave);
    EXPECT_TRUE(renderer->headline().isEmpty());
    EXPECT_DOUBLE_EQ(plot->data().lines[0].dot(0)->radius, 3.5);
}

// The value axis takes in zero even when no row is near it, and goes a little beyond the largest
// and the negative values so that lines don't touch the edge.
TEST(LineChart, ValueRangesContainZeroAndLeaveHeadroom) {
    struct Case {
        std::vector<ChartResultRow> rows;
        double minY;
        double maxY;
        double maxX;
    };
    // The expected tops are 10% above the largest value: 50 gives 55 and 7 gives 7.7. For 0.5 the
    // top is 1.1, which fits a largest value raised to at least 1 first. The bottom is 0, or 5%
    // below a negative minimum: -10 gives -10.5.
    const Case cases[] = {
        {{row("A", 0.2), row("B", 0.5)}, 0, 1.1, 1},
        {{row("A", -10), row("B", 50), row("C", 20)}, -10.5, 55, 2},
        {{row("Only", 7)}, 0, 7.7, 0},
    };
    for (const Case& c : cases) {
        auto* renderer = new CategoryChartRenderer(chartConfig(VisualizationChartType::line), c.rows);
        ChartHost host(renderer, 600, 300);
        auto* plot = qobject_cast<XyChartView*>(renderer->chart());
        ASSERT_NE(plot, nullptr);
        EXPECT_NEAR(plot->data().minY, c.minY, 1e-9);
        EXPECT_NEAR(plot->data().maxY, c.maxY, 1e-9);
        // The x axis ends at the last category's index, so three rows give 2 and a single row
        // gives 0. That last range has no width, and the bottom label must still be there.
        EXPECT_DOUBLE_EQ(plot->data().maxX, c.maxX);
        if (c.rows.size() == 1) {
            ASSERT_EQ(plot->bottomLabels().size(), 1u);
            host.save(QStringLiteral("line_one_category"));
        }
        if (c.minY < 0) host.save(QStringLiteral("line_negative_values"));
    }
}

TEST(AreaChart, FillsMainLinesOnlyAndKeepsComparisonLinesDashed) {
    auto config = budgetConfig(VisualizationChartType::area);
    config.lineStyle = VisualizationLineStyle::smooth;
    auto* renderer = new CategoryChartRenderer(config, budgetRows());
    ChartHost host(renderer, 900, 440);
    host.save(QStringLiteral("area_smooth_series_budget"));
    auto* plot = qobject_cast<XyChartView*>(renderer->chart());
    ASSERT_NE(plot, nullptr);
    // With comparison values present, lines[0] is the main line and lines[1] its budget. A fill
    // under both would hide one area behind the other.
    EXPECT_TRUE(plot->data().lines[0].fillBelow.has_value());
    EXPECT_FALSE(plot->data().lines[1].fillBelow.has_value());
    EXPECT_FALSE(plot->data().lines[1].dashes.empty());
    EXPECT_EQ(plot->data().lines[0].shape, ui::chart::LineShape::curved);
}

TEST(AreaChart, WithoutSeriesDrawsOneLineWithOneLegendEntry) {
    // No series and no comparison: one line in the first colour, and the legend names that line
    // (not a square per row in colours the chart never draws).
    auto plain = chartConfig(VisualizationChartType::area, "Month");
    plain.lineStyle = VisualizationLineStyle::stepped;
    std::vector<ChartResultRow> rows;
    // The size is read before the new row is added, so the values cycle through 100, 140, 180 and
    // 220. Feb is added at size 1 and gets 140, the value touched at the end of this test.
    for (const char* month : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov"})
        rows.push_back(row(month, 100.0 + static_cast<double>(rows.size() % 4) * 40));
    auto* single = new CategoryChartRenderer(plain, rows);
    ChartHost second(single, 900, 400);
    second.save(QStringLiteral("area_stepped_single"));
    auto* singlePlot = qobject_cast<XyChartView*>(single->chart());
    ASSERT_EQ(singlePlot->data().lines.size(), 1u);
    EXPECT_EQ(singlePlot->data().lines[0].color, ChartPalette::color(0));
    ASSERT_EQ(single->legend()->entries().size(), 1u);
    EXPECT_EQ(single->legend()->entries()[0].color, ChartPalette::color(0));
    // The swatch is a line, matching how the single entry is drawn in the chart.
    EXPECT_EQ(single->legend()->entries()[0].swatch, ui::LegendEntry::Swatch::line);
    EXPECT_EQ(single->legend()->entries()[0].label, QString::fromStdString(plain.valueField));
    // Without series the headline begins with the value field.
    QTest::mouseMove(singlePlot, singlePlot->toPixel(1, 140).toPoint());
    // February is the second category, so its spot lies at x = 1.
    QTRY_COMPARE_WITH_TIMEOUT(single->headline(), QString::fromUtf8("Amount \u00B7 Feb: 140"), 2000);
}

}  // namespace
}  // namespace fernhollow
