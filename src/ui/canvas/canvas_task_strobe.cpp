/*
 * Pulses an orange ring around one tile for a limited time. strobe() finds the tile, ends any
 * earlier run, pans the view, puts a ring into the scene and starts a looping animation and a
 * single-shot timer. Each animation value goes to follow(), which looks the tile up again by id,
 * so the ring keeps up with a moved tile and ends with a removed one. The timer ends the run
 * through stop(), which is also the one place that deletes the ring.
 */
#include "ui/canvas/canvas_task_strobe.h"

#include <algorithm>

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

    void setStrength(double strength) {
        strength_ = std::clamp(strength, 0.0, 1.0);
        update();
    }
    QRectF boundingRect() const override { return TaskTilePainter::cardArea().adjusted(-30, -30, 30, 30); }
    // The located look: an orange border that darkens and thickens with the pulse, in an orange glow.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(Qt::NoBrush);
        const double s = strength_;
        const QRectF card = TaskTilePainter::cardArea();
        const QColor orange(0xFF, 0x98, 0x00), dark(0xE6, 0x51, 0x00);
        const double spread = 2 + 5 * s, blur = 10 + 14 * s;
        const int rings = 8;
        // Outermost ring first and faintest: the fade factor is 1/9 at i = 8 and 8/9 at i = 1. The
        // pen is 1 wider than the step between rings, so neighbours overlap without gaps.
        for (int i = rings; i >= 1; --i) {
            const double out = spread + blur * i / rings;
            QColor glow = orange;
            glow.setAlphaF((0.35 + 0.45 * s) * (1.0 - double(i) / (rings + 1)) / 3.0);
            painter->setPen(QPen(glow, blur / rings + 1));
            painter->drawRoundedRect(card.adjusted(-out, -out, out, out), 10 + out, 10 + out);
        }
        // Blends each channel from orange to dark by s; red, for example, goes from 255 through
        // 242 at s = 0.5 to 230.
        const QColor border(int(orange.red() + (dark.red() - orange.red()) * s),
                            int(orange.green() + (dark.green() - orange.green()) * s),
                            int(orange.blue() + (dark.blue() - orange.blue()) * s));
        painter->setPen(QPen(border, 2.5 + 2.5 * s));
        painter->drawRoundedRect(card, 10, 10);
    }

private:
    double strength_ = 0.0;
};

CanvasTaskStrobe::CanvasTaskStrobe(FlowCanvasView* view, QObject* parent) : QObject(parent), view_(view) {
    // Forwards and backwards: one pulse out, one back, as one loop.
    pulse_.setDuration(2 * kPulseMs);
    // The value climbs from 0 to 1 in 450 ms and is back at 0 after 900 ms. The loop has no end of
    // its own; end_ cuts it at 2800 ms, 100 ms into the fourth pulse.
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

// The scene holds the ring, so it would stay on the canvas if it weren't taken out here.
CanvasTaskStrobe::~CanvasTaskStrobe() { stop(); }

double CanvasTaskStrobe::strength() const { return isActive() ? pulse_.currentValue().toDouble() : 0.0; }

bool CanvasTaskStrobe::strobe(const std::string& taskId) {
    if (!view_) return false;
    TaskTileItem* tile = view_->canvasScene()->tileFor(taskId);
    if (!tile) return false;
    // Called only once the new tile is found: a strobe for an unknown task returns false and
    // leaves the running one alone.
    stop();
    strobed_ = taskId;
    view_->panTo(tile->mapToScene(TaskTilePainter::cardArea().center()));
    ring_ = new StrobeRingItem;
    view_->canvasScene()->addItem(ring_);
    // Places the ring on the tile before the animation starts.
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
        // removeItem() hands ownership back to the caller, hence the delete after it.
        if (ring_->scene()) ring_->scene()->removeItem(ring_);
        delete ring_;
    }
    ring_ = nullptr;
}

void CanvasTaskStrobe::follow(double strength) {
    if (!ring_ || !view_ || !strobed_) return;
    TaskTileItem* tile = view_->canvasScene()->tileFor(*strobed_);
    // stop() deletes the ring, so ring_ must not be used after this.
    if (!tile) return stop();  // the task went away
    ring_->setPos(tile->pos());
    ring_->setStrength(strength);
}

}  // namespace fernhollow::ui
