#include "core/utils/local_time.h"

namespace fernhollow {

std::string localTimestampText(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

}  // namespace fernhollow
