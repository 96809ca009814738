// Helpers of the benchmarks that time one import against DuckDB's own reader on a generated file.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>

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

}  // namespace bench_files
