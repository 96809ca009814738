// Logged statements against the raw DuckDB C API: per-statement overhead of the command log and the cost of
// hashing and materialising a large SELECT while it streams.
#include <benchmark/benchmark.h>

#include <duckdb.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/duckdb/result_hasher.h"
#include "bench_ratios.h"

namespace {

namespace fs = std::filesystem;
using fernhollow::DuckDbManager;

constexpr int kBigRows = 1000000;

fs::path freshFile(const std::string& name) {
    static const fs::path folder = [] {
        fs::path dir = fs::temp_directory_path() / ("fernhollow_bench_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        return dir;
    }();
    const fs::path file = folder / name;
    fs::remove(file);
    fs::remove(file.string() + ".wal");
    return file;
}

const char* kBigTable =
    "CREATE TABLE big AS SELECT range AS id, range * 1.5 AS amount, 'name ' || (range % 1000) AS label "
    "FROM range(1000000)";

// state.range(1) small statements; with state.range(0) == 1 the command log's `status` index is dropped
// first: what that index costs.
void LoggedSmallStatements(benchmark::State& state) {
    DuckDbManager manager;
    manager.openProject(freshFile("logged_small.qxj").string());
    fernhollow::FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    if (state.range(0) == 1) manager.execute("DROP INDEX qxj_meta.idx_command_log_status");
    manager.execute("CREATE TABLE t (x INTEGER)");
    const int statements = static_cast<int>(state.range(1));
    for (auto _ : state) {
        for (int i = 0; i < statements; ++i) {
            manager.runLoggedCommand("manual_entry", "INSERT INTO t VALUES (" + std::to_string(i) + ")");
        }
    }
    state.SetItemsProcessed(state.iterations() * statements);
    manager.closeProject(true);
}

void RawSmallStatements(benchmark::State& state) {
    duckdb_database db;
    duckdb_connection con;
    duckdb_open(freshFile("raw_small.qxj").string().c_str(), &db);
    duckdb_connect(db, &con);
    duckdb_query(con, "CREATE TABLE t (x INTEGER)", nullptr);
    const int statements = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < statements; ++i) {
            duckdb_result result;
            duckdb_query(con, ("INSERT INTO t VALUES (" + std::to_string(i) + ")").c_str(), &result);
            duckdb_destroy_result(&result);
        }
    }
    state.SetItemsProcessed(state.iterations() * statements);
    duckdb_disconnect(&con);
    duckdb_close(&db);
}

// The logged SELECT keeping its rows (state.range(0) == 1) or only hashing and counting them.
void LoggedSelectMillion(benchmark::State& state) {
    DuckDbManager manager;
    manager.openProject(freshFile("logged_big.qxj").string());
    fernhollow::FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    manager.execute(kBigTable);
    fernhollow::LoggedCommandOptions options;
    options.keepRows = state.range(0) == 1;
    for (auto _ : state) {
        auto result = manager.runLoggedCommand("manual_entry", "SELECT * FROM big", options);
        benchmark::DoNotOptimize(result.rows.size());
        if (result.rowsAffected != kBigRows) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kBigRows);
    manager.closeProject(true);
}

// The hash alone while the rows stream, none of them kept: how much of the logged SELECT is the hash
// and how much is building the rows it returns.
void HashOnlySelectMillion(benchmark::State& state) {
    DuckDbManager manager;
    manager.openProject(freshFile("hash_big.qxj").string());
    manager.execute(kBigTable);
    for (auto _ : state) {
        fernhollow::ResultHasher hasher;
        manager.stream("SELECT * FROM big", &hasher, false);
        if (hasher.rowCount() != kBigRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(hasher.finish());
    }
    state.SetItemsProcessed(state.iterations() * kBigRows);
    manager.closeProject(true);
}

// The same SELECT streamed through the manager into a sink that only counts: the read a logged SELECT
// makes before any hashing (DuckDB's streaming result, fetched chunk by chunk).
void StreamOnlySelectMillion(benchmark::State& state) {
    struct Counter : fernhollow::DbRowSink {
        int64_t rows = 0;
        void begin(const fernhollow::DbRow::Columns&) override {}
        void row(fernhollow::DbRow&&) override { ++rows; }
        void block(const fernhollow::DbRowBlock& block) override { rows += static_cast<int64_t>(block.rowCount()); }
    };
    DuckDbManager manager;
    manager.openProject(freshFile("stream_big.qxj").string());
    manager.execute(kBigTable);
    for (auto _ : state) {
        Counter counter;
        manager.stream("SELECT * FROM big", &counter, false);
        if (counter.rows != kBigRows) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kBigRows);
    manager.closeProject(true);
}

// SHA-256 alone over the canonical text of the big table's rows, built once beforehand and checked against
// the hasher's: the floor of any hashed read, since one stream's digest runs on one thread.
void DigestOfResultText(benchmark::State& state) {
    std::string text = "[";
    for (int64_t i = 0; i < kBigRows; ++i) {
        if (i) text += ',';
        text += "{\"amount\":" + std::to_string(i * 15 / 10) + "." + std::to_string(i * 15 % 10) +
                ",\"id\":" + std::to_string(i) + ",\"label\":\"name " + std::to_string(i % 1000) + "\"}";
    }
    text += ']';
    const auto sha256 = [&text] {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        for (size_t at = 0; at < text.size(); at += 1 << 20) {
            EVP_DigestUpdate(context, text.data() + at, std::min<size_t>(1 << 20, text.size() - at));
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        static const char* hex = "0123456789abcdef";
        std::string out;
        for (unsigned int i = 0; i < length; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
        return out;
    };
    {
        DuckDbManager manager;
        manager.openProject(freshFile("digest_big.qxj").string());
        manager.execute(kBigTable);
        fernhollow::ResultHasher hasher;
        manager.stream("SELECT * FROM big", &hasher, false);
        if (hasher.finish() != sha256()) state.SkipWithError("the text is not the hasher's");
        manager.closeProject(true);
    }
    for (auto _ : state) benchmark::DoNotOptimize(sha256());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The same rows read through the C API: every value of every chunk is visited.
void RawSelectMillion(benchmark::State& state) {
    duckdb_database db;
    duckdb_connection con;
    duckdb_open(freshFile("raw_big.qxj").string().c_str(), &db);
    duckdb_connect(db, &con);
    duckdb_query(con, kBigTable, nullptr);
    for (auto _ : state) {
        duckdb_result result;
        duckdb_query(con, "SELECT * FROM big", &result);
        int64_t rows = 0, sum = 0;
        double total = 0;
        size_t bytes = 0;
        while (duckdb_data_chunk chunk = duckdb_fetch_chunk(result)) {
            const idx_t size = duckdb_data_chunk_get_size(chunk);
            const auto* ids = static_cast<int64_t*>(duckdb_vector_get_data(duckdb_data_chunk_get_vector(chunk, 0)));
            const auto* amounts = static_cast<double*>(duckdb_vector_get_data(duckdb_data_chunk_get_vector(chunk, 1)));
            auto* labels = static_cast<duckdb_string_t*>(duckdb_vector_get_data(duckdb_data_chunk_get_vector(chunk, 2)));
            for (idx_t r = 0; r < size; ++r) {
                sum += ids[r];
                total += amounts[r];
                std::string label(duckdb_string_t_data(&labels[r]), duckdb_string_t_length(labels[r]));
                bytes += label.size();
            }
            rows += static_cast<int64_t>(size);
            duckdb_destroy_data_chunk(&chunk);
        }
        duckdb_destroy_result(&result);
        benchmark::DoNotOptimize(sum + bytes + static_cast<int64_t>(total));
        if (rows != kBigRows) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kBigRows);
    duckdb_disconnect(&con);
    duckdb_close(&db);
}

// The raw read keeping every chunk until the end, as a caller that keeps the rows does: DuckDB allocates
// fresh memory for each kept chunk instead of reusing the last one.
void RawSelectMillionKept(benchmark::State& state) {
    duckdb_database db;
    duckdb_connection con;
    duckdb_open(freshFile("raw_kept.qxj").string().c_str(), &db);
    duckdb_connect(db, &con);
    duckdb_query(con, kBigTable, nullptr);
    for (auto _ : state) {
        duckdb_result result;
        duckdb_query(con, "SELECT * FROM big", &result);
        std::vector<duckdb_data_chunk> kept;
        int64_t rows = 0;
        while (duckdb_data_chunk chunk = duckdb_fetch_chunk(result)) {
            rows += static_cast<int64_t>(duckdb_data_chunk_get_size(chunk));
            kept.push_back(chunk);
        }
        for (duckdb_data_chunk& chunk : kept) duckdb_destroy_data_chunk(&chunk);
        duckdb_destroy_result(&result);
        if (rows != kBigRows) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kBigRows);
    duckdb_disconnect(&con);
    duckdb_close(&db);
}

}  // namespace

BENCHMARK(LoggedSmallStatements)->Args({0, 1000})->Args({1, 1000})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawSmallStatements)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
// Ten times the statements cost ten times as much: nothing grows with the log.
BENCHMARK(LoggedSmallStatements)->Args({0, 10000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RawSmallStatements)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LoggedSelectMillion)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(HashOnlySelectMillion)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StreamOnlySelectMillion)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DigestOfResultText)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RawSelectMillion)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RawSelectMillionKept)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    return bench_ratios::run(argc, argv,
                             {{"LoggedSelectMillion/1", "RawSelectMillion", 1.5},
                              {"LoggedSelectMillion/1", "RawSelectMillionKept", 1.5},
                              {"LoggedSelectMillion/0", "RawSelectMillion", 1.5},
                              {"HashOnlySelectMillion", "RawSelectMillion", 1.5},
                              // Above 1.5 no hashed read can meet the aim.
                              {"DigestOfResultText", "RawSelectMillion", 1.5},
                              {"LoggedSmallStatements/0/1000", "RawSmallStatements/1000", 1.0, 1000},
                              {"LoggedSmallStatements/1/1000", "RawSmallStatements/1000", 1.0, 1000},
                              {"LoggedSmallStatements/0/10000", "RawSmallStatements/10000", 1.0, 10000}});
}
