#pragma once

#include <vector>

#include <QWidget>

#include "core/visualization/visualization_config.h"

namespace fernhollow::ui {

class ChartTypeTile;

// The row of six chart type tiles (bar, column, line, area, pie, scatter), the selected one in
// the accent colour. A tap on a tile emits `chosen` with its type.
class ChartTypeTiles : public QWidget {
    Q_OBJECT
public:
    explicit ChartTypeTiles(VisualizationChartType selected, QWidget* parent = nullptr);
    void setSelected(VisualizationChartType type);
    ChartTypeTile* tile(VisualizationChartType type) const;

signals:
    void chosen(fernhollow::VisualizationChartType type);

private:
    std::vector<ChartTypeTile*> tiles_;
};

}  // namespace fernhollow::ui
