#include "ui/visualization/category_axes.h"

#include <algorithm>
#include <cmath>

#include "ui/shell/theme.h"
#include "ui/visualization/chart_text.h"

namespace fernhollow::ui {

QFont CategoryAxes::labelFont() { return ChartText::font(ChartTextStyle::labelSmall); }

double CategoryAxes::measureLabelWidth(const QString& text, const QFont& font) {
    return ChartText::measureWidth(text, font);
}

double CategoryAxes::leftValueAxisReservedSize(const ChartValueFormat& format, const QFont& font, double maximum,
                                               double minimum) {
    std::vector<double> candidates{minimum, maximum, (minimum + maximum) / 2, minimum + 0.25 * (maximum - minimum),
                                   minimum + 0.75 * (maximum - minimum)};
    if (minimum <= 0 && maximum >= 0) candidates.push_back(0);
    double widest = 0;
    for (double value : candidates) widest = std::max(widest, measureLabelWidth(format.format(value), font));
    return std::clamp(widest + 16, 48.0, 160.0);
}

std::set<int> CategoryAxes::categoryAxisLabelIndices(const std::vector<QString>& labels, const QFont& font,
                                                     double width) {
    const int n = static_cast<int>(labels.size());
    if (n == 0) return {};
    if (n == 1) return {0};
    if (width <= 0) return {0, n - 1};
    // A label is drawn at most 120 wide (cut with an ellipsis beyond), so one long name does not
    // thin out every other label.
    const auto drawnWidth = [&](const QString& text) { return std::min(measureLabelWidth(text, font), kLabelBoxMax); };
    double widest = 32;
    const int step = std::max(1, n / 24);
    for (int i = 0; i < n; i += step) widest = std::max(widest, drawnWidth(labels[static_cast<size_t>(i)]));
    widest = std::max(widest, drawnWidth(labels.back()));
    const int slotCount = std::max(2, static_cast<int>(std::floor(width / (widest + 10))));
    std::set<int> shown;
    if (slotCount >= n) {
        for (int i = 0; i < n; ++i) shown.insert(i);
        return shown;
    }
    for (int i = 0; i < slotCount; ++i) {
        // std::round goes half away from zero.
        shown.insert(static_cast<int>(std::round(static_cast<double>(i) * (n - 1) / (slotCount - 1))));
    }
    return shown;
}

chart::AxisSide CategoryAxes::valueAxis(double reservedSize) {
    chart::AxisSide side;
    side.showLabels = true;
    side.reservedSize = reservedSize;
    side.labelMinMax = false;
    side.labelSpace = 8;
    const QFont font = labelFont();
    const QColor color = Theme::instance().color(ColorRole::onSurface);
    side.label = [font, color](double value) -> std::optional<chart::AxisLabel> {
        return chart::AxisLabel{ChartValueFormat::value(value), font, color, Qt::AlignRight, 0};
    };
    return side;
}

chart::AxisSide CategoryAxes::categoryAxis(std::vector<QString> labels, std::set<int> shown) {
    chart::AxisSide side;
    side.showLabels = true;
    side.reservedSize = kCategoryAxisReserved;
    side.interval = 1;
    side.labelSpace = 8;
    const QFont font = labelFont();
    const QColor color = Theme::instance().color(ColorRole::onSurface);
    side.label = [labels = std::move(labels), shown = std::move(shown), font,
                  color](double value) -> std::optional<chart::AxisLabel> {
        const double whole = std::trunc(value);
        if (whole < 0 || whole >= static_cast<double>(labels.size()) || value != whole) return std::nullopt;
        const int k = static_cast<int>(whole);
        if (!shown.contains(k)) return std::nullopt;
        const QString& text = labels[static_cast<size_t>(k)];
        const double box = std::clamp(measureLabelWidth(text, font), kLabelBoxMin, kLabelBoxMax);
        return chart::AxisLabel{text, font, color, Qt::AlignHCenter, box};
    };
    return side;
}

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
