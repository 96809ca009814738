#include <benchmark/benchmark.h>

#include "core/utils/build_info.h"

// Keeps the bench folder built; real benchmarks sit beside it.
static void BM_DuckDbVersion(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(fernhollow::duckDbLibraryVersion());
}
BENCHMARK(BM_DuckDbVersion);
