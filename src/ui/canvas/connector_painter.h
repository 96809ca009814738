#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include "core/flow_canvas/connector_curve.h"

class QPainter;

namespace fernhollow::ui {

// How one connector is emphasised: not at all, a halo or midpoint handle under the mouse, or the
// pulsing glow of a drop target while a payload hovers near it.
struct ConnectorEmphasis {
    enum class Kind { none, halo, midpointHandle, dropGlow };
    Kind kind = Kind::none;
    double pulse = 0.0;  // 0..1, for the drop glow
};

// An input badge at a point along the connector ("L", "R", "1", ...).
struct ConnectorBadge {
    QString text;
    QColor fill;
    QPointF centre;
};

// Paints connectors: the two-colour gradient curve with its arrowhead, the badges, the
// emphasis, and the dashed rubber band of a connection being drawn. Stateless.
class ConnectorPainter {
public:
    static QPainterPath path(const ConnectorCurve& curve);
    // The rectangle a connector may paint into (curve, glow, arrowhead and badge).
    static QRectF paintBounds(const ConnectorCurve& curve);

    static void paintConnector(QPainter& painter, const ConnectorCurve& curve, const QColor& sourceColor,
                               const QColor& targetColor, const ConnectorEmphasis& emphasis,
                               const ConnectorBadge* badge);
    // The rubber band; `target` is the hovered task's position when there is one.
    static void paintDragLine(QPainter& painter, QPointF start, QPointF end, const QColor& sourceColor,
                              const std::optional<Point>& target);
    static void paintArrowHead(QPainter& painter, QPointF tip, QPointF from, const QColor& color);
    static void paintBadge(QPainter& painter, QPointF centre, const QString& text, const QColor& fill);

private:
    static void paintDropGlow(QPainter& painter, const QPainterPath& path, const ConnectorCurve& curve,
                              const QColor& color, double strength);
};

}  // namespace fernhollow::ui
