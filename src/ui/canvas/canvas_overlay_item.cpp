/*
 * Draws the line being dragged and the selection marquee from two optional values. Each setter
 * stores its value and calls refreshBounds(), which refits the item's rectangle and asks for a
 * repaint; paint() then draws what is set, the marquee last.
 */
#include "ui/canvas/canvas_overlay_item.h"

#include <QPainter>

#include "ui/canvas/connector_painter.h"

namespace fernhollow::ui {

CanvasOverlayItem::CanvasOverlayItem() {
    setZValue(10);
    setAcceptedMouseButtons(Qt::NoButton);
}

void CanvasOverlayItem::refreshBounds() {
    QRectF bounds;
    if (line_) {
        const ConnectorCurve curve(Point{line_->start.x(), line_->start.y()}, Point{line_->end.x(), line_->end.y()});
        bounds = ConnectorPainter::paintBounds(curve);
        // The target's frame is drawn from x + 14 to x + 142 with a pen 4 wide, so it reaches x +
        // 12 and x + 144. This rectangle, x + 10 to x + 146, leaves 2 to spare.
        if (line_->target) bounds |= QRectF(line_->target->x + 10, line_->target->y - 3, 136, 126);
    }
    if (marquee_) bounds |= marquee_->adjusted(-2, -2, 2, 2);
    if (bounds != bounds_) {
        // Must come before bounds_ changes, since the scene still files the item under the old
        // rectangle.
        prepareGeometryChange();
        bounds_ = bounds;
    }
    update();
}

void CanvasOverlayItem::setDragLine(std::optional<DragLine> line) {
    line_ = std::move(line);
    refreshBounds();
}

void CanvasOverlayItem::setMarquee(std::optional<QRectF> rect) {
    marquee_ = rect;
    refreshBounds();
}

void CanvasOverlayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    if (line_) ConnectorPainter::paintDragLine(*painter, line_->start, line_->end, line_->color, line_->target);
    if (marquee_) {
        QColor blue(0x21, 0x96, 0xF3);
        blue.setAlphaF(0.06);
        painter->fillRect(*marquee_, blue);
        blue.setAlphaF(0.55);
        painter->setPen(QPen(blue, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(*marquee_);
    }
}

}  // namespace fernhollow::ui
