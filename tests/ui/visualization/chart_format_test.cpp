// The chart value formats and the category axis layout: number texts, the reserved value-axis
// width and the thinning of category labels.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "ui/visualization/category_axes.h"
#include "ui/visualization/drawing/chart_geometry.h"
#include "ui/visualization/chart_palette.h"
#include "ui/visualization/chart_value_format.h"

namespace fernhollow {
namespace {

using ui::CategoryAxes;
using ui::ChartValueFormat;
using Pattern = ChartValueFormat::Pattern;

TEST(ChartValueFormat, WritesEachPatternWithFixedSeparators) {
    struct Case {
        Pattern pattern;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {Pattern::grouped2, 1234.5, "1,234.5"},     {Pattern::grouped2, 1000000, "1,000,000"},
        {Pattern::grouped2, 7, "7"},                {Pattern::grouped2, -30, "-30"},
        {Pattern::grouped2, 0.125, "0.13"},         {Pattern::grouped2, -0.001, "0"},
        {Pattern::grouped2, 1100000, "1,100,000"},  {Pattern::grouped2, 12.3456, "12.35"},
        {Pattern::integer, 1234.5, "1,235"},        {Pattern::integer, -999.4, "-999"},
        {Pattern::percent1, 33.3333, "33.3"},       {Pattern::percent1, 50, "50"},
        {Pattern::percent1, 1234.56, "1234.6"},     {Pattern::compact, 999, "999"},
        {Pattern::compact, 1234, "1.23K"},          {Pattern::compact, 3400000, "3.4M"},
        {Pattern::compact, 999999, "1M"},           {Pattern::compact, -45600, "-45.6K"},
        {Pattern::compact, 7e9, "7B"},              {Pattern::compact, 0.5, "0.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChartValueFormat(c.pattern).format(c.value).toStdString(), c.text) << c.value;
    }
}

// The values of one chart are written alike: as many fraction digits as the one that needs most.
TEST(ChartValueFormat, OneChartsValuesShareTheirFractionDigits) {
    struct Case {
        std::vector<double> values;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{361754.5, 341754.13, 7}, {"361,754.50", "341,754.13", "7.00"}},
        {{1.5, 2, -0.25}, {"1.50", "2.00", "-0.25"}},
        {{1.5, 2}, {"1.5", "2.0"}},
        {{1200, 7}, {"1,200", "7"}},
        {{0.004, 3}, {"0", "3"}},
    };
    for (const Case& c : cases) {
        const ChartValueFormat format = ChartValueFormat::forValues(c.values);
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(format.format(c.values[i]).toStdString(), c.texts[i]);
    }
}

TEST(ChartPalette, RepeatsEveryTenElements) {
    EXPECT_EQ(ui::ChartPalette::color(0).rgba(), 0xFF1976D2u);
    EXPECT_EQ(ui::ChartPalette::color(10), ui::ChartPalette::color(0));
    EXPECT_EQ(ui::ChartPalette::color(9).rgba(), 0xFF6D4C41u);
    EXPECT_EQ(ui::ChartPalette::comparison().rgba(), 0xFFE53935u);
}

TEST(CategoryAxes, ReservesTheWidestSampleValuePlusSixteenWithinBounds) {
    const QFont font = CategoryAxes::labelFont();
    const double wide = CategoryAxes::measureLabelWidth(QStringLiteral("1,100,000"), font);
    EXPECT_DOUBLE_EQ(CategoryAxes::leftValueAxisReservedSize(ChartValueFormat(), font, 1100000, 0),
                     std::clamp(wide + 16, 48.0, 160.0));
    EXPECT_DOUBLE_EQ(CategoryAxes::leftValueAxisReservedSize(ChartValueFormat(), font, 1.1, 0), 48.0);
    EXPECT_DOUBLE_EQ(CategoryAxes::leftValueAxisReservedSize(ChartValueFormat(), font, 1e30, -1e30), 160.0);
}

TEST(CategoryAxes, ThinsLabelsEvenlyAndAlwaysKeepsTheEnds) {
    const QFont font = CategoryAxes::labelFont();
    const auto labels = [](int n, const QString& text) { return std::vector<QString>(static_cast<size_t>(n), text); };
    // Labels that go over two lines `w` wide.
    const QString text = QStringLiteral("Category label");
    const double w = std::max(32.0, ui::chart::twoLineWidth(text, font));
    ASSERT_LT(w, CategoryAxes::measureLabelWidth(text, font));
    const double gap = CategoryAxes::kLabelGap;
    struct Case {
        int n;
        bool columns;
        double spacing;  // between neighbouring categories
        std::set<int> shown;  // empty: only checked apart, with both ends
    };
    const Case cases[] = {
        // Room for every label.
        {5, true, w + gap + 1, {0, 1, 2, 3, 4}},
        // Every second one; the last stands, the one before gives way.
        {12, true, (w + gap) / 2 + 1, {0, 2, 4, 6, 8, 11}},
        // A line's last label keeps one and a half boxes from the one before.
        {13, false, (w + gap) / 2 + 1, {0, 2, 4, 6, 8, 12}},
        {100, true, 4, {}},
        {100, false, 7, {}},
    };
    for (const Case& c : cases) {
        const double width = c.spacing * (c.columns ? c.n : c.n - 1);
        const auto layout = CategoryAxes::categoryAxisLabels(labels(c.n, text), font, width, c.columns);
        if (!c.shown.empty()) {
            EXPECT_EQ(layout.shown, c.shown) << c.n;
        }
        EXPECT_TRUE(layout.shown.contains(0) && layout.shown.contains(c.n - 1)) << c.n;
        EXPECT_NEAR(layout.boxWidth, w, 0.01) << c.n;
        // Neighbours stand apart by their box and the gap, the last by one and a half boxes on a line.
        int previous = -1;
        for (int k : layout.shown) {
            const double reach = k == c.n - 1 && !c.columns ? 1.5 * w + gap : w + gap;
            if (previous >= 0) {
                EXPECT_GE((k - previous) * c.spacing, reach - 0.01) << c.n << " " << k;
            }
            previous = k;
        }
    }
    EXPECT_EQ(CategoryAxes::categoryAxisLabels(labels(5, text), font, 0, true).shown, (std::set<int>{0, 4}));
    EXPECT_EQ(CategoryAxes::categoryAxisLabels(labels(1, text), font, 0, true).shown, (std::set<int>{0}));
    EXPECT_TRUE(CategoryAxes::categoryAxisLabels({}, font, 500, true).shown.empty());
    // A label wider than its largest box counts as that box: it is drawn cut.
    std::vector<QString> mixed = labels(6, QStringLiteral("East"));
    mixed[2] = QString(300, QChar('W'));
    EXPECT_EQ(CategoryAxes::categoryAxisLabels(mixed, font, 6 * (CategoryAxes::kLabelBoxMax + gap), true).shown.size(), 6u);
    // However narrow, the first and the last, cut to fit.
    const auto narrow = CategoryAxes::categoryAxisLabels(labels(9, text), font, 50, true);
    EXPECT_EQ(narrow.shown, (std::set<int>{0, 8}));
    EXPECT_LE(narrow.boxWidth, 8 * 50.0 / 9 - gap + 0.01);
    // A label too wide for its box goes over two lines, each cut only when still too long.
    EXPECT_EQ(ui::chart::inTwoLines(QStringLiteral("Human Resources"), font, 1000), QStringLiteral("Human Resources"));
    const QString two = ui::chart::inTwoLines(QStringLiteral("Research and Development"), font,
                                              ui::chart::twoLineWidth(QStringLiteral("Research and Development"), font));
    EXPECT_EQ(two, QStringLiteral("Research and\nDevelopment"));
}

}  // namespace
}  // namespace fernhollow
