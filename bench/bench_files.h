// Helpers of the benchmarks that time one import against DuckDB's own reader on a generated file.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>

#include <sys/resource.h>

namespace bench_files {

// The size wanted from the environment variable `name`, else `fallback`.
inline long sizeFromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text ? std::atol(text) : fallback;
}

inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Adds the times of `a` and `b` to their totals, `a` first on even turns and `b` first on odd
// ones, so that neither always meets the warmer file cache.
inline void timeInTurn(long turn, const std::function<void()>& a, double& aTotal, const std::function<void()>& b,
                       double& bTotal) {
    if (turn % 2 == 0) {
        aTotal += secondsOf(a);
        bTotal += secondsOf(b);
    } else {
        bTotal += secondsOf(b);
        aTotal += secondsOf(a);
    }
}

// What a piece of work took on the clock and on the processor (every thread of the process, user
// and system): on a machine others share, the clock follows their load and the processor time
// mostly does not.
struct Spent {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

inline double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline void spendOn(const std::function<void()>& work, Spent& total) {
    const double cpuBefore = processCpuSeconds();
    total.wallSeconds += secondsOf(work);
    total.cpuSeconds += processCpuSeconds() - cpuBefore;
}

// As timeInTurn, with the processor time beside the clock's.
inline void spendInTurn(long turn, const std::function<void()>& a, Spent& aTotal, const std::function<void()>& b,
                        Spent& bTotal) {
    if (turn % 2 == 0) {
        spendOn(a, aTotal);
        spendOn(b, bTotal);
    } else {
        spendOn(b, bTotal);
        spendOn(a, aTotal);
    }
}

}  // namespace bench_files
