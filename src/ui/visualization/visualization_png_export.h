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

class DatabaseWorker;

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
    // The name of the chart as the editor shows it now, which the footer names (not the name it
    // was stored under before).
    std::optional<std::string> visualizationName{};
};

// Asks for the file, then writes the chart with its footer and says so in the window's message bar.
// Category and pie charts are drawn from the previewed rows; scatter charts read their points again
// on the database worker (up to the export's limit), the previewed points serving when that fails.
// `done` gets the failure's text; none on success, when the user withdrew, or when there was
// nothing to draw (the message bar says so).
void exportVisualizationPng(QWidget* parent, DatabaseWorker& worker, const VisualizationPngExportRequest& request,
                            std::function<void(const std::optional<std::string>& error)> done);

}  // namespace fernhollow::ui
