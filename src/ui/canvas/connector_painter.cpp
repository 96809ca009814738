/*
 * Paints connectors, their arrowheads, badges and emphasis, and the dashed line shown during a
 * drag. paintConnector() works from the bottom up: emphasis, gradient line, arrowhead, badge.
 * Glows are built from stacked translucent strokes and radial gradients. The functions keep no
 * state, but they leave the painter's pen and brush changed, so each step sets what it needs
 * before drawing.
 */
#include "ui/canvas/connector_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

namespace fernhollow::ui {
namespace {

QPointF qt(Point p) {
    return QPointF(p.x, p.y);
}

// The color made more transparent: its own opacity times the given one.
QColor scaledAlpha(QColor color, double opacity) {
    color.setAlphaF(std::clamp(opacity, 0.0, 1.0) * color.alphaF());
    return color;
}

// Moves each channel the fraction t of its way to 1 and keeps the opacity: 0.2 at t = 0.5 becomes
// 0.6.
QColor towardsWhite(const QColor& color, double t) {
    return QColor::fromRgbF(color.redF() + (1 - color.redF()) * t, color.greenF() + (1 - color.greenF()) * t,
                            color.blueF() + (1 - color.blueF()) * t, color.alphaF());
}

// A soft stroke: several wider strokes of falling opacity stand in for a Gaussian blur of the
// given sigma, which QPainter lacks; cheap enough for the few emphasised connectors.
void softStroke(QPainter& painter, const QPainterPath& path, const QColor& color, double width, double sigma) {
    constexpr int kLayers = 4;
    // Widest first. For width 14 and sigma 10 the strokes are 34, 29, 24 and 19 wide, each at a
    // fifth of the colour's opacity; they add up towards the middle, where the last stroke of 14
    // lies at half opacity.
    for (int i = kLayers; i >= 1; --i) {
        const double spread = sigma * i / kLayers;
        QPen pen(scaledAlpha(color, 1.0 / (kLayers + 1)), width + 2 * spread, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(path, pen);
    }
    painter.strokePath(path, QPen(scaledAlpha(color, 0.5), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// Full colour at the centre, 60 % at the radius, nothing at radius + sigma. For radius 8 and sigma
// 12 the middle stop is at 0.4 of a disc of radius 20.
void softDisc(QPainter& painter, QPointF centre, double radius, const QColor& color, double sigma) {
    QRadialGradient gradient(centre, radius + sigma);
    gradient.setColorAt(0.0, color);
    gradient.setColorAt(radius / (radius + sigma), scaledAlpha(color, 0.6));
    gradient.setColorAt(1.0, scaledAlpha(color, 0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius + sigma, radius + sigma);
}

}  // namespace

QPainterPath ConnectorPainter::path(const ConnectorCurve& curve) {
    QPainterPath path(qt(curve.start()));
    path.cubicTo(qt(curve.control1()), qt(curve.control2()), qt(curve.end()));
    return path;
}

QRectF ConnectorPainter::paintBounds(const ConnectorCurve& curve) {
    const FlowRect b = curve.bounds();
    // 30 covers the widest glow; the arrowhead reaches 16 beyond the end.
    return QRectF(b.left, b.top, b.width, b.height).adjusted(-30, -30, 46, 30);
}

void ConnectorPainter::paintArrowHead(QPainter& painter, QPointF tip, QPointF from, const QColor& color) {
    const QPointF d = tip - from;
    const double length = std::hypot(d.x(), d.y());
    // Tip and origin coincide: there is no direction, and the division below would be by almost
    // zero.
    if (length < 1e-6) return;
    const QPointF u = d / length;
    // The head is a triangle 15 long and 12 wide; n is the unit vector across its direction.
    const QPointF base = tip - 15 * u;
    const QPointF n(-u.y(), u.x());
    const QPointF points[3] = {tip, base + 6 * n, base - 6 * n};
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(points, 3);
}

void ConnectorPainter::paintBadge(QPainter& painter, QPointF centre, const QString& text, const QColor& fill) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The white disc shows as a rim 2 wide around the coloured one and sets the badge off from the
    // line.
    painter.drawEllipse(centre, 11, 11);
    painter.setBrush(fill);
    painter.drawEllipse(centre, 9, 9);
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(centre.x() - 11, centre.y() - 11, 22, 22), Qt::AlignCenter, text);
}

void ConnectorPainter::paintDropGlow(QPainter& painter, const QPainterPath& path, const ConnectorCurve& curve,
                                     const QColor& color, double t) {
    // From the outside in: a wide glow in the colour, a narrower and lighter one, then a white
    // core. All grow with t, which the caller has clamped to 0..1; the core goes from 2 to 3.5
    // wide.
    softStroke(painter, path, scaledAlpha(color, 0.25 + 0.45 * t), 14 + 12 * t, 10 + 8 * t);
    softStroke(painter, path, scaledAlpha(towardsWhite(color, 0.35 + 0.4 * t), 0.55 + 0.4 * t), 5 + 4 * t, 4);
    painter.strokePath(path, QPen(scaledAlpha(Qt::white, 0.35 + 0.55 * t), 2 + 1.5 * t, Qt::SolidLine, Qt::RoundCap));
    // A curve without length gets no disc at its middle.
    if (curve.length() <= 0) return;
    const QPointF middle = qt(curve.midpoint());
    softDisc(painter, middle, 10 + 5 * t, scaledAlpha(color, 0.35 + 0.45 * t), 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(towardsWhite(color, 0.25));
    painter.drawEllipse(middle, 6 + 5 * t, 6 + 5 * t);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 230), 2));
    painter.drawEllipse(middle, 6 + 5 * t, 6 + 5 * t);
}

void ConnectorPainter::paintConnector(QPainter& painter, const ConnectorCurve& curve, const QColor& sourceColor,
                                      const QColor& targetColor, const ConnectorEmphasis& emphasis,
                                      const ConnectorBadge* badge) {
    const QPainterPath line = path(curve);
    const QPointF s = qt(curve.start());
    const QPointF e = qt(curve.end());
    // The emphasis goes down before the line, so the line stays sharp on top of it.
    switch (emphasis.kind) {
        case ConnectorEmphasis::Kind::dropGlow:
            paintDropGlow(painter, line, curve, targetColor, std::clamp(emphasis.pulse, 0.0, 1.0));
            break;
        case ConnectorEmphasis::Kind::halo:
            softStroke(painter, line, scaledAlpha(targetColor, 0.35), 6, 6);
            break;
        case ConnectorEmphasis::Kind::midpointHandle: {
            const QPointF middle = qt(curve.midpoint());
            softDisc(painter, middle, 8, scaledAlpha(targetColor, 0.85), 12);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(targetColor, 2));
            painter.drawEllipse(middle, 8, 8);
            break;
        }
        case ConnectorEmphasis::Kind::none:
            break;
    }
    // Horizontal gradient when the run is wider than tall, else vertical; towards the target.
    const double dx = e.x() - s.x(), dy = e.y() - s.y();
    // The extra pixel keeps the box from having zero size, so the gradient still has two distinct
    // ends when start and end coincide.
    const QRectF box = QRectF(s, e).normalized().adjusted(0, 0, 1, 1);
    QLinearGradient gradient;
    if (std::abs(dx) > std::abs(dy)) {
        // The box is normalized, so its left edge isn't always the start. For dx = -100 and dy =
        // 20 the gradient runs from right to left, which keeps the source colour at the start.
        gradient = dx >= 0 ? QLinearGradient(box.left(), 0, box.right(), 0) : QLinearGradient(box.right(), 0, box.left(), 0);
    } else {
        gradient = dy >= 0 ? QLinearGradient(0, box.top(), 0, box.bottom()) : QLinearGradient(0, box.bottom(), 0, box.top());
    }
    gradient.setColorAt(0, sourceColor);
    gradient.setColorAt(1, targetColor);
    gradient.setSpread(QGradient::PadSpread);
    painter.strokePath(line, QPen(QBrush(gradient), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Both points lie level with the end, so the head points right whatever the slope of the
    // curve. Its tip is 16 beyond the end and its base 1 beyond.
    if (curve.length() > 0) paintArrowHead(painter, e + QPointF(16, 0), e - QPointF(20, 0), targetColor);
    if (badge) paintBadge(painter, badge->centre, badge->text, badge->fill);
}

void ConnectorPainter::paintDragLine(QPainter& painter, QPointF start, QPointF end, const QColor& sourceColor,
                                     const std::optional<Point>& target) {
    const QColor color = scaledAlpha(sourceColor, 0.9);
    const ConnectorCurve curve(Point{start.x(), start.y()}, Point{end.x(), end.y()});
    QPainterPath dashes;
    const double length = curve.length();
    // Dashes of 8 with gaps of 5, measured along the curve. A length of 30 gives 0 to 8, 13 to 21
    // and 26 to 30, the last one cut at the end. Points every 2 units make each dash follow the
    // bend.
    for (double at = 0; at < length; at += 13) {
        const Point a = curve.pointAtLength(at);
        dashes.moveTo(a.x, a.y);
        for (double step = at + 2; step < std::min(at + 8, length); step += 2) {
            const Point p = curve.pointAtLength(step);
            dashes.lineTo(p.x, p.y);
        }
        const Point b = curve.pointAtLength(std::min(at + 8, length));
        dashes.lineTo(b.x, b.y);
    }
    painter.strokePath(dashes, QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Over empty canvas the line ends in a dot; over a task it gets an arrowhead and a frame
    // around that task.
    if (!target) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(end, 5, 5);
        return;
    }
    if (length > 0) paintArrowHead(painter, end + QPointF(16, 0), end - QPointF(20, 0), color);
    // CanvasOverlayItem::refreshBounds() reserves room for this frame with its own numbers, so a
    // change of its size or pen must be made there too.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(scaledAlpha(sourceColor, 0.5), 4));
    // Framed around the card itself (x + 18 .. x + 138, y + 5 .. y + 115), 4 outside it.
    painter.drawRoundedRect(QRectF(target->x + 14, target->y + 1, 128, 118), 10, 10);
}

}  // namespace fernhollow::ui
