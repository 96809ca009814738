#include "ui/canvas/canvas_task_strobe.h"

#include <QGraphicsItem>
#include <QPainter>

#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/task_tile_item.h"
#include "ui/canvas/task_tile_painter.h"

namespace fernhollow::ui {

// The pulsing ring, drawn above the tile it surrounds.
class StrobeRingItem : public QGraphicsItem {
public:
    StrobeRingItem() { setZValue(1000); }

    void setStrength(double strength, const QColor& color) {
        strength_ = strength;
        color_ = color;
        update();
    }
    QRectF boundingRect() const override { return TaskTilePainter::cardArea().adjusted(-14, -14, 14, 14); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setRenderHint(QPainter::Antialiasing);
        QColor glow = color_;
        glow.setAlphaF(0.25 * strength_);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(glow, 6 + 8 * strength_));
        const QRectF card = TaskTilePainter::cardArea().adjusted(-4, -4, 4, 4);
        painter->drawRoundedRect(card, 14, 14);
        QColor line = color_;
        line.setAlphaF(0.35 + 0.65 * strength_);
        painter->setPen(QPen(line, 2 + 2 * strength_));
        painter->drawRoundedRect(card, 14, 14);
    }

private:
    double strength_ = 0.0;
    QColor color_;
};

CanvasTaskStrobe::CanvasTaskStrobe(FlowCanvasView* view, QObject* parent) : QObject(parent), view_(view) {
    // Forwards and backwards: one pulse out, one back, as one loop.
    pulse_.setDuration(2 * kPulseMs);
    pulse_.setStartValue(0.0);
    pulse_.setKeyValueAt(0.5, 1.0);
    pulse_.setEndValue(0.0);
    pulse_.setEasingCurve(QEasingCurve::InOutSine);
    pulse_.setLoopCount(-1);
    connect(&pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { follow(value.toDouble()); });
    end_.setSingleShot(true);
    end_.setInterval(kLengthMs);
    connect(&end_, &QTimer::timeout, this, &CanvasTaskStrobe::stop);
}

CanvasTaskStrobe::~CanvasTaskStrobe() { stop(); }

double CanvasTaskStrobe::strength() const { return isActive() ? pulse_.currentValue().toDouble() : 0.0; }

bool CanvasTaskStrobe::strobe(const std::string& taskId) {
    if (!view_) return false;
    TaskTileItem* tile = view_->canvasScene()->tileFor(taskId);
    if (!tile) return false;
    stop();
    strobed_ = taskId;
    view_->centerOn(tile->mapToScene(TaskTilePainter::cardArea().center()));
    ring_ = new StrobeRingItem;
    view_->canvasScene()->addItem(ring_);
    follow(0.0);
    pulse_.start();
    end_.start();  // restarted: the latest strobe has its full time
    return true;
}

void CanvasTaskStrobe::stop() {
    pulse_.stop();
    end_.stop();
    strobed_.reset();
    // Without the view the scene is gone too, and the ring with it.
    if (ring_ && view_) {
        if (ring_->scene()) ring_->scene()->removeItem(ring_);
        delete ring_;
    }
    ring_ = nullptr;
}

void CanvasTaskStrobe::follow(double strength) {
    if (!ring_ || !view_ || !strobed_) return;
    TaskTileItem* tile = view_->canvasScene()->tileFor(*strobed_);
    if (!tile) return stop();  // the task went away
    ring_->setPos(tile->pos());
    ring_->setStrength(strength, view_->canvasScene()->settings().primary);
}

}  // namespace fernhollow::ui
