/*
 * Draws a three-quarter arc over a faint full ring and turns it with a timer that the show and
 * hide events start and stop.
 */
#include "ui/shell/busy_spinner.h"

#include <QPainter>

#include "ui/shell/theme.h"

namespace fernhollow::ui {

BusySpinner::BusySpinner(int diameter, QWidget* parent, qreal stroke)
    : QWidget(parent), diameter_(diameter), stroke_(stroke > 0 ? stroke : diameter / 9.0) {
    setFixedSize(diameter, diameter);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Sixty steps of 6 degrees make one turn, roughly a second at 16 ms a step.
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

void BusySpinner::showEvent(QShowEvent*) { timer_.start(); }
void BusySpinner::hideEvent(QHideEvent*) { timer_.stop(); }

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = stroke_;
    // Half the pen width falls outside the drawn path, so without this inset the widget's edge
    // would clip the ring.
    const QRectF box = QRectF(rect()).adjusted(pen / 2 + 1, pen / 2 + 1, -pen / 2 - 1, -pen / 2 - 1);
    QColor track = Theme::instance().color(ColorRole::primary);
    track.setAlphaF(0.18f);
    p.setPen(QPen(track, pen));
    p.drawEllipse(box);
    QPen arc(Theme::instance().color(ColorRole::primary), pen, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    // Angles are in sixteenths of a degree and count counter-clockwise, so the minus sign turns
    // the arc clockwise.
    p.drawArc(box, -angle_ * 16, 270 * 16);
}

}  // namespace fernhollow::ui
