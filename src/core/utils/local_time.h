#pragma once

#include <ctime>
#include <string>

namespace fernhollow {

// "2026-12-16 13:20:05" in the machine's local time zone.
std::string localTimestampText(std::time_t at);

}  // namespace fernhollow
