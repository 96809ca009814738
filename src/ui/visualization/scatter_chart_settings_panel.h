#pragma once

#include <optional>

#include "core/visualization/scatter_trend_stats.h"

class QWidget;

namespace fernhollow::ui {

struct VisualizationSettingsHost;

// The settings of scatter and bubble charts: axes, groups, labels, tooltip fields, point style
// and sizes, display options, axis titles, formats and ranges, and the trend line.
QWidget* buildScatterSettings(VisualizationSettingsHost& host);
// The panel's line "Current: r = ..., R² = ... (n = ...)": shown while there are statistics.
void showTrendStatsLine(QWidget* panel, const std::optional<ScatterTrendStats>& stats);

}  // namespace fernhollow::ui
