#pragma once

#include <optional>

#include <QTimer>

#include "core/utils/qxj_status_log/poll_timer.h"

namespace fernhollow::ui {

// The status-log poll on the window's thread. `interval` replaces the one asked for (tests run
// the poll fast).
class QtPollTimer : public PollTimer {
public:
    explicit QtPollTimer(std::optional<std::chrono::milliseconds> interval = std::nullopt);

    void start(std::chrono::milliseconds interval, std::function<void()> onTick) override;
    void stop() override;
    bool isActive() const { return timer_.isActive(); }

private:
    std::optional<std::chrono::milliseconds> interval_;
    QTimer timer_;
    std::function<void()> onTick_;
};

}  // namespace fernhollow::ui
