#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "core/visualization/chart_result_row.h"
#include "core/visualization/visualization_config.h"
#include "ui/visualization/category_chart_state.h"

class QVBoxLayout;

namespace fernhollow::ui {

class ChartLabel;
class ChartLegend;

// The bar, column, line and area charts of a visualization.
//
//   auto* chart = new CategoryChartRenderer(config, rows, parent);   // config.chartType: bar..area
//   chart->setInput(newConfig, newRows);                              // keeps what is touched
//
// It fills the box its host gives it: the host bounds both its width and its height. It shows the
// title, subtitle, headline, the chart (a scrolling list of bars, or columns, lines or areas over
// axes) and, when the configuration asks, a legend 150 wide at the right. No rows: only "No data
// is available for the selected fields.". Pie and scatter charts have their own renderers.
class CategoryChartRenderer : public QWidget {
    Q_OBJECT
public:
    CategoryChartRenderer(VisualizationConfig config, std::vector<ChartResultRow> rows, QWidget* parent = nullptr);

    void setInput(VisualizationConfig config, std::vector<ChartResultRow> rows);

    const VisualizationConfig& config() const { return config_; }
    const std::vector<ChartResultRow>& rows() const { return rows_; }
    const CategoryChartState& state() const { return state_; }
    // The headline as shown; empty when there is none.
    QString headline() const;
    // The legend, or null when not shown; the chart widget (a BarListView or chart::XyChartView).
    ChartLegend* legend() const { return legend_; }
    QWidget* chart() const { return chart_; }

    static constexpr int kLegendWidth = 150;
    // A legend of long labels grows to this before its labels go over two lines.
    static constexpr int kLegendMaxWidth = 220;

private:
    void rebuild();
    void setState(CategoryChartState state);
    void refreshChart();
    std::optional<QString> headlineText() const;

    VisualizationConfig config_;
    std::vector<ChartResultRow> rows_;
    CategoryChartState state_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
    ChartLabel* headline_ = nullptr;
    ChartLegend* legend_ = nullptr;
    QWidget* chart_ = nullptr;
};

}  // namespace fernhollow::ui
