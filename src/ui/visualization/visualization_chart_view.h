#pragma once

#include <optional>
#include <vector>

#include "core/visualization/chart_result_row.h"
#include "core/visualization/scatter_trend_stats.h"
#include "core/visualization/visualization_config.h"

class QWidget;

namespace fernhollow::ui {

// What a chart draws: the configuration and the rows (category and pie charts) or the points
// (scatter charts) of its query.
struct ChartViewData {
    VisualizationConfig config;
    std::vector<ChartResultRow> rows;
    std::vector<ScatterPoint> points;
    std::optional<ScatterTrendStats> trendStats;
    bool pointsTruncated = false;
};

// The renderer of the configuration's chart type over the data: the scatter renderer for scatter
// charts, the pie renderer for pie charts, the category renderer for the others.
QWidget* createChartView(const ChartViewData& data, QWidget* parent = nullptr);

}  // namespace fernhollow::ui
