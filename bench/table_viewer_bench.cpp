/*
 * Creates one large table and times windows, filters and sorts on it through TableViewerLoader,
 * next to plain DuckDB queries for the same row ranges. All benchmarks share the project built by
 * the first call to project() and the DuckDbManager instance opened there. Each one calls
 * project() ahead of its timed loop, which keeps the table's creation out of the results. Window
 * benchmarks take a position of 0, 1 or 2 and turn it into a row offset with the same formula, so
 * loader and plain query can be compared at equal places.
 */
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/table_viewer/table_viewer_loader.h"

// The table viewer on a 10,000,000-row ledger: a full load (schema, count, first window), a window
// at the start, middle and end, a filter change with its count, the first sort and sorted windows
// after it; and DuckDB running the same window queries alone, for the ratios.
namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

constexpr int64_t kRows = 10'000'000;

struct BenchProject {
    fs::path dir = fs::temp_directory_path() / "fernhollow_table_viewer_bench";
    std::string path = (dir / "Viewer.qxj").string();
    BenchProject() {
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        setenv("XDG_DATA_HOME", (dir / "home").c_str(), 1);
        auto& manager = DuckDbManager::instance();
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        // range = 1 gives id 2, 'Account 1', amount 79.19 and 2024-01-02. As 7919 shares no factor
        // with 1,000,000, each million rows takes every amount from 0.00 to 9999.99 once, so ten
        // rows share each amount.
        manager.execute("CREATE TABLE \"Ledger 2024\" AS SELECT range + 1 AS id, 'Account ' || (range % 5000) AS account, "
                        "((range * 7919) % 1000000 / 100.0)::DECIMAL(18,2) AS amount, DATE '2024-01-01' + "
                        "(range % 366)::INTEGER AS posted FROM range(" + std::to_string(kRows) + ")");
    }
};

BenchProject& project() {
    static BenchProject p;
    return p;
}

// where is a bare condition without the WHERE keyword, as in "amount > 9000". The table name must
// match the one BenchProject creates.
TableViewerRequest request(std::string where = {}, std::optional<TableViewerQuickSort> sort = std::nullopt) {
    return {"Ledger 2024", std::move(where), std::move(sort)};
}

void BM_FullLoad(benchmark::State& state) {
    auto& p = project();
    for (auto _ : state) benchmark::DoNotOptimize(TableViewerLoader::load(DuckDbManager::instance(), p.path, request()));
}

void BM_Window(benchmark::State& state) {
    auto& p = project();
    // Positions 0, 1 and 2 give offsets 0, 4,999,900 and 9,999,800, so the last window ends
    // exactly at row 10,000,000. Multiplying before dividing keeps the middle position from
    // needing a fraction.
    const int64_t start = state.range(0) * (kRows - 200) / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(TableViewerLoader::loadWindow(DuckDbManager::instance(), p.path, request(), start, start + 200));
}

void BM_DuckDbWindowAlone(benchmark::State& state) {
    // Called only so that the table exists and the database is open; the query needs nothing from
    // the returned object.
    project();
    const int64_t start = state.range(0) * (kRows - 200) / 2;
    const auto sql = "SELECT * FROM \"Ledger 2024\" LIMIT 200 OFFSET " + std::to_string(start);
    for (auto _ : state) benchmark::DoNotOptimize(DuckDbManager::instance().query(sql));
}

void BM_FilterChangeWithCount(benchmark::State& state) {
    // The filter below keeps amounts from 9000.01 to 9999.99: 99,999 values with ten rows each, so
    // 999,990 rows, about a tenth of the table.
    auto& p = project();
    for (auto _ : state)
        benchmark::DoNotOptimize(TableViewerLoader::load(DuckDbManager::instance(), p.path, request("amount > 9000")));
}

// The first sort: schema, count, the kept sort order and its first window.
void BM_FirstSort(benchmark::State& state) {
    auto& p = project();
    const auto sort = TableViewerQuickSort{"amount", false};
    for (auto _ : state) benchmark::DoNotOptimize(TableViewerLoader::load(DuckDbManager::instance(), p.path, request({}, sort)));
}

// Windows after the first sort, through the kept order.
void BM_SortedWindow(benchmark::State& state) {
    auto& p = project();
    const int64_t start = state.range(0) * (kRows - 200) / 2;
    const auto sort = TableViewerQuickSort{"amount", false};
    // This untimed load uses the same sort as the loop, so the first timed window does not pay for
    // the first sort.
    TableViewerLoader::load(DuckDbManager::instance(), p.path, request({}, sort));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TableViewerLoader::loadWindow(DuckDbManager::instance(), p.path, request({}, sort), start, start + 200));
}

// Every iteration sends the full ORDER BY query again, in contrast to BM_SortedWindow, whose sort
// is prepared before its loop.
void BM_DuckDbSortedWindowAlone(benchmark::State& state) {
    project();
    const int64_t start = state.range(0) * (kRows - 200) / 2;
    const auto sql = "SELECT * FROM \"Ledger 2024\" ORDER BY amount DESC LIMIT 200 OFFSET " + std::to_string(start);
    for (auto _ : state) benchmark::DoNotOptimize(DuckDbManager::instance().query(sql));
}

}  // namespace

BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond);
// Keep these positions equal to those of the plain queries, or the pairs no longer match. A
// position of 3 would start at 14,999,700, past the end of the table.
BENCHMARK(BM_Window)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuckDbWindowAlone)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterChangeWithCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedWindow)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuckDbSortedWindowAlone)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
