#include <gtest/gtest.h>

#include <QImage>

#include "ui/viewer/benford_charts.h"

namespace fernhollow {
namespace {

using ui::BenfordChart;

const QColor kBlue(0x1E, 0x88, 0xE5);
const QColor kRed(0xE5, 0x39, 0x35);

std::vector<BenfordResultRow> oneDigitRows(const std::vector<double>& differences, double actual = 10) {
    std::vector<BenfordResultRow> rows;
    for (size_t i = 0; i < differences.size(); ++i) {
        BenfordResultRow row;
        row.digit = static_cast<int>(i) + 1;
        row.actualPercent = actual;
        row.differencePercent = differences[i];
        rows.push_back(row);
    }
    return rows;
}

QImage rendered(BenfordChart& chart, int width) {
    chart.resize(width, chart.height());
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // on white, as in the dialog
    return image;
}

bool near(QRgb pixel, const QColor& color) {
    return std::abs(qRed(pixel) - color.red()) < 12 && std::abs(qGreen(pixel) - color.green()) < 12 &&
           std::abs(qBlue(pixel) - color.blue()) < 12;
}

// The deviation chart, 600 x 200: halves of 82 either side of one zero line ("0%") at 90, bottom 172;
// slot i is centred on 44 + (i + 0.5) x 544 / 9. Above-expected magnitudes rise from the zero line
// towards the "+12%" line at the top, below-expected ones hang from it towards "-12%".
TEST(BenfordChartsTest, DeviationBarsGrowAwayFromTheirBaselineInTheirOwnHalfAndAreCutAtTheAxisMaximum) {
    BenfordChart chart(BenfordChart::Kind::deviation, oneDigitRows({-6, 6, -20, 20, 0, 0, 0, 0, 0}), 1);
    ASSERT_EQ(chart.height(), 200);
    const QImage image = rendered(chart, 600);
    image.save(QStringLiteral(FERNHOLLOW_BINARY_DIR "/screens/viewer/benford_deviation_chart.png"));
    const auto at = [&](int slot, int y) {
        return image.pixel(static_cast<int>(44 + (slot + 0.5) * 544.0 / 9), y);
    };
    struct Probe {
        int slot, y;
        QColor color;
        bool expected;
    };
    const std::vector<Probe> probes = {
        {0, 92, kBlue, true}, {0, 130, kBlue, true}, {0, 136, kBlue, false}, {0, 84, kBlue, false},
        {1, 88, kRed, true},  {1, 50, kRed, true},   {1, 44, kRed, false},   {1, 96, kRed, false},
        {2, 170, kBlue, true}, {3, 10, kRed, true},  {4, 84, kRed, false},   {4, 96, kBlue, false},
    };
    for (const Probe& probe : probes) {
        EXPECT_EQ(near(at(probe.slot, probe.y), probe.color), probe.expected)
            << "slot " << probe.slot << " y " << probe.y;
    }
}

// The actual chart, 520 high: the baseline at 492 and the top at 8; 45% on a 40% axis fills it.
TEST(BenfordChartsTest, AnActualPercentAboveTheAxisMaximumDrawsAFullHeightBar) {
    BenfordChart chart(BenfordChart::Kind::actualVersusExpected, oneDigitRows({0, 0, 0}, 45), 1);
    const QImage image = rendered(chart, 400);
    const int x = static_cast<int>(44 + 0.5 * 344.0 / 3);
    EXPECT_TRUE(near(image.pixel(x, 10), kBlue));
    EXPECT_TRUE(near(image.pixel(x, 485), kBlue));
    EXPECT_FALSE(near(image.pixel(x, 5), kBlue));
}

}  // namespace
}  // namespace fernhollow
