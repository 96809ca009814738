// The bar and column charts on real widgets: bar lengths for their values, labels measured and
// thinned, headlines of what the pointer touches, legends, and the edge cases of the rows.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>

#include "chart_test_support.h"
#include "support/gtest_qtry.h"
#include "ui/visualization/bar_list_view.h"
#include "ui/visualization/category_chart_renderer.h"
#include "ui/visualization/chart_legend.h"
#include "ui/visualization/chart_palette.h"
#include "ui/visualization/chart_text.h"
#include "ui/visualization/drawing/xy_chart_view.h"

namespace fernhollow {
namespace {

using testing::chartConfig;
using testing::ChartHost;
using testing::row;
using ui::BarListView;
using ui::CategoryChartRenderer;
using ui::chart::XyChartView;

// Builds a renderer over a few rows, places it in a host of fixed size, then reads geometry, texts
// and legend entries back from the chart widget inside it. A bar chart is read as a BarListView
// and a column chart as an XyChartView, so those tests cast renderer->chart() and stop if the cast
// fails. Many expected numbers follow from 1234.5, the largest amount in the shared ledger rows.
// The hover tests move the mouse over the chart, wait for the renderer's touch state or headline
// to follow, and two of them then send a leave event that must clear the headline.
const std::string kLongName =
    "Northern Territories Regional Distribution Centre and Warehouse Operations (consolidated)";

// The order matters, as the tests address rows by index: 1 is the negative amount, 2 the long
// name, 3 the zero and 4 the largest. The half in 1234.5 also makes the whole amounts carry one
// fraction digit, so -600 reads "-600.0".
std::vector<ChartResultRow> ledgerRows() {
    return {row("North", 1200), row("South", -600), row(kLongName, 300), row("West", 0), row("East", 1234.5)};
}

// Every placed label lies apart from its neighbours.
void expectApart(const std::vector<XyChartView::PlacedLabel>& labels, bool horizontal) {
    // Only neighbours in the list are compared, so the labels must come in the order they stand
    // along the axis. A list of one label or none passes without a check, which is why some
    // callers also assert the count.
    for (size_t i = 1; i < labels.size(); ++i) {
        const QRectF a = labels[i - 1].box;
        const QRectF b = labels[i].box;
        if (horizontal) {
            // Along the bottom axis this also demands left-to-right order; half a pixel is allowed
            // for rounding.
            EXPECT_LE(a.right(), b.left() + 0.5) << labels[i - 1].text.toStdString() << " / " << labels[i].text.toStdString();
        } else {
            // On the value axis only an overlap fails, so the labels may be listed from the top or
            // from the bottom.
            EXPECT_FALSE(a.intersects(b)) << labels[i - 1].text.toStdString() << " / " << labels[i].text.toStdString();
        }
    }
}

TEST(BarChart, DrawsEachBarAsLongAsItsShareOfTheLargestValue) {
    auto config = chartConfig(VisualizationChartType::bar);
    config.showValue = true;
    config.subtitle = "  Fiscal year 2025  ";
    auto* renderer = new CategoryChartRenderer(config, ledgerRows());
    ChartHost host(renderer, 900, 420);
    host.save(QStringLiteral("bar_values_negative_long_names"));

    auto* bars = qobject_cast<BarListView*>(renderer->chart());
    ASSERT_NE(bars, nullptr);
    // The first row's track serves as the scale for all five rows. On a track of 500, for example,
    // the bar for -600 would be 500 * 600 / 1234.5, about 243 wide.
    const double track = bars->rowLayout(0).track.width();
    ASSERT_GT(track, 100);
    // The largest |value| is 1234.5: each bar is its |value| share of the track.
    const double expected[] = {1200 / 1234.5, 600 / 1234.5, 300 / 1234.5, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(bars->rowLayout(i).bar.width(), track * expected[i], 0.01) << i;
    EXPECT_EQ(bars->rowLayout(1).valueText, QStringLiteral("-600.0"));
    EXPECT_EQ(bars->rowLayout(4).valueText, QStringLiteral("1,234.5"));
    // The long category is cut with an ellipsis inside a label column of at most 0.35 of the width.
    const auto longRow = bars->rowLayout(2);
    EXPECT_TRUE(longRow.labelText.endsWith(QChar(0x2026))) << longRow.labelText.toStdString();
    EXPECT_LE(longRow.label.width(), 0.35 * bars->content()->width() + 0.01);
    // Measured again in the labelSmall style, because the ellipsis must itself fit: the cut text
    // with its last character has to stay within the label column.
    EXPECT_LE(ui::ChartText::measureWidth(longRow.labelText, ui::ChartText::font(ui::ChartTextStyle::labelSmall)),
              longRow.label.width() + 0.5);
    // Values are never cut: the value column holds the widest of them.
    EXPECT_LE(longRow.value.right(), bars->content()->width() + 0.5);
    // The value axis under the bars marks round amounts from 0 at the track's start, each where a
    // bar of that amount would end.
    ASSERT_NE(bars->axis(), nullptr);
    EXPECT_TRUE(bars->axis()->isVisible());
    // The axis lies outside the scrolling viewport, not over its last row. Both geometries are
    // relative to a parent, so the comparison needs the two widgets to share one.
    EXPECT_GE(bars->axis()->geometry().top(), bars->viewport()->geometry().bottom());
    const auto ticks = bars->axisTicks();
    const QStringList texts{QStringLiteral("0.0"), QStringLiteral("500.0"), QStringLiteral("1,000.0")};
    // The step is 500, so the marks are 0, 500 and 1000; the next, 1500, would lie past 1234.5.
    // The count is asserted first because the loop indexes the three texts by tick.
    ASSERT_EQ(ticks.size(), 3u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].text, texts[static_cast<int>(i)]);
        // Tick 2 stands for 1000 and so lies 1000 / 1234.5, about 0.81, of the way along the
        // track.
        EXPECT_NEAR(ticks[i].x, bars->rowLayout(0).track.left() + track * (500.0 * static_cast<double>(i)) / 1234.5, 0.01);
    }

    // Per-row legend in palette order, grown from 150 for the long name, which then goes over two
    // lines and is cut only past those.
    ASSERT_NE(renderer->legend(), nullptr);
    EXPECT_EQ(renderer->legend()->width(), CategoryChartRenderer::kLegendMaxWidth);
    ASSERT_EQ(renderer->legend()->entries().size(), 5u);
    EXPECT_EQ(renderer->legend()->entries()[1].label, QStringLiteral("South (-600.0)"));
    EXPECT_EQ(renderer->legend()->entries()[1].color, ui::ChartPalette::color(1));
    EXPECT_TRUE(renderer->legend()->shownLabel(2).contains(QLatin1Char('\n')));
    EXPECT_TRUE(renderer->legend()->shownLabel(2).endsWith(QChar(0x2026)));
    EXPECT_EQ(renderer->legend()->shownLabel(4), QStringLiteral("East (1,234.5)"));
}

TEST(BarChart, HoveringARowMakesTheHeadlineAndThickensItsBar) {
    auto* renderer = new CategoryChartRenderer(chartConfig(VisualizationChartType::bar), ledgerRows());
    ChartHost host(renderer, 800, 400);
    auto* bars = qobject_cast<BarListView*>(renderer->chart());
    ASSERT_NE(bars, nullptr);
    // The middle of the track is past the end of South's bar, which covers only 600 / 1234.5,
    // about 0.49, of it. The hover must therefore work on the whole row and not just on the
    // painted bar.
    const QPoint onSouth = bars->rowLayout(1).track.center().toPoint();
    // The row layout is in the coordinates of the scrolled content, so the event goes to that
    // widget and not to the view around it.
    QTest::mouseMove(bars->content(), onSouth);
    QTRY_COMPARE_WITH_TIMEOUT(renderer->headline(), QStringLiteral("South: -600.0"), 2000);
    // A bar takes 0.7 of its row, but at least 8 and at most the whole row. In a row of 28 that is
    // 19.6, and 23.6 when hovered. The clamp needs a row height of at least 8 to be valid.
    const double thin = std::clamp(0.7 * bars->rowHeight(), 8.0, bars->rowHeight());
    EXPECT_NEAR(bars->rowLayout(1).bar.height(), std::min(thin + 4, bars->rowHeight()), 0.01);
    EXPECT_NEAR(bars->rowLayout(2).bar.height(), thin, 0.01);
    host.save(QStringLiteral("bar_hover_headline"));
    QEvent leave(QEvent::Leave);
    // sendEvent delivers before it returns, so the cleared state can be checked at once, without
    // the polling used after a mouse move.
    QCoreApplication::sendEvent(bars->content(), &leave);
    EXPECT_TRUE(renderer->headline().isEmpty());
    EXPECT_FALSE(renderer->state().touchedIndex.has_value());

    // New rows from the host keep the touch; an index beyond them shows no headline.
    QTest::mouseMove(bars->content(), bars->rowLayout(4).track.center().toPoint());
    // The touch must have arrived before the rows are replaced, or the checks below would not show
    // that it outlives them. Index 4 then points past the two new rows.
    QTRY_COMPARE_WITH_TIMEOUT(renderer->state().touchedIndex, std::optional<int>(4), 2000);
    renderer->setInput(chartConfig(VisualizationChartType::bar), {row("North", 1), row("South", 2)});
    EXPECT_EQ(renderer->state().touchedIndex, std::optional<int>(4));
    EXPECT_TRUE(renderer->headline().isEmpty());
}

TEST(BarChart, ManyRowsScrollAtTheLeastRowHeight) {
    std::vector<ChartResultRow> rows;
    // The amounts fall from 1000 to 307, so every row has a bar of some length.
    for (int i = 0; i < 100; ++i) rows.push_back(row("Vendor " + std::to_string(i + 1), 1000 - i * 7));
    auto config = chartConfig(VisualizationChartType::bar);
    config.showLegend = false;
    auto* renderer = new CategoryChartRenderer(config, rows);
    ChartHost host(renderer, 700, 440);
    host.save(QStringLiteral("bar_100_rows_scrolling"));
    auto* bars = qobject_cast<BarListView*>(renderer->chart());
    ASSERT_NE(bars, nullptr);
    // A hundred rows of 28 need 2800, far more than the host's 440, so the rows stop shrinking
    // here and the content scrolls. The bar height below is 0.7 * 28.
    EXPECT_DOUBLE_EQ(bars->rowHeight(), 28);
    EXPECT_NEAR(bars->rowLayout(0).bar.height(), 19.6, 1e-9);
    EXPECT_GT(bars->content()->height(), bars->viewport()->height());
    EXPECT_EQ(renderer->legend(), nullptr);
    // Without a legend the chart takes the whole width.
    EXPECT_EQ(bars->width(), renderer->width());
}

TEST(CategoryCharts, WithoutRowsShowOnlyTheMessage) {
    for (const auto type : {VisualizationChartType::bar, VisualizationChartType::column, VisualizationChartType::line}) {
        auto* renderer = new CategoryChartRenderer(chartConfig(type), {});
        ChartHost host(renderer, 600, 300);
        // The picture's name does not carry the chart type, so just one of the three types is
        // saved under it.
        if (type == VisualizationChartType::bar) host.save(QStringLiteral("category_empty"));
        auto* message = renderer->findChild<QLabel*>(QStringLiteral("chartEmptyMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), QStringLiteral("No data is available for the selected fields."));
        EXPECT_EQ(renderer->findChild<QWidget*>(QStringLiteral("chartTitle")), nullptr);
        EXPECT_EQ(renderer->legend(), nullptr);
    }
}

TEST(ColumnChart, DrawsColumnsToTheirAbsoluteValueWithTheSignedTooltip) {
    auto* renderer = new CategoryChartRenderer(chartConfig(VisualizationChartType::column), ledgerRows());
    ChartHost host(renderer, 1000, 460);
    auto* plot = qobject_cast<XyChartView*>(renderer->chart());
    ASSERT_NE(plot, nullptr);
    // The axis leaves a tenth of headroom over the largest amount: 1.1 * 1234.5 is 1357.95, so the
    // tallest column fills about 0.91 of the axis range.
    EXPECT_DOUBLE_EQ(plot->data().maxY, 1.1 * 1234.5);
    // The other heights are compared with this column rather than with the plot, which keeps the
    // headroom out of the sums.
    const double full = plot->rodRect(4, 0).height();
    EXPECT_NEAR(plot->rodRect(1, 0).height(), full * 600 / 1234.5, 0.5);  // -600 stands up as 600
    EXPECT_LT(plot->rodRect(3, 0).height(), 0.5);                        // 0 is a sliver
    // Five categories share the plot evenly and a column takes 0.7 of its share: in a plot 900
    // wide, 126 out of 180.
    EXPECT_NEAR(plot->rodRect(0, 0).width(), 0.7 * plot->plotRect().width() / 5, 1.5);
    expectApart(plot->leftLabels(), false);
    const auto bottom = plot->bottomLabels();
    // With all five labels placed, a label's index equals its row's index, which the look at label
    // 2 below depends on.
    ASSERT_EQ(bottom.size(), 5u);
    expectApart(bottom, true);
    EXPECT_TRUE(bottom[2].text.endsWith(QChar(0x2026)));
    EXPECT_LE(bottom[2].box.width(), 120.0);

    QTest::mouseMove(plot, plot->rodRect(1, 0).center().toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(renderer->headline(), QStringLiteral("South: -600.0"), 2000);
    ASSERT_TRUE(plot->data().barTooltip);
    // The arguments are the group and the rod within it. The text keeps the sign although the
    // column stands upwards.
    EXPECT_EQ(plot->data().barTooltip(1, 0)->text, QStringLiteral("South\n-600.0"));
    EXPECT_EQ(plot->data().barGroups[1].tooltipRods, std::vector<int>{0});
    host.save(QStringLiteral("column_hover_tooltip"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(plot, &leave);
    EXPECT_TRUE(renderer->headline().isEmpty());
}

// "Show values" writes each value over its column (a negative one stands up as well, labelled signed).
TEST(ColumnChart, ShowValuesLabelsEachColumn) {
    // The run without values is the control: it shows that the dark pixels counted below come from
    // the value label and not from the column or the grid.
    for (const bool shown : {false, true}) {
        auto config = chartConfig(VisualizationChartType::column);
        config.showValue = shown;
        auto* renderer = new CategoryChartRenderer(config, ledgerRows());
        ChartHost host(renderer, 1000, 460);
        if (shown) host.save(QStringLiteral("column_show_values"));
        auto* plot = qobject_cast<XyChartView*>(renderer->chart());
        ASSERT_NE(plot, nullptr);
        const auto& groups = plot->data().barGroups;
        ASSERT_EQ(groups.size(), 5u);
        EXPECT_EQ(groups[1].rods[0].label, shown ? QStringLiteral("-600.0") : QString());
        EXPECT_EQ(groups[4].rods[0].label, shown ? QStringLiteral("1,234.5") : QString());
        // Ink just above the tallest column only when the values are shown.
        const QImage image = plot->grab().toImage();
        // The rod is in widget coordinates while the grabbed image is in device pixels, hence the
        // scaling by the pixel ratio. The band searched runs from 16 to 2 above the column's top;
        // the gap of 2 keeps the column's own edge out of the count.
        const QRectF rod = plot->rodRect(4, 0);
        int dark = 0;
        for (int x = static_cast<int>(rod.left()); x < static_cast<int>(rod.right()); ++x)
            for (int y = std::max(0, static_cast<int>(rod.top()) - 16); y < static_cast<int>(rod.top()) - 2; ++y)
                if (qGray(image.pixel(static_cast<int>(x * image.devicePixelRatio()),
                                      static_cast<int>(y * image.devicePixelRatio()))) < 128)
                    ++dark;
        EXPECT_EQ(dark > 0, shown) << dark;
    }
}

TEST(ColumnChart, ThinsManyCategoryLabelsSoNoneOverlap) {
    std::vector<ChartResultRow> rows;
    // The names run from 2025-100 to 2025-159, all equally long, and the amounts repeat from 20 to
    // 920 in steps of 150.
    for (int i = 0; i < 60; ++i) rows.push_back(row("2025-" + std::to_string(100 + i), (i % 7) * 150.0 + 20));
    auto* renderer = new CategoryChartRenderer(chartConfig(VisualizationChartType::column, "Period"), rows);
    ChartHost host(renderer, 900, 420);
    host.save(QStringLiteral("column_60_categories_thinned"));
    auto* plot = qobject_cast<XyChartView*>(renderer->chart());
    ASSERT_NE(plot, nullptr);
    const auto bottom = plot->bottomLabels();
    // Guards front() and back(), which are undefined on an empty list, and makes sure that the two
    // ends are different labels.
    ASSERT_GE(bottom.size(), 2u);
    EXPECT_LT(bottom.size(), rows.size());
    EXPECT_EQ(bottom.front().text, QStringLiteral("2025-100"));
    EXPECT_EQ(bottom.back().text, QStringLiteral("2025-159"));
    expectApart(bottom, true);
}

// A short preview still labels its value axis at two round steps at least, apart, never one.
TEST(ColumnChart, AShortValueAxisKeepsTwoLabels) {
    const std::vector<ChartResultRow> rows{row("North", 2000), row("South", 900), row("East", 1500)};
    for (const int height : {180, 220, 300, 460}) {
        auto* renderer = new CategoryChartRenderer(chartConfig(VisualizationChartType::column), rows);
        ChartHost host(renderer, 640, height);
        if (height == 180) host.save(QStringLiteral("column_short_value_axis"));
        auto* plot = qobject_cast<XyChartView*>(renderer->chart());
        ASSERT_NE(plot, nullptr);
        const auto left = plot->leftLabels();
        // An expectation rather than an assertion, so one failing height is reported and the
        // others are still tried.
        EXPECT_GE(left.size(), 2u) << height;
        expectApart(left, false);
    }
}

TEST(ColumnChart, OneRowFillsSevenTenthsOfThePlot) {
    auto config = chartConfig(VisualizationChartType::column);
    config.showLegend = false;
    auto* renderer = new CategoryChartRenderer(config, {row("Only", 42)});
    ChartHost host(renderer, 500, 320);
    host.save(QStringLiteral("column_one_row"));
    auto* plot = qobject_cast<XyChartView*>(renderer->chart());
    ASSERT_NE(plot, nullptr);
    // With a single category its share is the whole plot, so the same 0.7 rule gives a very wide
    // column.
    EXPECT_NEAR(plot->rodRect(0, 0).width(), 0.7 * plot->plotRect().width(), 1.5);
    ASSERT_EQ(plot->bottomLabels().size(), 1u);
    EXPECT_EQ(plot->bottomLabels()[0].text, QStringLiteral("Only"));
}

}  // namespace
}  // namespace fernhollow
