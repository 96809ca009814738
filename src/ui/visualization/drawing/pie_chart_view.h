#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "ui/visualization/drawing/xy_chart_data.h"

namespace fernhollow::ui::chart {

struct PieSection {
    double value = 0;  // sizes the section; never negative
    QColor color;
    double radius = 40;  // outer radius minus the centre hole: the section's thickness
    QString title;       // up to a few lines, drawn at `titlePosition` of the thickness
    QFont titleFont;
    QColor titleColor;
    QColor titleShadow;  // transparent: none
    double titlePosition = 0.5;
};

struct PieChartData {
    std::vector<PieSection> sections;
    double centerSpaceRadius = 0;
    double sectionsSpace = 0;  // gap between neighbouring sections
    // The first section starts at 3 o'clock; sections run clockwise.
    std::function<void(TouchKind kind, bool interactionOngoing, int section)> onTouch;
};

// Draws pie sections (a ring when the centre space is not 0) centred in the view, and reports
// the section under the pointer (-1 outside every section) for every pointer event.
class PieChartView : public QWidget {
    Q_OBJECT
public:
    explicit PieChartView(QWidget* parent = nullptr);
    void setData(PieChartData data);
    const PieChartData& data() const { return data_; }

    // Start angle and sweep in degrees, clockwise from 3 o'clock, of each section.
    struct Sweep {
        double start = 0;
        double sweep = 0;
    };
    std::vector<Sweep> sweeps() const;
    int sectionAt(QPointF position) const;
    // Where a section's title is drawn.
    QPointF titleCentre(int section) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void report(TouchKind kind, QPointF position);

    PieChartData data_;
    bool pressed_ = false;
};

}  // namespace fernhollow::ui::chart
