#pragma once

#include <chrono>
#include <functional>

namespace fernhollow {

// A periodic timer on the caller's thread: the window drives it with a QTimer, tests tick it by
// hand. Ticks run one after another on that thread.
class PollTimer {
public:
    virtual ~PollTimer() = default;
    // Starts (or restarts) calling onTick every interval until stop().
    virtual void start(std::chrono::milliseconds interval, std::function<void()> onTick) = 0;
    virtual void stop() = 0;
};

}  // namespace fernhollow
