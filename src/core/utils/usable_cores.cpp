/*
 * Counts the CPUs in the process's affinity mask on the first call and returns that same number
 * from then on.
 */
#include "core/utils/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace fernhollow {

unsigned usableCores() {
    static const unsigned cores = [] {
        // hardware_concurrency() may return 0 for "unknown"; at least 1 also keeps the clamp
        // bounds in order.
        const unsigned online = std::max(1u, std::thread::hardware_concurrency());
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) != 0) return online;
        return std::clamp(static_cast<unsigned>(CPU_COUNT(&set)), 1u, online);
    }();
    return cores;
}

}  // namespace fernhollow
