// The pie chart on real widgets: section sizes and titles, percentages of negative and zero
// values, the layout of pie and legend, the touched section and its headline.
#include <gtest/gtest.h>

#include <QTest>

#include "chart_test_support.h"
#include "support/gtest_qtry.h"
#include "ui/visualization/chart_legend.h"
#include "ui/visualization/chart_palette.h"
#include "ui/visualization/drawing/pie_chart_view.h"
#include "ui/visualization/pie_chart_renderer.h"

namespace fernhollow {
namespace {

using testing::chartConfig;
using testing::ChartHost;
using testing::row;
using ui::PieChartRenderer;

// Sizes come from absolute values while the second title line keeps the sign. The section, its
// title and its palette colour all follow the order of the rows.
TEST(PieChart, TitlesSectionsWithPercentagesAndSignedValues) {
    struct Case {
        std::vector<ChartResultRow> rows;
        std::vector<QString> titles;
        std::vector<double> sweeps;
        const char* screen;
    };
    // A sweep is 360 degrees times the row's share of the absolute total. For -30 and 10 the total
    // is 40, so Refunds gets 30/40 = 75% and 270 degrees. When all values are zero there is no
    // total to divide by: the circle is split evenly, 120 degrees each, but the titles still say
    // 0%.
    const Case cases[] = {
        {{row("North", 50), row("South", 30), row("West", 20)},
         {"50%\n50", "30%\n30", "20%\n20"}, {180, 108, 72}, "pie_percent_and_value"},
        {{row("Refunds", -30), row("Sales", 10)}, {"75%\n-30", "25%\n10"}, {270, 90}, "pie_negative_value"},
        {{row("A", 0), row("B", 0), row("C", 0)}, {"0%\n0", "0%\n0", "0%\n0"}, {120, 120, 120}, "pie_all_zero"},
    };
    for (const Case& c : cases) {
        auto config = chartConfig(VisualizationChartType::pie);
        config.showValue = true;
        auto* renderer = new PieChartRenderer(config, c.rows);
        ChartHost host(renderer, 800, 460);
        host.save(QString::fromLatin1(c.screen));
        const auto& sections = renderer->pie()->data().sections;
        ASSERT_EQ(sections.size(), c.titles.size());
        const auto sweeps = renderer->pie()->sweeps();
        for (size_t i = 0; i < sections.size(); ++i) {
            EXPECT_EQ(sections[i].title, c.titles[i]) << c.screen << " " << i;
            // The sweeps are computed fractions of a circle, so they are compared with a small
            // tolerance.
            EXPECT_NEAR(sweeps[i].sweep, c.sweeps[i], 1e-6) << c.screen << " " << i;
            EXPECT_EQ(sections[i].color, ui::ChartPalette::color(i));
        }
    }
}

// layoutFor is called without a widget, so each area can be checked as plain numbers. The flag
// passed as true asks for room for a legend.
TEST(PieChart, PlacesTheLegendBesideOrBelowThePie) {
    struct Case {
        QSizeF area;
        bool side;
        double pie;
        double legendWidth;
        double legendHeight;
    };
    // A wide area gives the pie its full height, 400, with a legend 220 wide at its side. At 400
    // by 500 the legend goes below: the pie takes 340, and 148 of the remaining 160 goes to the
    // legend. At 100 by 90 the pie still gets 120 and the legend a height of 64, so together they
    // need more than the area offers.
    const Case cases[] = {
        {{800, 400}, true, 400, 220, 400},
        {{400, 500}, false, 340, 400, 148},
        {{100, 90}, false, 120, 100, 64},
    };
    for (const Case& c : cases) {
        const auto layout = PieChartRenderer::layoutFor(c.area, true);
        EXPECT_EQ(layout.legendAtSide, c.side);
        EXPECT_DOUBLE_EQ(layout.pieBox.width(), c.pie);
        EXPECT_DOUBLE_EQ(layout.legendBox.width(), c.legendWidth);
        EXPECT_DOUBLE_EQ(layout.legendBox.height(), c.legendHeight);
        // This must hold for the smallest area too, where the boxes go past its edges rather than
        // over each other.
        EXPECT_FALSE(layout.pieBox.intersects(layout.legendBox));
    }
    // Without a legend the same wide area yields an empty legend box.
    EXPECT_TRUE(PieChartRenderer::layoutFor({800, 400}, false).legendBox.isEmpty());
}

// The hole and ring are fixed fractions of the pie box side s, so they are checked against the
// computed box and not against the rounded widget size.
TEST(PieChart, ADonutHoleAndTheTouchedSectionFollowThePieBox) {
    std::vector<ChartResultRow> rows;
    // The values run 110, 101, 92 down to 20 and add up to 715, the total behind the percentage in
    // the headline further down.
    for (int i = 0; i < 11; ++i) rows.push_back(row("Cost centre " + std::to_string(i + 1), 110.0 - i * 9));
    rows[3].category = "Facilities management, maintenance and cleaning services (all sites)";
    auto config = chartConfig(VisualizationChartType::pie);
    config.donutHole = true;
    config.title = "Spend by cost centre";
    auto* renderer = new PieChartRenderer(config, rows);
    ChartHost host(renderer, 900, 520);
    auto* pie = renderer->pie();
    // The pie box of the renderer's pie area (the view's geometry is the box rounded to pixels).
    const double s = PieChartRenderer::layoutFor(QSizeF(pie->parentWidget()->size()), true).pieBox.width();
    EXPECT_NEAR(pie->width(), s, 1.0);
    EXPECT_NEAR(pie->data().centerSpaceRadius, 0.2184 * s, 1e-9);
    // A section's radius counts from the edge of the hole, so the outer edge is the sum of both:
    // 0.42 s at rest, of which the hole takes 0.2184 s.
    EXPECT_NEAR(pie->data().centerSpaceRadius + pie->data().sections[0].radius, 0.42 * s, 1e-9);
    // The eleventh section takes the first colour again.
    EXPECT_EQ(pie->data().sections[10].color, ui::ChartPalette::color(0));
    // The long name is cut inside its legend item of at most 200.
    EXPECT_LE(renderer->legend()->entryRect(3).width(), ui::ChartLegend::kItemMaxWidth);
    EXPECT_TRUE(renderer->legend()->shownLabel(3).endsWith(QChar(0x2026)));

    // The pointer over the first section (it starts at 3 o'clock and runs clockwise).
    const QPoint onFirst = pie->titleCentre(0).toPoint();
    QTest::mouseMove(pie, onFirst);
    QTRY_COMPARE_WITH_TIMEOUT(renderer->touchedIndex(), std::optional<int>(0), 2000);
    // 110 of 715 is 15.38%, shown with one decimal as 15.4%.
    EXPECT_EQ(renderer->headline(), QStringLiteral("Cost centre 1: 110 (15.4%)"));
    // Touching moves the outer edge from 0.42 s to 0.46 s.
    EXPECT_NEAR(pie->data().centerSpaceRadius + pie->data().sections[0].radius, 0.46 * s, 1e-9);
    host.save(QStringLiteral("pie_donut_touched_eleven_rows"));
    // In the hole there is no section: -1, nothing grows, no headline.
    QTest::mouseMove(pie, QRect(QPoint(0, 0), pie->size()).center());
    QTRY_COMPARE_WITH_TIMEOUT(renderer->touchedIndex(), std::optional<int>(-1), 2000);
    EXPECT_TRUE(renderer->headline().isEmpty());
    EXPECT_NEAR(pie->data().centerSpaceRadius + pie->data().sections[0].radius, 0.42 * s, 1e-9);
}

// An empty result keeps the title, pie and legend objects in place, so callers of pie() and
// legend() get valid pointers with empty lists behind them.
TEST(PieChart, WithoutRowsShowsTheTitleAndAnEmptyPie) {
    auto* renderer = new PieChartRenderer(chartConfig(VisualizationChartType::pie), {});
    ChartHost host(renderer, 500, 360);
    host.save(QStringLiteral("pie_empty"));
    EXPECT_NE(renderer->findChild<QWidget*>(QStringLiteral("chartTitle")), nullptr);
    EXPECT_TRUE(renderer->pie()->data().sections.empty());
    ASSERT_NE(renderer->legend(), nullptr);
    EXPECT_TRUE(renderer->legend()->entries().empty());
}

}  // namespace
}  // namespace fernhollow
