/*
 * Holds one connector's drawing state. Each setter compares first and returns if it finds no
 * difference; otherwise it stores the value and has the item repainted, so a scene may call them
 * freely. Only setGeometry() affects the item's bounds.
 */
#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <optional>

#include "core/flow_canvas/connector_curve.h"
#include "core/flow_canvas/flow_model.h"
#include "ui/canvas/connector_painter.h"

namespace fernhollow::ui {

// A connector on the canvas: holds its curve, colours, badge and emphasis as the scene sets them
// and paints through ConnectorPainter.
class ConnectorItem : public QGraphicsItem {
public:
    // Lets qgraphicsitem_cast tell connectors from other items, so no other item class in the
    // scene may use the same number.
    static constexpr int Type = UserType + 2;

    explicit ConnectorItem(ConnectorId id);

    const ConnectorId& connectorId() const { return id_; }
    const ConnectorCurve& curve() const { return curve_; }
    void setGeometry(Point start, Point end);
    void setColors(const QColor& source, const QColor& target);
    void setBadge(std::optional<ConnectorBadge> badge);
    const std::optional<ConnectorBadge>& badge() const { return badge_; }
    void setEmphasis(ConnectorEmphasis emphasis);
    const ConnectorEmphasis& emphasis() const { return emphasis_; }

    int type() const override { return Type; }
    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    ConnectorId id_;
    ConnectorCurve curve_{Point{}, Point{}};
    // Computed from curve_ in setGeometry(); the two must change together, after
    // prepareGeometryChange().
    QRectF bounds_;
    QColor source_, target_;
    std::optional<ConnectorBadge> badge_;
    ConnectorEmphasis emphasis_;
};

}  // namespace fernhollow::ui
