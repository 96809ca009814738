#include "ui/visualization/visualization_chart_view.h"

#include <QLabel>

namespace fernhollow::ui {

// Stands in for the renderers until they are built: names the chart and what it would draw.
QWidget* createChartView(const ChartViewData& data, QWidget* parent) {
    const bool scatter = data.config.chartType == VisualizationChartType::scatter;
    const size_t count = scatter ? data.points.size() : data.rows.size();
    auto* label = new QLabel(QString::fromStdString(data.config.resolvedTitle()) + QStringLiteral("\n") +
                                 QString::number(count) + (scatter ? QStringLiteral(" points") : QStringLiteral(" categories")),
                             parent);
    label->setObjectName(QStringLiteral("chartView"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace fernhollow::ui
