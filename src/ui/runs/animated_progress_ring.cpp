/*
 * Draws a ring that turns for as long as the widget is visible. A looping animation runs from 0 to
 * 1 and stores each value in progress_, then asks for a repaint; paintEvent passes that value to
 * ProgressRingFrame, which gives the arcs to draw. Showing and hiding the widget start and stop
 * the animation.
 */
#include "ui/runs/animated_progress_ring.h"

#include <QPainter>
#include <QVariantAnimation>

#include "core/run_control/progress_ring_geometry.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

AnimatedProgressRing::AnimatedProgressRing(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    setObjectName("animatedProgressRing");
    setFixedSize(ProgressRingFrame::kSize, ProgressRingFrame::kSize);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(ProgressRingFrame::kPeriodMs);
    // A loop count of -1 repeats without end, so only hideEvent stops it.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
}

QSize AnimatedProgressRing::sizeHint() const { return {ProgressRingFrame::kSize, ProgressRingFrame::kSize}; }

void AnimatedProgressRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starting a stopped animation begins again at 0; starting one that already runs changes
    // nothing.
    animation_->start();
}

void AnimatedProgressRing::hideEvent(QHideEvent* event) {
    // Without this the timer would keep ticking for a ring nobody sees.
    animation_->stop();
    QWidget::hideEvent(event);
}

void AnimatedProgressRing::paintEvent(QPaintEvent*) {
    const auto frame = ProgressRingFrame::at(progress_, width(), height());
    // The standard palette's blue and light blue, as the ring has always been drawn.
    const QColor blue(0x21, 0x96, 0xF3);
    const QColor lightBlue(0x03, 0xA9, 0xF4);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The square around the circle, as drawArc wants it: centre 60, 60 and radius 50 give a box at
    // 10, 10 that is 100 wide and high.
    const QRectF box(frame.centreX - frame.radius, frame.centreY - frame.radius, 2 * frame.radius, 2 * frame.radius);
    for (const auto& arc : frame.arcs) {
        QColor colour = blue;
        switch (arc.colour) {
            case ProgressRingArc::Colour::mainFaint:
                colour.setAlphaF(0.10);
                break;
            case ProgressRingArc::Colour::main:
                break;
            case ProgressRingArc::Colour::accent:
                colour = lightBlue;
                break;
            case ProgressRingArc::Colour::highlight:
                // White at 204 of 255, which is 80 percent opaque, so the arc beneath shows
                // through.
                colour = QColor(255, 255, 255, 204);
                break;
        }
        // Round caps reach half the stroke width beyond each end of the arc.
        painter.setPen(QPen(colour, arc.strokeWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles counter-clockwise in sixteenths of a degree.
        painter.drawArc(box, static_cast<int>(-arc.startDegrees * 16), static_cast<int>(-arc.sweepDegrees * 16));
    }
}

}  // namespace fernhollow::ui
