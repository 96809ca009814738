/*
 * Maps the configured chart type to one new renderer widget and hands it only the data that type
 * draws: points and statistics for scatter, rows otherwise.
 */
#include "ui/visualization/visualization_chart_view.h"

#include <QWidget>

#include "ui/visualization/category_chart_renderer.h"
#include "ui/visualization/pie_chart_renderer.h"
#include "ui/visualization/scatter_chart_renderer.h"

namespace fernhollow::ui {

QWidget* createChartView(const ChartViewData& data, QWidget* parent) {
    QWidget* view = nullptr;
    switch (data.config.chartType) {
        case VisualizationChartType::scatter:
            view = new ScatterChartRenderer(data.config, data.points, data.trendStats, data.pointsTruncated, parent);
            break;
        case VisualizationChartType::pie:
            view = new PieChartRenderer(data.config, data.rows, parent);
            break;
        default:
            view = new CategoryChartRenderer(data.config, data.rows, parent);
            break;
    }
    // All renderers share one object name, so the view can be looked up without knowing its chart
    // type.
    view->setObjectName(QStringLiteral("chartView"));
    return view;
}

}  // namespace fernhollow::ui
