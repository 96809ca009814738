#include "ui/canvas/connector_item.h"

#include <QPainter>

namespace fernhollow::ui {

ConnectorItem::ConnectorItem(ConnectorId id) : id_(std::move(id)) {
    // Under the tiles (z 1): a connector that passes a third task never strikes through its label.
    // Presses are told apart by the scene's geometry, not by stacking.
    setZValue(0);
}

void ConnectorItem::setGeometry(Point start, Point end) {
    if (curve_.start() == start && curve_.end() == end) return;
    prepareGeometryChange();
    curve_ = ConnectorCurve(start, end);
    bounds_ = ConnectorPainter::paintBounds(curve_);
}

void ConnectorItem::setColors(const QColor& source, const QColor& target) {
    if (source == source_ && target == target_) return;
    source_ = source;
    target_ = target;
    update();
}

void ConnectorItem::setBadge(std::optional<ConnectorBadge> badge) {
    const bool same = badge.has_value() == badge_.has_value() &&
                      (!badge || (badge->text == badge_->text && badge->centre == badge_->centre));
    if (same) return;
    badge_ = std::move(badge);
    update();
}

void ConnectorItem::setEmphasis(ConnectorEmphasis emphasis) {
    if (emphasis.kind == emphasis_.kind && emphasis.pulse == emphasis_.pulse) return;
    emphasis_ = emphasis;
    update();
}

void ConnectorItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    ConnectorPainter::paintConnector(*painter, curve_, source_, target_, emphasis_, badge_ ? &*badge_ : nullptr);
}

}  // namespace fernhollow::ui
