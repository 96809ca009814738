#include "ui/acl/run/qt_poll_timer.h"

namespace fernhollow::ui {

QtPollTimer::QtPollTimer(std::optional<std::chrono::milliseconds> interval) : interval_(interval) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Copy: a tick may stop or restart the timer.
        if (auto tick = onTick_) tick();
    });
}

void QtPollTimer::start(std::chrono::milliseconds interval, std::function<void()> onTick) {
    onTick_ = std::move(onTick);
    timer_.start(interval_.value_or(interval));
}

void QtPollTimer::stop() { timer_.stop(); }

}  // namespace fernhollow::ui
