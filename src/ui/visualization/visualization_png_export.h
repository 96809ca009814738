#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/visualization/chart_result_row.h"
#include "core/visualization/scatter_trend_stats.h"
#include "core/visualization/visualization_config.h"
#include "core/visualization/visualization_record.h"

class QWidget;

namespace fernhollow::ui {

// What the editor's "Save as PNG" hands the PNG exporter: the chart as drawn and its data.
struct VisualizationPngExportRequest {
    VisualizationConfig config;
    std::string dbPath;
    std::optional<VisualizationRecord> existingRecord;
    std::vector<ChartResultRow> rows;
    std::vector<ScatterPoint> points;
    std::optional<ScatterTrendStats> trendStats;
    std::string sourceTable;
    std::string sourceTableId;
};

// Whether the editor offers "Save as PNG".
bool visualizationPngExportAvailable();
// Asks for the file and writes the chart; `done` gets the failure's text, none on success or when
// the user withdrew.
void exportVisualizationPng(QWidget* parent, const VisualizationPngExportRequest& request,
                            std::function<void(const std::optional<std::string>& error)> done);

}  // namespace fernhollow::ui
