#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QSizeF>
#include <QString>

#include "ui/visualization/drawing/xy_chart_data.h"

namespace fernhollow::ui {

// What the pointer touches on a category chart. Bar and column charts: the touched row; line and
// area charts: the touched category, series and line kind, and the headline they make.
struct CategoryChartState {
    std::optional<int> touchedIndex;
    std::optional<std::string> touchedSeries;
    bool touchedSecondary = false;
    std::optional<QString> touchedLabel;
};

// A column, line or area chart as the drawing layer takes it: the data and the hook that adapts
// it to the view's size. Touches come back through the state sink.
struct CategoryChartParts {
    chart::XyChartData data;
    std::function<void(chart::XyChartData&, QSizeF)> layoutHook;
};
using CategoryStateSink = std::function<void(CategoryChartState)>;

}  // namespace fernhollow::ui
