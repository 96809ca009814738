// A stored script of N small statements run through the batch runner (--batch --run-script) against the
// same statements through the raw DuckDB C API, each on a fresh project: the runner's cost per statement
// must not grow with the statements already run.
#include <benchmark/benchmark.h>

#include <duckdb.h>

#include <filesystem>
#include <string>

#include "core/cli/qxj_batch_runner.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/duckdb/startup_logger.h"
#include "core/sql_executor/sql_text.h"
#include "bench_ratios.h"

namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

// Table names repeat every ten statements, so at most ten tables exist however long the script is.
// Statement 12 becomes "CREATE OR REPLACE TABLE s2 AS SELECT 12 AS x;".
std::string scriptOf(int statements) {
    std::string script;
    for (int k = 0; k < statements; ++k) {
        script += "CREATE OR REPLACE TABLE s" + std::to_string(k % 10) + " AS SELECT " + std::to_string(k) + " AS x;\n";
    }
    return script;
}

// The static initializer runs once per process: the first call clears what an earlier run left,
// and later calls only return the path.
fs::path folder() {
    static const fs::path dir = [] {
        fs::path path = fs::temp_directory_path() / "fernhollow_script_bench";
        fs::remove_all(path);
        fs::create_directories(path / "home");
        setenv("XDG_DATA_HOME", (path / "home").c_str(), 1);
        return path;
    }();
    return dir;
}

// With a null script the returned path has no file, and duckdb_open then creates an empty
// database. Otherwise the project gets its schema and one script named 'Bench', the name
// BatchRunScript passes to --run-script.
std::string freshProject(const std::string& name, const std::string* script) {
    const std::string path = (folder() / name).string();
    fs::remove(path);
    // DuckDB keeps its write-ahead log beside the database under this name. A leftover log must
    // not meet the new file of the same name.
    fs::remove(path + ".wal");
    if (!script) return path;
    DuckDbManager manager;
    manager.openProject(path);
    FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    manager.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s1', 'Bench', '" +
                    sql_text::escapeSingleQuotes(*script) + "')");
    // Closed here so that the runner's own manager can open the file afterwards.
    manager.closeProject();
    return path;
}

// Building the project and parsing the arguments are untimed. The manager lives inside the loop
// body, so its construction and destruction are timed, as opening and closing are in RawRunScript.
void BatchRunScript(benchmark::State& state) {
    const std::string script = scriptOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshProject("Script.qxj", &script);
        const auto args = QxjCliArgs::parse({path, "--run-script", "Bench", "--batch"});
        state.ResumeTiming();
        DuckDbManager manager;
        if (QxjBatchRunner::run(args, StartupLogger::instance(), manager) != 0) state.SkipWithError("the run failed");
    }
    // Counts statements rather than runs, so the rates for 100 and 10,000 statements can be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Builds the same statements as scriptOf, but one at a time inside the timed part, and sends them
// over a single connection.
void RawRunScript(benchmark::State& state) {
    const int statements = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshProject("Raw.qxj", nullptr);
        state.ResumeTiming();
        duckdb_database db;
        duckdb_connection connection;
        duckdb_open(path.c_str(), &db);
        duckdb_connect(db, &connection);
        for (int k = 0; k < statements; ++k) {
            const std::string sql =
                "CREATE OR REPLACE TABLE s" + std::to_string(k % 10) + " AS SELECT " + std::to_string(k) + " AS x;";
            duckdb_result result;
            if (duckdb_query(connection, sql.c_str(), &result) != DuckDBSuccess)
                state.SkipWithError(duckdb_result_error(&result));
            // The error text belongs to the result, so it is read before this call. A failed
            // query's result needs destroying too.
            duckdb_destroy_result(&result);
        }
        duckdb_disconnect(&connection);
        duckdb_close(&db);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// One iteration each, since every iteration needs a newly built project. The counts rise tenfold,
// which makes a cost that grows with earlier statements visible.
BENCHMARK(BatchRunScript)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(RawRunScript)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(100)->Arg(1000)->Arg(10000);

int main(int argc, char** argv) {
    // Each row pairs both benchmarks at one statement count, so the names must follow the Arg
    // values registered above.
    return bench_ratios::run(argc, argv,
                             {{"BatchRunScript/100", "RawRunScript/100", 1.0, 100},
                              {"BatchRunScript/1000", "RawRunScript/1000", 1.0, 1000},
                              {"BatchRunScript/10000", "RawRunScript/10000", 1.0, 10000}});
}
