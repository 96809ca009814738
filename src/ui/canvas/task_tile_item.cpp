#include "ui/canvas/task_tile_item.h"

#include <QPainter>

namespace fernhollow::ui {

TaskTileItem::TaskTileItem(std::string taskId) : taskId_(std::move(taskId)) {
    // A tile's picture changes rarely; while it is dragged only its cached pixmap moves.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    setZValue(1);
}

void TaskTileItem::setLook(TileLook look) {
    // Only a tile whose picture changes repaints (and loses its cached pixmap).
    if (look == look_) return;
    look_ = std::move(look);
    update();
}

void TaskTileItem::setRunPhase(double phase) {
    if (phase == look_.runPhase) return;
    look_.runPhase = phase;
    update();
}

QRectF TaskTileItem::boundingRect() const {
    // The shadow reaches past the footprint on the right and below.
    return QRectF(-4, -4, TaskTilePainter::kWidth + 20, TaskTilePainter::kHeight + 20);
}

void TaskTileItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    TaskTilePainter::paint(*painter, look_);
}

}  // namespace fernhollow::ui
