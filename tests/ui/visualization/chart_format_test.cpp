// The chart value formats and the category axis layout: number texts, the reserved value-axis
// width and the thinning of category labels.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "ui/visualization/category_axes.h"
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
    // Labels that measure exactly `w`: slots = floor(W / (w + 10)).
    const QString text = QStringLiteral("Category label");
    const double w = std::max(32.0, CategoryAxes::measureLabelWidth(text, font));
    ASSERT_LT(w, CategoryAxes::kLabelBoxMax);
    struct Case {
        int n;
        int slotCount;
        std::set<int> shown;
    };
    const Case cases[] = {
        {100, 11, {0, 10, 20, 30, 40, 50, 59, 69, 79, 89, 99}},
        {12, 6, {0, 2, 4, 7, 9, 11}},
        {30, 3, {0, 15, 29}},
    };
    for (const Case& c : cases) {
        const double width = c.slotCount * (w + 10) + 1;
        EXPECT_EQ(CategoryAxes::categoryAxisLabelIndices(labels(c.n, text), font, width), c.shown) << c.n;
    }
    std::set<int> all;
    for (int i = 0; i < 5; ++i) all.insert(i);
    EXPECT_EQ(CategoryAxes::categoryAxisLabelIndices(labels(5, text), font, 10000), all);
    EXPECT_EQ(CategoryAxes::categoryAxisLabelIndices(labels(5, text), font, 0), (std::set<int>{0, 4}));
    EXPECT_EQ(CategoryAxes::categoryAxisLabelIndices(labels(1, text), font, 0), (std::set<int>{0}));
    EXPECT_TRUE(CategoryAxes::categoryAxisLabelIndices({}, font, 500).empty());
    // A label wider than its largest box counts as that box: it is drawn cut.
    std::vector<QString> mixed = labels(6, QStringLiteral("East"));
    mixed[2] = QString(300, QChar('W'));
    EXPECT_EQ(CategoryAxes::categoryAxisLabelIndices(mixed, font, 6 * (CategoryAxes::kLabelBoxMax + 10)).size(), 6u);
    // Two slots at the least, however narrow.
    EXPECT_EQ(CategoryAxes::categoryAxisLabelIndices(labels(9, text), font, 5), (std::set<int>{0, 8}));
}

}  // namespace
}  // namespace fernhollow
