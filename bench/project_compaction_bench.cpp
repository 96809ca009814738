#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/project_items/project_compactor.h"

// The rebuild of a compaction against a plain COPY FROM DATABASE of the same project into a fresh
// file. FERNHOLLOW_COMPACT_BENCH_ROWS sets the ledger's size (default 20,000,000 rows, about 1 GB
// before the scratch table is dropped).
namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

long rows() {
    const char* text = std::getenv("FERNHOLLOW_COMPACT_BENCH_ROWS");
    return text != nullptr ? std::atol(text) : 20'000'000;
}

struct BenchProject {
    fs::path dir = fs::temp_directory_path() / "fernhollow_compaction_bench";
    std::string path = (dir / "Bench.qxj").string();
    std::string pristine = (dir / "Pristine.qxj").string();

    BenchProject() {
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        setenv("XDG_DATA_HOME", (dir / "home").c_str(), 1);
        DuckDbManager manager;
        manager.openProject(pristine);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        const std::string n = std::to_string(rows());
        manager.execute("CREATE TABLE ledger AS SELECT range AS id, 'ACC-' || (range % 997) AS account, "
                        "CAST(range % 100000 AS DECIMAL(12,2)) / 7 AS amount, md5(CAST(range AS VARCHAR)) AS ref "
                        "FROM range(" + n + ")");
        manager.execute("CREATE TABLE scratch AS SELECT * FROM ledger");
        manager.execute("CHECKPOINT");
        manager.execute("DROP TABLE scratch");
        manager.closeProject();
    }
    void reset() {
        fs::copy_file(pristine, path, fs::copy_options::overwrite_existing);
        fs::remove(path + ".copy");
    }
};

BenchProject& project() {
    static BenchProject p;
    return p;
}

void BM_CompactionRebuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        project().reset();
        DuckDbManager manager;
        state.ResumeTiming();
        ProjectCompactor::rebuildDatabaseFileForCompaction(manager, project().path);
    }
    state.counters["bytes_before"] = static_cast<double>(fs::file_size(project().pristine));
    state.counters["bytes_after"] = static_cast<double>(fs::file_size(project().path));
}

// What "Compact Database" costs as a whole: CHECKPOINT, VACUUM, CHECKPOINT, the size figures and,
// since the vacuum gives nothing back here, the rebuild. The command runs on the project the user
// holds open, as the size figures before it are read.
void BM_CompactDatabase(benchmark::State& state) {
    bool rebuilt = false;
    for (auto _ : state) {
        state.PauseTiming();
        project().reset();
        DuckDbManager manager;
        manager.openProject(project().path);
        state.ResumeTiming();
        const auto before = DatabaseSizeStatsReader::load(manager, project().path);
        rebuilt = ProjectCompactor::compact(manager, project().path, before).rebuilt;
        state.PauseTiming();  // the project stays open after the command
        manager.closeProject();
        state.ResumeTiming();
    }
    state.counters["rebuilt"] = rebuilt ? 1 : 0;
}

void BM_PlainCopyFromDatabase(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        project().reset();
        DuckDbManager manager;
        state.ResumeTiming();
        manager.openProject(project().path);
        manager.execute("ATTACH '" + project().path + ".copy' AS target");
        manager.execute("COPY FROM DATABASE \"Bench\" TO target");
        manager.execute("DETACH target");
        manager.closeProject();
    }
}

BENCHMARK(BM_CompactionRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompactDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainCopyFromDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
