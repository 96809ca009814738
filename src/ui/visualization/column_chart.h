#pragma once

#include "ui/visualization/category_chart_model.h"
#include "ui/visualization/category_chart_state.h"

namespace fernhollow::ui {

// The column chart: one column per row from 0 to |value| (0.0001 for 0) in the row's palette
// colour over a range of 0 to 1.1 x the largest |value|; thinned category labels below; the
// touched column's tooltip "<category>\n<value>".
CategoryChartParts buildVerticalColumns(const CategoryChartModel& model, const CategoryChartState& state,
                                        CategoryStateSink setState);

}  // namespace fernhollow::ui
