#pragma once

#include "ui/visualization/category_chart_model.h"
#include "ui/visualization/category_chart_state.h"

namespace fernhollow::ui {

// The line chart (fill false) and the area chart (fill true): one line per series in its palette
// colour with a dot at every spot, a dashed red comparison line beside each when the compare
// field has values, categories at x = 0, 1, ... in order of first appearance. Area charts fill
// their main lines down to the bottom of the plot.
CategoryChartParts buildLineOrArea(const CategoryChartModel& model, const CategoryChartState& state, bool fill,
                                   CategoryStateSink setState);

}  // namespace fernhollow::ui
