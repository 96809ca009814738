/*
 * Draws a pulsing frame around a control while the tour waits on one step. The frame is a sibling
 * of the control, laid over it, so the control itself is not altered. Notices from the controller
 * and the control's show and hide events run refresh(), which starts or stops the pulse, while
 * move and resize events only bring the frame along. The animation's value feeds paintEvent(),
 * which turns it into opacity. The controller and the control are held by reference and plain
 * pointer, so both must be there as long as the frame uses them.
 */
#include "ui/tour/ftx_step_highlight.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "core/tour/ftx_controller.h"

namespace fernhollow::ui {
namespace {

constexpr int kReach = 5;  // the frame's room around the control, for the glow
constexpr int kHalfPeriodMs = 900;

}  // namespace

FtxStepHighlight::FtxStepHighlight(FtxStepId step, QWidget* control)
    : FtxStepHighlight(FtxController::instance(), step, control) {}

FtxStepHighlight::FtxStepHighlight(FtxController& tour, FtxStepId step, QWidget* control)
    : QWidget(control->parentWidget()), tour_(tour), step_(step), control_(control), pulse_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("ftxStepHighlight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // 0 to 1 and back, for as long as it lives.
    pulse_->setDuration(2 * kHalfPeriodMs);
    // The value rises for 900 ms and falls for 900 ms: at 450 ms it is 0.5, at 900 ms 1, at 1350
    // ms 0.5 again.
    pulse_->setKeyValueAt(0, 0.0);
    pulse_->setKeyValueAt(0.5, 1.0);
    pulse_->setKeyValueAt(1, 0.0);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    control_->installEventFilter(this);
    listenerId_ = tour_.addListener([this] { refresh(); });
    refresh();
}

FtxStepHighlight::~FtxStepHighlight() { tour_.removeListener(listenerId_); }

bool FtxStepHighlight::isPulsing() const {
    return tour_.active() && !tour_.stepSucceeded() && tour_.currentStep() == step_;
}

double FtxStepHighlight::pulse() const { return pulse_->currentValue().toDouble(); }

void FtxStepHighlight::refresh() {
    const bool on = isPulsing() && control_->isVisible();
    if (on) {
        if (pulse_->state() != QAbstractAnimation::Running) pulse_->start();
        follow();
        show();
        raise();
    } else {
        pulse_->stop();
        hide();
    }
}

// Both geometries are in the parent's coordinates, so no mapping is needed: a control of 100 by 30
// gets a frame widget of 110 by 40.
void FtxStepHighlight::follow() { setGeometry(control_->geometry().adjusted(-kReach, -kReach, kReach, kReach)); }

bool FtxStepHighlight::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                follow();
                break;
            case QEvent::Show:
            case QEvent::Hide:
                refresh();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FtxStepHighlight::paintEvent(QPaintEvent*) {
    const double v = pulse();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The line's centre lies 3.75 inside the widget, which is 1.25 outside the control. With the
    // 2.5 wide pen its inner edge just meets the control's edge and covers nothing of it.
    const QRectF frame = QRectF(rect()).adjusted(kReach - 1.25, kReach - 1.25, -(kReach - 1.25), -(kReach - 1.25));
    // The glow: light amber, fading outwards.
    for (int i = kReach; i >= 1; --i) {
        QColor glow(0xFF, 0xE0, 0x82);
        // At the peak (v = 1) the ring next to the border has alpha 0.5 * 5/6, about 0.42, and the
        // outermost 0.5 * 1/6, about 0.08. At v = 0 the glow is gone.
        glow.setAlphaF(0.5 * v * (1.0 - static_cast<double>(i) / (kReach + 1)));
        painter.setPen(QPen(glow, 1.0));
        painter.drawRoundedRect(frame.adjusted(-i, -i, i, i), 8 + i, 8 + i);
    }
    QColor border(0xFF, 0xCA, 0x28);
    // The border never falls below 0.45, so the control stays marked at the low point of the
    // pulse.
    border.setAlphaF(0.45 + 0.55 * v);
    painter.setPen(QPen(border, 2.5));
    painter.drawRoundedRect(frame, 8, 8);
}

}  // namespace fernhollow::ui
