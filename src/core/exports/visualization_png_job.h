#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/visualization/chart_result_row.h"
#include "core/visualization/scatter_point.h"
#include "core/visualization/scatter_trend_stats.h"
#include "core/visualization/visualization_config.h"
#include "core/visualization/visualization_record.h"

namespace fernhollow {

class DuckDbManager;

// One chart image to draw: the configuration as drawn, its data, and what the footer and the
// QXJ_Metadata document say of it. Category and pie charts carry rows; scatter charts points.
struct VisualizationPngJob {
    VisualizationConfig config{};
    std::optional<VisualizationRecord> record{};
    bool includeFooter = false;
    std::vector<ChartResultRow> rows{};
    std::vector<ScatterPoint> points{};
    std::optional<ScatterTrendStats> trendStats{};
    bool isTruncated = false;
    std::optional<std::string> query{};  // the SQL that produced the data
    std::string sourceTable{};
    std::optional<std::string> sourceTableId{};
    std::optional<std::string> sourceTaskId{};
    std::optional<std::string> sourceTaskName{};
    std::optional<std::string> visualizationName{};

    long long recordCount() const;
};

// The most points a chart image draws.
inline constexpr long long kPngScatterPointLimit = 50000;

// Reads the chart's data from the project database at `dbPath` (opened for the call only when it
// is not the open project) into `job`, whose configuration names the source table:
// - category and pie charts: the aggregation query's rows; its failure is raised;
// - scatter charts: up to 50000 points and their trend statistics, r and R² written into the
//   configuration; a failing query keeps the points already in the job; no points at all raises
//   "No valid points to export for scatter PNG.".
void loadVisualizationPngData(DuckDbManager& manager, const std::string& dbPath, VisualizationPngJob& job);

}  // namespace fernhollow
