#pragma once

#include <set>
#include <vector>

#include <QFont>
#include <QString>

#include "ui/visualization/chart_value_format.h"
#include "ui/visualization/drawing/xy_chart_data.h"

namespace fernhollow::ui {

// The axis layout shared by the column, line and area charts: a value axis on the left whose
// width is reserved from formatted sample values, and a category axis along the bottom whose
// labels are thinned so they never overlap.
class CategoryAxes {
public:
    static QFont labelFont();
    static double measureLabelWidth(const QString& text, const QFont& font);
    // The widest of the range's ends, midpoint, quarter points and 0 (when inside), formatted,
    // plus 16; clamped to 48..160.
    static double leftValueAxisReservedSize(const ChartValueFormat& format, const QFont& font, double maximum,
                                            double minimum);
    // The indices that get a visible label for `width` pixels: the first and last always, evenly
    // spread between, as many as fit the widest sampled label plus 10.
    static std::set<int> categoryAxisLabelIndices(const std::vector<QString>& labels, const QFont& font, double width);

    // The left axis: labels in the chart value format, right-aligned, 8 from the axis, none at the
    // range's own ends.
    static chart::AxisSide valueAxis(double reservedSize);
    // The bottom axis: label k at x = k when k is in `shown`, in a box of its width clamped to
    // 40..120, cut with an ellipsis; 40 reserved.
    static chart::AxisSide categoryAxis(std::vector<QString> labels, std::set<int> shown);
    // Border (outline at 0.35), horizontal grid always, vertical grid when asked; tooltip style.
    static void applyFrame(chart::XyChartData& data, bool verticalGrid);
    static constexpr double kCategoryAxisReserved = 40;
    static constexpr double kLabelBoxMin = 40;
    static constexpr double kLabelBoxMax = 120;
};

}  // namespace fernhollow::ui
