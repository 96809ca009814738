#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace fernhollow {

// `at` in the machine's local time zone, by a strftime format ("2026-12-16 13:20:05" by default).
std::string localTimestampText(std::time_t at, const char* format = "%Y-%m-%d %H:%M:%S");
// "2026-12-16T13:20:05.123456": local time with six decimals of the second.
std::string localIsoTimestampMicros(std::chrono::system_clock::time_point at);

}  // namespace fernhollow
