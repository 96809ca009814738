/*
 * Measures the time the application's batch runner adds to DuckDB's own work on the same SQL. Two
 * fixtures, each built on first use, write a temporary project file with source tables and a
 * stored flow, and generate from the same task list the script that the raw side replays. The
 * batch side finds the flow by its name through command-line arguments; the raw side splits the
 * script and sends each statement through the C API. Both open the same file anew on each pass, so
 * one side must have closed it before the other begins.
 */
#include <benchmark/benchmark.h>

#include <duckdb.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

#include "bench_files.h"
#include "bench_ratios.h"
#include "core/cli/qxj_batch_runner.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/duckdb/startup_logger.h"
#include "core/models/app_settings.h"
#include "core/models/flow_task_entry.h"
#include "core/sql_executor/sql_statement_splitter.h"
#include "core/sql_executor/sql_text.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/sql_generators/sql_generator.h"

// A ten-task flow over a 10,000,000-row table (Open Table, Extract, Sort, Summarize, Duplicates,
// Benford, Statistics, a second Open Table, Join, Export to Delimited), run through the batch
// runner against DuckDB replaying the same generated statements through the raw C API in one
// process; and a Join of thousands of equal field names, the same two ways.
namespace {

using namespace fernhollow;

constexpr long kRows = 10'000'000;

// The name serves as the output table's name too, which is how the tasks and the generated script
// come to speak of Task000, Task001 and so on.
AnalyticsTask flowTask(const std::string& id, const std::string& type, const std::string& name, double y,
                       const std::string& inputData) {
    AnalyticsTask task(id, type, "", 0, name, Point{0, y});
    task.inputData = inputData;
    task.outputTableName = name;
    return task;
}

// Holds the stored flow and the generated script. Both come from the one task list in the
// constructor, so a change to a task reaches the batch run and the raw run alike.
struct BenchProject {
    std::filesystem::path dir;
    std::string path;
    std::string script;  // the flow's generated script, for the raw run

    BenchProject() {
        // One folder per process: two runs of this bench at once must not share a project.
        dir = std::filesystem::temp_directory_path() / ("fernhollow_batch_bench_" + std::to_string(getpid()));
        // Clears a folder left by an earlier process that had the same id.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "home");
        // Set for the whole process and before any manager is made, so that whatever follows
        // XDG_DATA_HOME uses this folder and not the user's own data. WideJoinProject points it at
        // its own folder when it is first used.
        setenv("XDG_DATA_HOME", (dir / "home").c_str(), 1);
        path = (dir / "Bench.qxj").string();

        std::vector<AnalyticsTask> tasks = {
            flowTask("t0", "Open Table", "Task000", 0, "big"),
            flowTask("t1", "Extract Data", "Task001", 100, ""),
            flowTask("t2", "Sort Data", "Task002", 200, "amount DESC, id"),
            flowTask("t3", "Summarize", "Task003", 300, "region|amount||1"),
            flowTask("t4", "Duplicates", "Task004", 400,
                     "docno|id|DR|{\"rules\":[{\"field\":\"docno\",\"compareType\":\"exact\"}],"
                     "\"includeFieldMatchScores\":false}"),
            flowTask("t5", "Benford Analysis", "Task005", 500, "amount|1"),
            flowTask("t6", "Statistics", "Task006", 600, "amount"),
            flowTask("t7", "Open Table", "Task007", 700, "regions"),
            flowTask("t8", "Join Table", "Task008", 800, "region|region|INNER|t1|t7|id,amount,region|manager"),
            flowTask("t9", "Export to Delimited", "Task009", 900, (dir / "summary.csv").string()),
        };
        // Must be set before the tasks are written to JSON and to the script below. Of the amounts
        // 0 to 999, 334 are multiples of 3, so 666 in 1,000 rows pass: 6,660,000 of the
        // 10,000,000.
        tasks[1].filter = "amount % 3 <> 0";
        // Source and target ids. The Join t8 has two sources, t1 and t7, and its input data names
        // the same two ids.
        const std::vector<std::pair<std::string, std::string>> links = {
            {"t0", "t1"}, {"t1", "t2"}, {"t1", "t3"}, {"t0", "t4"}, {"t0", "t5"},
            {"t0", "t6"}, {"t1", "t8"}, {"t7", "t8"}, {"t3", "t9"}};
        nlohmann::ordered_json doc;
        doc["tasks"] = nlohmann::ordered_json::array();
        doc["connections"] = nlohmann::ordered_json::array();
        std::vector<TaskConnection> connections;
        // Each link goes into the stored JSON for the batch run and into the connections for the
        // script, which keeps the two graphs equal.
        for (const auto& [from, to] : links) {
            doc["connections"].push_back({{"sourceTaskId", from}, {"targetTaskId", to}});
            connections.emplace_back(from, to, 0);
        }
        for (const auto& t : tasks) doc["tasks"].push_back(FlowTaskEntry::toJson(t));

        DuckDbManager manager;
        manager.openProject(path);
        // Run before the INSERT into qxj_meta.flows below, which needs that table.
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        // 7 and 1000 share no factor, so each of the 1,000 amounts occurs 10,000 times. The
        // document numbers are drawn from 4,000,000 keys, fewer than the rows, so that Duplicates
        // has plenty to find.
        manager.execute("CREATE TABLE big AS SELECT i AS id, i * 7 % 1000 AS amount, 'r' || (i % 5) AS region, "
                        "'K' || (hash(i * 3) % 4000000) AS docno FROM range(" + std::to_string(kRows) + ") r(i)");
        // One row for each of the regions r0 to r4, so the inner Join keeps each extracted row
        // exactly once.
        manager.execute("CREATE TABLE regions AS SELECT 'r' || i AS region, 'manager ' || i AS manager FROM range(5) r(i)");
        // The flow's name here is the one the benchmarks pass to --run-flow. Single quotes in the
        // JSON are doubled so that it stays one SQL literal.
        manager.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f1', 'Bench', '" +
                        sql_text::escapeSingleQuotes(doc.dump()) + "')");
        // These pointers refer into the tasks vector, which must not grow or shrink until the
        // script has been generated.
        std::vector<AnalyticsTask*> all;
        for (auto& t : tasks) all.push_back(&t);
        script = SqlGenerator::generateSqlCode(VisualFlowSqlRunner::buildModelTasks(all, connections), "Bench",
                                               AppSettings{}, std::nullopt, std::string("Bench.qxj"), path);
        // Releases the file, which the benchmarks open again through managers and connections of
        // their own.
        manager.closeProject();
    }
    ~BenchProject() { std::filesystem::remove_all(dir); }
};

// Built on the first call, so a run filtered to other benchmarks does not make the large table;
// the folder is removed when the process ends.
BenchProject& project() {
    static BenchProject instance;
    return instance;
}

void BM_BatchRunnerFlow(benchmark::State& state) {
    auto& p = project();
    const auto args = QxjCliArgs::parse({p.path, "--run-flow", "Bench", "--batch"});
    for (auto _ : state) {
        // A new manager for each pass puts opening and closing the project into the time, as the
        // raw run's are. The project file is not rebuilt between passes.
        DuckDbManager manager;
        const int code = QxjBatchRunner::run(args, StartupLogger::instance(), manager);
        if (code != 0) state.SkipWithError("the batch run failed");
    }
}

// Drops the pieces that hold only comments or blanks. Callers do this before their timed loop, so
// splitting the script is not charged to the raw side.
std::vector<std::string> scriptStatements(const std::string& script) {
    std::vector<std::string> statements;
    for (const auto& statement : SqlStatementSplitter::splitStatements(script)) {
        if (!isCommentOrBlankOnly(statement)) statements.push_back(statement);
    }
    return statements;
}

// The script's statements through the C API alone, with the checkpoint a batch run closes with.
void runRawStatementsOnce(benchmark::State& state, const std::string& path, const std::vector<std::string>& statements) {
    duckdb_database db;
    duckdb_connection connection;
    if (duckdb_open(path.c_str(), &db) != DuckDBSuccess) throw std::runtime_error("open failed");
    duckdb_connect(db, &connection);
    for (const auto& statement : statements) {
        duckdb_result result;
        // A failed statement marks the benchmark as failed, and the rest still run. The message
        // belongs to the result, so it is read before the result is destroyed, which the C API
        // asks for after a failure too.
        if (duckdb_query(connection, statement.c_str(), &result) != DuckDBSuccess)
            state.SkipWithError(duckdb_result_error(&result));
        duckdb_destroy_result(&result);
    }
    duckdb_result checkpoint;
    duckdb_query(connection, "CHECKPOINT", &checkpoint);
    duckdb_destroy_result(&checkpoint);
    // The connection goes before the database; closing is what lets the next pass open the file.
    duckdb_disconnect(&connection);
    duckdb_close(&db);
}

void runRawStatements(benchmark::State& state, const std::string& path, const std::string& script) {
    const auto statements = scriptStatements(script);
    for (auto _ : state) runRawStatementsOnce(state, path, statements);
}

// The batch run and the raw run of the same statements in pairs, taking turns at going first,
// so that a machine whose load changes meets both alike: the ratio is the application's overhead,
// the median of the pairs' ratios (each pair met the same load).
void BM_BatchRunnerFlowAgainstRawInPairs(benchmark::State& state) {
    auto& p = project();
    const auto args = QxjCliArgs::parse({p.path, "--run-flow", "Bench", "--batch"});
    const auto statements = scriptStatements(p.script);
    bench_files::Spent ours;
    bench_files::Spent raw;
    std::vector<double> pairRatios;
    long turn = 0;
    for (auto _ : state) {
        // spendInTurn only adds to the totals, so copies taken before the pair give this pair's
        // own times by subtraction.
        const bench_files::Spent oursBefore = ours;
        const bench_files::Spent rawBefore = raw;
        bench_files::spendInTurn(
            turn++,
            [&] {
                // Made and destroyed inside the timed work, so its teardown counts as the batch
                // run's and is over before the raw run opens the same file.
                DuckDbManager manager;
                if (QxjBatchRunner::run(args, StartupLogger::instance(), manager) != 0)
                    state.SkipWithError("the batch run failed");
            },
            ours, [&] { runRawStatementsOnce(state, p.path, statements); }, raw);
        const double oursWall = ours.wallSeconds - oursBefore.wallSeconds;
        const double rawWall = raw.wallSeconds - rawBefore.wallSeconds;
        const double oursCpu = ours.cpuSeconds - oursBefore.cpuSeconds;
        const double rawCpu = raw.cpuSeconds - rawBefore.cpuSeconds;
        pairRatios.push_back(oursWall / rawWall);
        std::fprintf(stderr, "pair %ld: batch %.3f s (cpu %.2f s), raw %.3f s (cpu %.2f s): ratio %.3f, cpu ratio %.3f\n",
                     turn, oursWall, oursCpu, rawWall, rawCpu, oursWall / rawWall, oursCpu / rawCpu);
    }
    const double n = static_cast<double>(state.iterations());
    // Both the median and the worst pair rely on this order. Ratios 1.02, 1.30, 1.01, 1.04 and
    // 1.03 sort to a median of 1.03 (index 5 / 2 = 2) and a worst of 1.30.
    std::sort(pairRatios.begin(), pairRatios.end());
    state.counters["batch_s"] = ours.wallSeconds / n;
    state.counters["raw_s"] = raw.wallSeconds / n;
    state.counters["ratio"] = pairRatios[pairRatios.size() / 2];
    state.counters["worst_pair"] = pairRatios.back();
    // Taken from the totals of all pairs, unlike the wall-clock ratio, which is a median.
    state.counters["cpu_ratio"] = ours.cpuSeconds / raw.cpuSeconds;
}

void BM_RawCApiSameStatements(benchmark::State& state) {
    auto& p = project();
    runRawStatements(state, p.path, p.script);
}

// A stored flow whose Join selects one field 4,000 times from each side, over 100 rows: naming the
// 8,000 columns must stay linear; DuckDB's own cost of making and checkpointing so wide a table is
// what the raw run of the same statements measures.
struct WideJoinProject {
    std::filesystem::path dir;
    std::string path;
    std::string script;  // the flow's generated script, for the raw run

    WideJoinProject() {
        dir = std::filesystem::temp_directory_path() / ("fernhollow_wide_join_bench_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "home");
        setenv("XDG_DATA_HOME", (dir / "home").c_str(), 1);
        path = (dir / "Wide.qxj").string();
        std::string repeated;
        // Gives "region,region,..." with 4,000 names and no comma at either end.
        for (int i = 0; i < 4000; ++i) {
            if (i) repeated += ',';
            repeated += "region";
        }
        std::vector<AnalyticsTask> tasks = {AnalyticsTask("t1", "Open Table", "", 0, "Task001", Point{0, 0}),
                                            AnalyticsTask("t2", "Open Table", "", 0, "Task002", Point{0, 100}),
                                            AnalyticsTask("t3", "Join Table", "", 0, "Task003", Point{0, 200})};
        tasks[0].inputData = tasks[1].inputData = "sales";
        // Laid out as the ten-task flow's Join: the two key fields, the join type, the two source
        // ids, then the fields taken from each side. All 8,000 chosen fields bear the same name.
        tasks[2].inputData = "id|id|INNER|t1|t2|" + repeated + "|" + repeated;
        nlohmann::ordered_json doc;
        doc["tasks"] = nlohmann::ordered_json::array();
        for (auto& t : tasks) {
            // Set before the task is written to JSON, and before the script is generated, so that
            // both carry it.
            t.outputTableName = t.name;
            doc["tasks"].push_back(FlowTaskEntry::toJson(t));
        }
        doc["connections"] = nlohmann::ordered_json::array();
        for (const char* from : {"t1", "t2"}) doc["connections"].push_back({{"sourceTaskId", from}, {"targetTaskId", "t3"}});
        std::vector<AnalyticsTask*> all;
        for (auto& t : tasks) all.push_back(&t);
        const std::vector<TaskConnection> connections = {TaskConnection("t1", "t3", 0), TaskConnection("t2", "t3", 0)};
        // Generated from the tasks alone: the project file at this path is not made until the
        // lines below.
        script = SqlGenerator::generateSqlCode(VisualFlowSqlRunner::buildModelTasks(all, connections), "Wide",
                                               AppSettings{}, std::nullopt, std::string("Wide.qxj"), path);

        DuckDbManager manager;
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        // The end of range is exclusive, so the ids run from 1 to 100. Each is unique, so joining
        // the table to itself on id gives 100 rows.
        manager.execute("CREATE TABLE sales AS SELECT i AS id, i * 10 AS amount, 'r' || (i % 3) AS region FROM range(1, 101) r(i)");
        manager.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f1', 'Wide', '" +
                        sql_text::escapeSingleQuotes(doc.dump()) + "')");
        manager.closeProject();
    }
    ~WideJoinProject() { std::filesystem::remove_all(dir); }
};

WideJoinProject& wideJoinProject() {
    static WideJoinProject instance;
    return instance;
}

// The same measure as BM_BatchRunnerFlow, but with so few rows that the time goes mostly to the
// number of columns.
void BM_BatchRunnerWideJoinFlow(benchmark::State& state) {
    auto& p = wideJoinProject();
    const auto args = QxjCliArgs::parse({p.path, "--run-flow", "Wide", "--batch"});
    for (auto _ : state) {
        DuckDbManager manager;
        const int code = QxjBatchRunner::run(args, StartupLogger::instance(), manager);
        if (code != 0) state.SkipWithError("the batch run failed");
    }
}

void BM_RawCApiWideJoin(benchmark::State& state) {
    auto& p = wideJoinProject();
    runRawStatements(state, p.path, p.script);
}

BENCHMARK(BM_BatchRunnerFlow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BatchRunnerWideJoinFlow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawCApiSameStatements)->Unit(benchmark::kMillisecond)->Iterations(5);
// An odd number of pairs gives the median a true middle value; the batch run goes first in three
// of the five.
BENCHMARK(BM_BatchRunnerFlowAgainstRawInPairs)->Unit(benchmark::kMillisecond)->Iterations(5);
// What DuckDB alone takes for the wide Join's statements: the floor under the batch run above.
BENCHMARK(BM_RawCApiWideJoin)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The first entry names no second benchmark, as that one times both sides itself and sets its
    // own ratio counter.
    return bench_ratios::run(argc, argv,
                             {{"BM_BatchRunnerFlowAgainstRawInPairs", "", 1.05},
                              {"BM_BatchRunnerFlow", "BM_RawCApiSameStatements", 1.05}});
}
