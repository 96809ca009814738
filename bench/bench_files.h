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

}  // namespace bench_files
