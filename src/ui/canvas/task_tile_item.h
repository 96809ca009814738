#pragma once

#include <QGraphicsItem>
#include <string>

#include "ui/canvas/task_tile_painter.h"

namespace fernhollow::ui {

// A task on the canvas: a thin item that holds the look the scene gives it and paints it through
// TaskTilePainter. Its position is the tile's top-left corner (x, y - 20) of the task.
class TaskTileItem : public QGraphicsItem {
public:
    static constexpr int Type = UserType + 1;

    explicit TaskTileItem(std::string taskId);

    const std::string& taskId() const { return taskId_; }
    const TileLook& look() const { return look_; }
    void setLook(TileLook look);
    // The run frame's phase changes many times a second: it repaints without a new look.
    void setRunPhase(double phase);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    std::string taskId_;
    TileLook look_;
};

}  // namespace fernhollow::ui
