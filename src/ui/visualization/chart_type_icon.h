#pragma once

#include <QColor>

#include "core/visualization/visualization_config.h"

class QLabel;

namespace fernhollow::ui {

// The icon of a chart type in `color`: the bar chart's icon turned a quarter turn clockwise
// (horizontal bars), the others upright. Shared by the type tiles and the panels' headings.
QLabel* chartTypeIcon(VisualizationChartType type, const QColor& color, int pixelSize);

}  // namespace fernhollow::ui
