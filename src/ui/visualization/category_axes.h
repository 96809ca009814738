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
    // Which category labels are drawn, and how wide each may be, along a plot `width` pixels wide.
    // Columns stand in the middle of n equal slots, line spots at the n - 1 steps between the ends.
    // A label may go over two lines, broken at a blank; its box is the widest sampled label so laid
    // (cut at 120). The shown labels are every step-th from the first, with at least their box plus
    // 10 between their middles, and the last; a label too close to the last one (which may be
    // pushed inwards at the view's edge) gives way to it. The legend names every category.
    struct CategoryLabels {
        std::set<int> shown;
        double boxWidth = kLabelBoxMax;
    };
    static CategoryLabels categoryAxisLabels(const std::vector<QString>& labels, const QFont& font, double width,
                                             bool columns);
    // The left axis: labels in the chart value format, right-aligned, 8 from the axis, none at the
    // range's own ends.
    static chart::AxisSide valueAxis(double reservedSize);
    // The bottom axis: label k at x = k when it is shown, in a box of its width clamped to 40..120
    // and to the layout's box width, cut with an ellipsis; 40 reserved.
    static chart::AxisSide categoryAxis(std::vector<QString> labels, CategoryLabels layout);
    // Border (outline at 0.35), horizontal grid always, vertical grid when asked; tooltip style.
    static void applyFrame(chart::XyChartData& data, bool verticalGrid);
    static constexpr double kCategoryAxisReserved = 40;
    static constexpr double kLabelBoxMin = 40;
    static constexpr double kLabelBoxMax = 120;
    static constexpr double kLabelGap = 10;
};

}  // namespace fernhollow::ui
