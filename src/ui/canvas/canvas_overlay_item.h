#pragma once

#include <QGraphicsItem>
#include <optional>

#include "core/models/point.h"

namespace fernhollow::ui {

// The top layer of the canvas: the rubber band of a connection being drawn and the selection
// marquee. Lets every pointer event through.
class CanvasOverlayItem : public QGraphicsItem {
public:
    struct DragLine {
        QPointF start;
        QPointF end;
        QColor color;
        std::optional<Point> target;  // the hovered task's position
    };

    CanvasOverlayItem();

    void setDragLine(std::optional<DragLine> line);
    void setMarquee(std::optional<QRectF> rect);

    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void refreshBounds();

    std::optional<DragLine> line_;
    std::optional<QRectF> marquee_;
    QRectF bounds_;
};

}  // namespace fernhollow::ui
