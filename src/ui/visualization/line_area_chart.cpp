/*
 * Turns a category model and the current touch state into chart data plus a layout hook, for both
 * line and area charts. It first builds the lines with a parallel list of their descriptions, then
 * the value range and axes, and last the callbacks for tooltips and touches. The callbacks hold
 * copies of what they need, since they run after the build has returned. A touch is turned into a
 * new state and handed to the caller's sink; the enlarged dot comes from the state passed in at
 * the build.
 */
#include "ui/visualization/line_area_chart.h"

#include <algorithm>
#include <cmath>

#include "ui/shell/theme.h"
#include "ui/visualization/category_axes.h"
#include "ui/visualization/chart_palette.h"
#include "ui/visualization/chart_text.h"

namespace fernhollow::ui {
namespace {

constexpr double kMainWidth = 3;
constexpr double kComparisonWidth = 2.5;
constexpr double kDotRadius = 3.5;
constexpr double kTouchedDotRadius = 5;

// One drawn line: its series, whether it compares, its colour and what headlines call it.
struct LineMeta {
    std::string seriesName;
    bool isSecondary = false;
    QColor color;
    QString valueLabel;
};

chart::LineShape shapeFor(VisualizationLineStyle style) {
    switch (style) {
        case VisualizationLineStyle::smooth: return chart::LineShape::curved;
        case VisualizationLineStyle::stepped: return chart::LineShape::stepped;
        case VisualizationLineStyle::straight: return chart::LineShape::straight;
    }
    // Reached only by a value outside the enumerators; it draws straight lines.
    return chart::LineShape::straight;
}

}  // namespace

CategoryChartParts buildLineOrArea(const CategoryChartModel& model, const CategoryChartState& state, bool fill,
                                   CategoryStateSink setState) {
    const VisualizationConfig& config = model.config();
    const std::vector<std::string>& categories = model.orderedCategories();
    const bool hasSeries = model.hasSeries();
    const std::optional<std::string> comparison = model.comparisonField();
    const std::vector<std::string> drawn = hasSeries ? model.orderedSeries() : std::vector<std::string>{""};
    const chart::LineShape shape = shapeFor(config.lineStyle);
    const QColor ring = Theme::instance().color(ColorRole::onSurface);

    chart::XyChartData data;
    std::vector<LineMeta> metas;
    // Adds a line and its description together, so that a line index reported by the view also
    // indexes metas. The early return for a line without spots comes before both pushes and keeps
    // the two lists in step. A secondary line reads *comparison, so it may be added only when the
    // comparison field is set.
    const auto addLine = [&](const std::string& seriesName, bool isSecondary, const QColor& color,
                             std::vector<chart::Spot> spots, bool fillBelow, std::vector<double> dashes) {
        if (spots.empty()) return;
        LineMeta meta{seriesName, isSecondary, color, {}};
        if (isSecondary) {
            // Series "North" compared with field "target" is called "North", a middle dot,
            // "target"; without series it is just "target".
            meta.valueLabel = QString::fromStdString(hasSeries && !seriesName.empty() ? seriesName + " \u00B7 " + *comparison
                                                                                      : *comparison);
        } else {
            meta.valueLabel = QString::fromStdString(hasSeries && !seriesName.empty() ? seriesName : config.valueField);
        }
        chart::LineSeries line;
        line.spots = std::move(spots);
        line.color = color;
        line.width = isSecondary ? kComparisonWidth : kMainWidth;
        line.dashes = std::move(dashes);
        line.shape = shape;
        if (fillBelow) {
            QColor below = color;
            below.setAlphaF(0.28f);
            line.fillBelow = below;
        }
        if (!isSecondary) {
            // The spots have been moved into the line, so the dot callback takes its own copy to
            // look up x by spot index.
            const std::vector<chart::Spot> at = line.spots;
            line.dot = [at, color, ring, state, seriesName](size_t index) -> std::optional<chart::DotStyle> {
                // Compares the category number held in x, not the spot index, because the two
                // differ once a category is skipped. A touch on a comparison line enlarges no main
                // dot, and a touch without a series enlarges the dot of each main line at that
                // category.
                const bool touched = state.touchedIndex == static_cast<int>(std::lround(at[index].x)) &&
                                     !state.touchedSecondary &&
                                     (!state.touchedSeries || *state.touchedSeries == seriesName);
                if (touched) return chart::DotStyle{kTouchedDotRadius, color, 2, ring};
                return chart::DotStyle{kDotRadius, color, 0, QColor()};
            };
        }
        metas.push_back(std::move(meta));
        data.lines.push_back(std::move(line));
    };

    for (size_t i = 0; i < drawn.size(); ++i) {
        const QColor color = ChartPalette::color(i);
        std::vector<chart::Spot> main;
        std::vector<chart::Spot> compare;
        for (size_t j = 0; j < categories.size(); ++j) {
            const CategoryChartModel::Values* values = model.valuesAt(categories[j], drawn[i]);
            // A category without values for this series adds no spot, but later spots keep their
            // category number as x. Values in categories 0 and 2 alone give two spots at x = 0 and
            // x = 2.
            if (!values) continue;
            main.push_back({static_cast<double>(j), values->primary});
            if (comparison && values->secondary) compare.push_back({static_cast<double>(j), *values->secondary});
        }
        addLine(drawn[i], false, color, std::move(main), fill, {});
        if (comparison) addLine(drawn[i], true, ChartPalette::comparison(), std::move(compare), false, {6, 4});
    }

    // Starting from 0 and 1 keeps zero inside the range and the range above zero height, even with
    // no rows or with all values equal to 0.
    double minimum = 0;
    double maximum = 1;
    for (const ChartResultRow& row : model.rows()) {
        minimum = std::min(minimum, row.value);
        maximum = std::max(maximum, row.value);
        if (row.secondaryValue) {
            minimum = std::min(minimum, *row.secondaryValue);
            maximum = std::max(maximum, *row.secondaryValue);
        }
    }
    // Leaves headroom above the highest value, and some below the lowest when it is negative:
    // values from -20 to 50 give a range of about -21 to 55. A minimum of 0 stays, so the plot
    // then starts at the zero line.
    maximum *= 1.1;
    if (minimum < 0) minimum *= 1.05;
    data.minX = 0;
    data.maxX = categories.size() <= 1 ? 0 : static_cast<double>(categories.size() - 1);
    data.minY = minimum;
    data.maxY = maximum;
    // Measured from the widened range, so it has to come after the scaling above.
    const double reserved = CategoryAxes::leftValueAxisReservedSize(ChartValueFormat(), CategoryAxes::labelFont(),
                                                                     maximum, minimum);
    std::vector<QString> labels;
    for (const std::string& category : categories) labels.push_back(QString::fromStdString(category));
    data.left = CategoryAxes::valueAxis(reserved);
    // Starts without chosen labels; how they fit depends on the plot's width, which only the
    // layout hook knows.
    data.bottom = CategoryAxes::categoryAxis(labels, {});
    CategoryAxes::applyFrame(data, true);

    const QFont tipFont = ChartText::font(ChartTextStyle::bodySmall, 600);
    const QColor fallbackTip = Theme::instance().color(ColorRole::onInverseSurface);
    data.lineTooltip = [metas, categories, hasSeries, tipFont, fallbackTip,
                        format = model.valueFormat()](const chart::TouchedSpot& touched) -> std::optional<chart::TooltipItem> {
        const double k = std::trunc(touched.spot.x);
        // Guards the lookup in categories below against an x outside the category numbers.
        if (k < 0 || k >= static_cast<double>(categories.size())) return std::nullopt;
        const LineMeta* meta = touched.lineIndex >= 0 && touched.lineIndex < static_cast<int>(metas.size())
                                   ? &metas[static_cast<size_t>(touched.lineIndex)]
                                   : nullptr;
        QString prefix;
        // A comparison line is named even without series, to tell it from the main line; a main
        // line is named only when there are several series to tell apart.
        if (meta && meta->isSecondary) prefix = meta->valueLabel;
        else if (meta && hasSeries) prefix = QString::fromStdString(meta->seriesName);
        QString text = QString::fromStdString(categories[static_cast<size_t>(k)]) + QStringLiteral("\n") +
                       format.format(touched.spot.y);
        if (!prefix.isEmpty()) text = prefix + QStringLiteral("\n") + text;
        return chart::TooltipItem{text, tipFont, meta ? meta->color : fallbackTip};
    };
    data.onTouch = [metas, categories, hasSeries, state, setState, format = model.valueFormat()](const chart::TouchReport& touch) {
        CategoryChartState next;
        // When the interaction has ended or touches no spot, next keeps its defaults, which clears
        // the earlier touch.
        if (touch.interactionOngoing && !touch.spots.empty()) {
            // Only the first touched spot decides the state, even when several lines have a spot
            // there.
            const chart::TouchedSpot& first = touch.spots.front();
            next.touchedIndex = static_cast<int>(first.spot.x);
            const LineMeta* meta = first.lineIndex >= 0 && first.lineIndex < static_cast<int>(metas.size())
                                       ? &metas[static_cast<size_t>(first.lineIndex)]
                                       : nullptr;
            if (hasSeries && meta) next.touchedSeries = meta->seriesName;
            next.touchedSecondary = meta ? meta->isSecondary : false;
            if (meta && *next.touchedIndex >= 0 && *next.touchedIndex < static_cast<int>(categories.size())) {
                next.touchedLabel = meta->valueLabel + QStringLiteral(" \u00B7 ") +
                                    QString::fromStdString(categories[static_cast<size_t>(*next.touchedIndex)]) +
                                    QStringLiteral(": ") + format.format(first.spot.y);
            }
        }
        // Pointer moves within the same spot give an equal state and are dropped here. The
        // comparison is with the state captured at the build, not with the last one sent.
        if (next.touchedIndex != state.touchedIndex || next.touchedSeries != state.touchedSeries ||
            next.touchedSecondary != state.touchedSecondary || next.touchedLabel != state.touchedLabel) {
            setState(next);
        }
    };
    // Chooses the bottom labels again for the plot's current width; a negative width counts as 0.
    auto hook = [labels](chart::XyChartData& chart, QSizeF size) {
        chart.bottom = CategoryAxes::categoryAxis(
            labels, CategoryAxes::categoryAxisLabels(labels, CategoryAxes::labelFont(), std::max(0.0, size.width()), false));
    };
    return {std::move(data), std::move(hook)};
}

}  // namespace fernhollow::ui
