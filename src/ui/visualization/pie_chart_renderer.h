#pragma once

#include <optional>
#include <vector>

#include <QRectF>
#include <QWidget>

#include "core/visualization/chart_result_row.h"
#include "core/visualization/visualization_config.h"

namespace fernhollow::ui {

class ChartLabel;
class ChartLegend;
namespace chart {
class PieChartView;
}

// The pie chart of a visualization, a donut when the configuration asks: one section per row in
// row order (sized by |value|, never merged or hidden), titled with its percentage and/or value,
// and a legend of "<category> (<percentage>%)" at the side (areas 420 wide or more) or below.
//
//   auto* pie = new PieChartRenderer(config, rows, parent);   // config.chartType: pie
//   pie->setInput(newConfig, newRows);                         // keeps what is touched
//
// It fills the box its host gives it: the host bounds both its width and its height. Without
// rows it shows the title, subtitle and an empty pie area.
class PieChartRenderer : public QWidget {
    Q_OBJECT
public:
    PieChartRenderer(VisualizationConfig config, std::vector<ChartResultRow> rows, QWidget* parent = nullptr);

    void setInput(VisualizationConfig config, std::vector<ChartResultRow> rows);

    std::optional<int> touchedIndex() const { return touched_; }
    QString headline() const;
    ChartLegend* legend() const { return legend_; }
    chart::PieChartView* pie() const { return pie_; }

    // Where the pie box and the legend go in a pie area of `size`.
    struct Layout {
        QRectF pieBox;
        QRectF legendBox;  // empty when no legend is shown
        bool legendAtSide = false;
    };
    static Layout layoutFor(QSizeF size, bool showLegend);
    // |value| / total x 100, 0 when the total is 0; and its text ("0.#").
    static double percentage(double value, double total);
    static QString percentageText(double value, double total);

private:
    class Area;
    void rebuild();
    void refresh();
    void setTouched(std::optional<int> touched);

    VisualizationConfig config_;
    std::vector<ChartResultRow> rows_;
    std::optional<int> touched_;
    double total_ = 0;
    QWidget* body_ = nullptr;
    ChartLabel* headline_ = nullptr;
    Area* area_ = nullptr;
    chart::PieChartView* pie_ = nullptr;
    ChartLegend* legend_ = nullptr;
};

}  // namespace fernhollow::ui
