#pragma once

#include <chrono>
#include <cstdint>

namespace fernhollow {

// Microseconds since 1970-01-01 UTC, now.
inline int64_t utcNowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace fernhollow
