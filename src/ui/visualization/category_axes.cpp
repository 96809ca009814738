/*
 * Works out the axes and frame for charts with categories along the bottom, without keeping any
 * state. A caller first has categoryAxisLabels choose the labels that fit the plot's width, then
 * hands the result with the same label list to categoryAxis, whose label function looks each index
 * up in it.
 */
#include "ui/visualization/category_axes.h"

#include <algorithm>
#include <cmath>

#include "ui/shell/theme.h"
#include "ui/visualization/chart_text.h"
#include "ui/visualization/drawing/chart_geometry.h"

namespace fernhollow::ui {

QFont CategoryAxes::labelFont() { return ChartText::font(ChartTextStyle::labelSmall); }

double CategoryAxes::measureLabelWidth(const QString& text, const QFont& font) {
    return ChartText::measureWidth(text, font);
}

double CategoryAxes::leftValueAxisReservedSize(const ChartValueFormat& format, const QFont& font, double maximum,
                                               double minimum) {
    // Values between the ends are sampled too, because their text can be longer than that of
    // either end.
    std::vector<double> candidates{minimum, maximum, (minimum + maximum) / 2, minimum + 0.25 * (maximum - minimum),
                                   minimum + 0.75 * (maximum - minimum)};
    if (minimum <= 0 && maximum >= 0) candidates.push_back(0);
    double widest = 0;
    for (double value : candidates) widest = std::max(widest, measureLabelWidth(format.format(value), font));
    return std::clamp(widest + 16, 48.0, 160.0);
}

CategoryAxes::CategoryLabels CategoryAxes::categoryAxisLabels(const std::vector<QString>& labels, const QFont& font,
                                                              double width, bool columns) {
    const int n = static_cast<int>(labels.size());
    CategoryLabels layout;
    if (n == 0) return layout;
    // Returns early because a line's spacing divides by n - 1, which is 0 here.
    if (n == 1) {
        layout.shown = {0};
        return layout;
    }
    // A label is drawn at most 120 wide (cut with an ellipsis beyond), so one long name does not
    // thin out every other label.
    const auto drawnWidth = [&](const QString& text) { return std::min(chart::twoLineWidth(text, font), kLabelBoxMax); };
    double widest = 32;
    // Measures about 24 labels however many there are: with 240, every tenth. The last is measured
    // apart since it is always shown.
    const int sample = std::max(1, n / 24);
    for (int i = 0; i < n; i += sample) widest = std::max(widest, drawnWidth(labels[static_cast<size_t>(i)]));
    widest = std::max(widest, drawnWidth(labels.back()));
    if (width <= 0) {
        layout.shown = {0, n - 1};
        layout.boxWidth = widest;
        return layout;
    }
    // Twelve columns over 600 stand 50 apart. With boxes 70 wide the step is 80 / 50 rounded up,
    // 2. Labels 0, 2, 4, 6 and 8 stay, 10 is too close to the last and is dropped, and 11 is
    // added.
    const double spacing = width / (columns ? n : n - 1);
    layout.boxWidth = widest;
    // The 1e-9 keeps a quotient that is whole but for rounding from going up to the next step.
    const int step = std::max(1, static_cast<int>(std::ceil((layout.boxWidth + kLabelGap) / spacing - 1e-9)));
    // A line's last label sits on the plot's right edge and may be pushed inwards by half its box.
    const double lastReach = columns ? layout.boxWidth + kLabelGap : 1.5 * layout.boxWidth + kLabelGap;
    const int lastStep = std::max(step, static_cast<int>(std::ceil(lastReach / spacing - 1e-9)));
    for (int i = 0; i < n - 1; i += step) {
        if (n - 1 - i >= lastStep || i == 0) layout.shown.insert(i);
    }
    // Two columns over 100 with boxes of 70 keep both labels, and the line below narrows the boxes
    // to 50 - 10 = 40.
    layout.shown.insert(n - 1);
    // Two labels only, too close for both: the first and the last still both stand, each cut to half.
    if (n - 1 < lastStep) layout.boxWidth = std::max(0.0, std::min(layout.boxWidth, (n - 1) * spacing - kLabelGap));
    return layout;
}

chart::AxisSide CategoryAxes::valueAxis(double reservedSize) {
    chart::AxisSide side;
    side.showLabels = true;
    side.reservedSize = reservedSize;
    side.labelMinMax = false;
    side.labelSpace = 8;
    const QFont font = labelFont();
    const QColor color = Theme::instance().color(ColorRole::onSurface);
    // Font and colour are captured when the axis is built, so a theme change reaches the labels
    // only through a new axis.
    side.label = [font, color](double value) -> std::optional<chart::AxisLabel> {
        return chart::AxisLabel{ChartValueFormat::value(value), font, color, Qt::AlignRight, 0};
    };
    return side;
}

chart::AxisSide CategoryAxes::categoryAxis(std::vector<QString> labels, CategoryLabels layout) {
    chart::AxisSide side;
    side.showLabels = true;
    side.reservedSize = kCategoryAxisReserved;
    side.interval = 1;
    side.labelSpace = 8;
    const QFont font = labelFont();
    const QColor color = Theme::instance().color(ColorRole::onSurface);
    side.label = [labels = std::move(labels), layout = std::move(layout), font,
                  color](double value) -> std::optional<chart::AxisLabel> {
        const double whole = std::trunc(value);
        // Positions between categories, such as 0.5, get no label. The range is tested on the
        // double, before the cast to int.
        if (whole < 0 || whole >= static_cast<double>(labels.size()) || value != whole) return std::nullopt;
        const int k = static_cast<int>(whole);
        if (!layout.shown.contains(k)) return std::nullopt;
        const QString& text = labels[static_cast<size_t>(k)];
        // A text 25 wide gets a box of 40 and one of 150 gets 120. The layout's width is applied
        // last, so in a tight plot the box may be less than 40.
        const double box =
            std::min(std::clamp(measureLabelWidth(text, font), kLabelBoxMin, kLabelBoxMax), layout.boxWidth);
        return chart::AxisLabel{text, font, color, Qt::AlignHCenter, box, true};
    };
    return side;
}

// Sets only the border, grid, tooltip background and clipping; the rest of data stays as the
// caller filled it.
void CategoryAxes::applyFrame(chart::XyChartData& data, bool verticalGrid) {
    const Theme& theme = Theme::instance();
    QColor border = theme.color(ColorRole::outline);
    border.setAlphaF(0.35f);
    data.border = {true, border, 1};
    QColor grid = theme.color(ColorRole::outlineVariant);
    grid.setAlphaF(0.6f);
    data.grid = {true, verticalGrid, grid, 1, {}};
    QColor tip = theme.color(ColorRole::inverseSurface);
    tip.setAlphaF(0.92f);
    data.tooltip.background = tip;
    // Every spot lies inside the range; not clipping keeps the dots at the plot's edges whole.
    data.clipToPlot = false;
}

}  // namespace fernhollow::ui
