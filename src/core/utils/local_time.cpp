/*
 * Formats points in time as local text; the microsecond form splits off the fraction, formats the
 * whole seconds through the general function and appends the digits.
 */
#include "core/utils/local_time.h"

#include <cstdio>

namespace fernhollow {

std::string localTimestampText(std::time_t at, const char* format) {
    std::tm local{};
    // The reentrant form fills a caller-owned struct, so threads do not share a result.
    localtime_r(&at, &local);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

std::string localIsoTimestampMicros(std::chrono::system_clock::time_point at) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    // Floor division, so a time before 1970 keeps a fraction in 0..999999.
    std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    long long fraction = micros % 1000000;
    // For -1 microsecond, division gives 0 and remainder -1, corrected to second -1 and fraction
    // 999999.
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%06lld", fraction);
    return localTimestampText(seconds, "%Y-%m-%dT%H:%M:%S") + digits;
}

}  // namespace fernhollow
