#pragma once

#include <functional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "ui/visualization/drawing/xy_chart_data.h"

namespace fernhollow::ui::chart {

// Draws an XyChartData over its value range: plot border and grid, bar groups, lines, scatter
// dots with their labels, axis labels and titles, tooltips of what the pointer touches; reports
// every pointer event through `onTouch`. The layout is recomputed at every size change, after the
// optional layout hook (which may adapt the data to the new size) has run.
class XyChartView : public QWidget {
    Q_OBJECT
public:
    explicit XyChartView(QWidget* parent = nullptr);

    void setData(XyChartData data);
    // New data with the layout hook that goes with it (see setLayoutHook).
    void setData(XyChartData data, std::function<void(XyChartData&, QSizeF)> layoutHook);
    const XyChartData& data() const { return data_; }
    // Runs before every layout with the data and the plot's size (the view less the reserved axes).
    void setLayoutHook(std::function<void(XyChartData&, QSizeF)> hook);

    struct PlacedLabel {
        QString text;  // as drawn (cut with an ellipsis when its box is too narrow)
        QRectF box;
        double value = 0;
    };
    QRectF plotRect() const;
    QPointF toPixel(double x, double y) const;
    QRectF rodRect(int group, int rod) const;
    double groupCentre(int group) const;
    std::vector<PlacedLabel> leftLabels() const;
    std::vector<PlacedLabel> bottomLabels() const;
    // The values the layer labels (and grids) on each axis.
    std::vector<double> leftTicks() const;
    std::vector<double> bottomTicks() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void relayout();
    void report(TouchKind kind, QPointF position);
    TouchReport hitTest(QPointF position) const;
    double xToPixel(double x) const;
    double yToPixel(double y) const;
    std::vector<double> ticks(double min, double max, const AxisSide& side, double pixels, double spacing) const;
    std::vector<PlacedLabel> placeLabels(const AxisSide& side, const std::vector<double>& values, bool left) const;

    void paintGrid(QPainter& painter) const;
    void paintBars(QPainter& painter) const;
    void paintBarLabels(QPainter& painter) const;
    void paintLines(QPainter& painter) const;
    void paintDots(QPainter& painter) const;
    void paintAxes(QPainter& painter) const;
    void paintTooltips(QPainter& painter) const;
    void paintTooltipBox(QPainter& painter, const std::vector<TooltipItem>& items, QPointF anchor) const;

    XyChartData data_;
    std::function<void(XyChartData&, QSizeF)> layoutHook_;
    bool pressed_ = false;
    bool pointerInside_ = false;
    QPointF pointer_;
    TouchReport lastTouch_;
};

}  // namespace fernhollow::ui::chart
