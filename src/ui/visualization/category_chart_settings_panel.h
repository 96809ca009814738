#pragma once

class QWidget;

namespace fernhollow::ui {

struct VisualizationSettingsHost;

// The settings of bar, column, line, area and pie charts: the fields, the aggregation, the line
// style or donut, and the display options, each writing back through the host.
QWidget* buildCategorySettings(VisualizationSettingsHost& host);

}  // namespace fernhollow::ui
