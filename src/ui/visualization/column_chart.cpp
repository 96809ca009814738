/*
 * Turns the model's rows into chart data, plus a hook that completes it once the drawing size is
 * known. The first pass puts column i at x = i with a provisional width and no chosen axis labels;
 * the hook then picks the labels that fit and sets the real widths. A touch does not alter the
 * data: it sends a new state to `setState`, and the tooltip appears when the columns are built
 * again with that state.
 */
#include "ui/visualization/column_chart.h"

#include <algorithm>

#include "ui/shell/theme.h"
#include "ui/visualization/category_axes.h"
#include "ui/visualization/chart_palette.h"
#include "ui/visualization/chart_text.h"

namespace fernhollow::ui {

CategoryChartParts buildVerticalColumns(const CategoryChartModel& model, const CategoryChartState& state,
                                        CategoryStateSink setState) {
    const std::vector<ChartResultRow>& rows = model.rows();
    const double scale = model.maxAbsValue();
    // Measured up to 1.1 x scale, the same top as maxY below, so the room suits the range the axis
    // shows.
    const double reserved = CategoryAxes::leftValueAxisReservedSize(ChartValueFormat(), CategoryAxes::labelFont(),
                                                                     1.1 * scale, 0);
    std::vector<QString> labels;
    for (const ChartResultRow& row : rows) labels.push_back(QString::fromStdString(row.category));

    chart::XyChartData data;
    data.minX = 0;
    // Five rows give 0 to 4. Converting to double before subtracting matters for no rows: the
    // result is -1, raised to 0, where an unsigned size would wrap round.
    data.maxX = std::max<double>(0, static_cast<double>(rows.size()) - 1);
    data.minY = 0;
    data.maxY = 1.1 * scale;
    data.left = CategoryAxes::valueAxis(reserved);
    data.bottom = CategoryAxes::categoryAxis(labels, {});
    CategoryAxes::applyFrame(data, false);
    data.barLabelFont = ChartText::font(ChartTextStyle::bodySmall, 600);
    data.barLabelColor = Theme::instance().color(ColorRole::onSurface);
    for (size_t i = 0; i < rows.size(); ++i) {
        chart::BarGroup group;
        group.x = static_cast<double>(i);
        // A negative value is drawn upwards by its magnitude; its sign remains in the label and
        // the tooltip, which use the raw value.
        const double height = rows[i].value == 0 ? 0.0001 : std::fabs(rows[i].value);
        const QString label = model.config().showValue ? model.valueText(rows[i].value) : QString();
        group.rods.push_back({height, ChartPalette::color(i), 8, 3, label});
        group.barsSpace = 2;
        if (state.touchedIndex == static_cast<int>(i)) group.tooltipRods = {0};
        data.barGroups.push_back(std::move(group));
    }
    const QFont tipFont = ChartText::font(ChartTextStyle::bodySmall, 600);
    const QColor tipColor = Theme::instance().color(ColorRole::onInverseSurface);
    // Holds its own copies of the rows and the format, so it does not depend on `model` outliving
    // this call.
    data.barTooltip = [rows, tipFont, tipColor, format = model.valueFormat()](int group, int) -> std::optional<chart::TooltipItem> {
        if (group < 0 || group >= static_cast<int>(rows.size())) return std::nullopt;
        const ChartResultRow& row = rows[static_cast<size_t>(group)];
        return chart::TooltipItem{QString::fromStdString(row.category) + QStringLiteral("\n") +
                                      format.format(row.value),
                                  tipFont, tipColor};
    };
    data.onTouch = [state, setState](const chart::TouchReport& touch) {
        // `state` is the copy these columns were built with. Comparing against it means that
        // moving within one column asks for no rebuild, and that the end of the touch clears the
        // index.
        CategoryChartState next = state;
        next.touchedIndex = touch.interactionOngoing && touch.barGroup >= 0 ? std::optional(touch.barGroup) : std::nullopt;
        if (next.touchedIndex != state.touchedIndex) setState(next);
    };
    auto hook = [labels, count = rows.size()](chart::XyChartData& chart, QSizeF size) {
        const double plot = size.width();
        chart.bottom = CategoryAxes::categoryAxis(
            labels, CategoryAxes::categoryAxisLabels(labels, CategoryAxes::labelFont(), std::max(plot, 0.0), true));
        // Both lower bounds keep the slot positive for no rows or no width. At 600 wide, 10
        // columns have slots of 60 and are 42 wide; 200 columns have slots of 3, where 2.1 is
        // raised to 4 and then cut back to 3.
        const double slot = std::max(plot, 1.0) / static_cast<double>(std::max<size_t>(1, count));
        // With hundreds of columns a slot can be narrower than 4: the column then fills its slot.
        const double width = std::min(std::max(0.7 * slot, 4.0), slot);
        for (chart::BarGroup& group : chart.barGroups) {
            for (chart::BarRod& rod : group.rods) rod.width = width;
        }
    };
    return {std::move(data), std::move(hook)};
}

}  // namespace fernhollow::ui
