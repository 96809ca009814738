/*
 * Loops a linear 0-to-2 ramp while follow() reports a hover, and value() folds it into an eased
 * rise and fall for the owner to read on each ticked.
 */
#include "ui/importers/report_hover_pulse.h"

#include <algorithm>

#include <QEasingCurve>
#include <QVariantAnimation>

namespace fernhollow::ui {

ReportHoverPulse::ReportHoverPulse(QObject* parent) : QObject(parent), animation_(new QVariantAnimation(this)) {
    // 0 to 2 is one way up and one way down; value() folds and eases it.
    animation_->setStartValue(0.0);
    animation_->setEndValue(2.0);
    animation_->setDuration(2 * kOneWayMs);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, &ReportHoverPulse::ticked);
}

void ReportHoverPulse::follow(bool hovered) {
    if (hovered) {
        if (animation_->state() != QAbstractAnimation::Running) animation_->start();
        return;
    }
    // Already at rest, so repeated follow(false) calls cause no repaint.
    if (animation_->state() == QAbstractAnimation::Stopped && animation_->currentTime() == 0) return;
    animation_->stop();
    animation_->setCurrentTime(0);
    // Lets the owner paint once more, now with value() at 0.
    emit ticked();
}

bool ReportHoverPulse::isRunning() const { return animation_->state() == QAbstractAnimation::Running; }

double ReportHoverPulse::value() const {
    if (!isRunning()) return 0.0;
    const double raw = animation_->currentValue().toDouble();
    // Raw 0.5 and raw 1.5 both give phase 0.5, one rising, one falling.
    const double phase = raw <= 1.0 ? raw : 2.0 - raw;
    return QEasingCurve(QEasingCurve::InOutSine).valueForProgress(std::clamp(phase, 0.0, 1.0));
}

}  // namespace fernhollow::ui
