/*
 * Turns section values into angles and uses those same angles for painting, for placing titles and
 * for finding the section under the pointer, so the three cannot disagree. The angles are worked
 * out afresh from the stored data at each use, so new data needs just a repaint. Mouse events go
 * through one reporting method, which adds the section and calls the data's touch handler; the
 * pressed flag tells a drag from a hover.
 */
#include "ui/visualization/drawing/pie_chart_view.h"

#include <cmath>
#include <numbers>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace fernhollow::ui::chart {
namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A point at `radius` and `degrees` (clockwise from 3 o'clock, as the screen's y runs down).
QPointF polar(QPointF centre, double radius, double degrees) {
    return centre + QPointF(radius * std::cos(radians(degrees)), radius * std::sin(radians(degrees)));
}

}  // namespace

PieChartView::PieChartView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events just while a button is held, and hovering would go
    // unreported.
    setMouseTracking(true);
    setMinimumSize(40, 40);
}

void PieChartView::setData(PieChartData data) {
    data_ = std::move(data);
    update();
}

std::vector<PieChartView::Sweep> PieChartView::sweeps() const {
    double total = 0;
    // A negative value counts as zero here and in the sweep below, so the sweeps still add up to
    // the full circle.
    for (const PieSection& section : data_.sections) total += std::max(0.0, section.value);
    std::vector<Sweep> result;
    double start = 0;
    for (const PieSection& section : data_.sections) {
        // Values 1 and 3 give sweeps of 90 and 270 degrees. A total of zero gives zero sweeps
        // instead of a division by zero.
        const double sweep = total > 0 ? std::max(0.0, section.value) / total * 360.0 : 0;
        result.push_back({start, sweep});
        start += sweep;
    }
    return result;
}

int PieChartView::sectionAt(QPointF position) const {
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = position - centre;
    const double distance = std::hypot(d.x(), d.y());
    double angle = std::atan2(d.y(), d.x()) * 180.0 / std::numbers::pi;
    // atan2 answers from -180 to 180 while sweeps run from 0 to 360: a point straight above the
    // centre comes out as -90 and becomes 270.
    if (angle < 0) angle += 360;
    const auto spans = sweeps();
    for (size_t i = 0; i < spans.size(); ++i) {
        const double outer = data_.centerSpaceRadius + data_.sections[i].radius;
        if (distance < data_.centerSpaceRadius || distance > outer) continue;
        // The start belongs to the section and the end to its neighbour, so a shared edge matches
        // one section, and an empty sweep matches none.
        if (angle >= spans[i].start && angle < spans[i].start + spans[i].sweep) return static_cast<int>(i);
    }
    return -1;
}

QPointF PieChartView::titleCentre(int section) const {
    const auto spans = sweeps();
    if (section < 0 || section >= static_cast<int>(spans.size())) return {};
    const PieSection& s = data_.sections[static_cast<size_t>(section)];
    const double middle = spans[static_cast<size_t>(section)].start + spans[static_cast<size_t>(section)].sweep / 2;
    return polar(QRectF(rect()).center(), data_.centerSpaceRadius + s.radius * s.titlePosition, middle);
}

void PieChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const auto spans = sweeps();
    const double inner = data_.centerSpaceRadius;
    int drawn = 0;
    // The number of visible sections decides on gaps: a lone full circle has no neighbour, and
    // cutting it would leave a slit.
    for (const Sweep& span : spans) drawn += span.sweep > 0 ? 1 : 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        const PieSection& section = data_.sections[i];
        if (spans[i].sweep <= 0) continue;
        const double outer = inner + section.radius;
        QPainterPath path;
        const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
        const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
        // Qt's angles run counter-clockwise from 3 o'clock.
        path.arcMoveTo(outerBox, -spans[i].start);
        path.arcTo(outerBox, -spans[i].start, -spans[i].sweep);
        if (inner > 0) {
            // The inner arc runs back the opposite way, and arcTo itself adds the straight edge
            // that leads to it from the outer arc.
            path.arcTo(innerBox, -(spans[i].start + spans[i].sweep), spans[i].sweep);
        } else {
            path.lineTo(centre);
        }
        path.closeSubpath();
        if (drawn > 1 && data_.sectionsSpace > 0) {
            // The gap: a strip along each of the section's two straight edges is cut away.
            for (double edge : {spans[i].start, spans[i].start + spans[i].sweep}) {
                QPainterPath strip;
                const double half = data_.sectionsSpace / 2;
                const QPointF along = polar(QPointF(0, 0), 1, edge);
                // Perpendicular to the edge and half a gap long. Each neighbour loses half the gap
                // on its side, so together they leave the full width.
                const QPointF across(-along.y() * half, along.x() * half);
                // Two pixels past the outer arc, so that the strip cuts right through the rim.
                const QPointF far = centre + along * (outer + 2);
                strip.moveTo(centre + across);
                strip.lineTo(far + across);
                strip.lineTo(far - across);
                strip.lineTo(centre - across);
                strip.closeSubpath();
                path = path.subtracted(strip);
            }
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(section.color);
        painter.drawPath(path);
    }
    // Titles get a pass of their own, so that a section painted later cannot cover an earlier
    // title.
    for (size_t i = 0; i < spans.size(); ++i) {
        const PieSection& section = data_.sections[i];
        if (section.title.isEmpty() || spans[i].sweep <= 0) continue;
        const QPointF at = titleCentre(static_cast<int>(i));
        const QFontMetricsF metrics(section.titleFont);
        // The oversized rectangle serves just to measure the text, line breaks included; the
        // result is then centred on the title's point.
        QRectF box = metrics.boundingRect(QRectF(0, 0, 1e4, 1e4), Qt::AlignCenter, section.title);
        box.moveCenter(at);
        painter.setFont(section.titleFont);
        if (section.titleShadow.alpha() > 0) {
            painter.setPen(section.titleShadow);
            for (const QPointF offset : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
                painter.drawText(box.translated(offset), Qt::AlignCenter, section.title);
        }
        painter.setPen(section.titleColor);
        painter.drawText(box, Qt::AlignCenter, section.title);
    }
}

void PieChartView::report(TouchKind kind, QPointF position) {
    const bool ongoing = kind == TouchKind::hover || kind == TouchKind::press || kind == TouchKind::drag;
    const int section = kind == TouchKind::exit ? -1 : sectionAt(position);
    if (data_.onTouch) {
        // The handler may call setData, which replaces the stored function while it runs; the
        // local copy keeps it alive until it returns.
        const auto onTouch = data_.onTouch;
        onTouch(kind, ongoing, section);
    }
}

void PieChartView::mouseMoveEvent(QMouseEvent* event) {
    report(pressed_ ? TouchKind::drag : TouchKind::hover, event->position());
}

void PieChartView::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    report(TouchKind::press, event->position());
}

void PieChartView::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    report(TouchKind::release, event->position());
}

void PieChartView::leaveEvent(QEvent*) {
    // Cleared here so that the first move after the pointer comes back counts as a hover, not a
    // drag.
    pressed_ = false;
    report(TouchKind::exit, {});
}

}  // namespace fernhollow::ui::chart
