// The JSON import on a generated file of N records (FH_JSON_BENCH_RECORDS, default 1,000,000),
// with a nested object per record: our importer (read, flatten, convert, appender) with the
// types the wizard proposes, against DuckDB's own read_json into a table alone. The ratio counter
// is ours / DuckDB's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_files.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/json/json_duckdb_importer.h"
#include "core/importers/json_import_config.h"
#include "core/sql_utils/sql_quoting.h"

namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

// Times the JSON importer and DuckDB's read_json on the same generated file. jsonFile writes that
// file on first use and hands out its path; BM_JsonImport then opens a new project in each
// iteration, runs both sides in it and adds up their times separately. The record count from
// recordsWanted names the file, sets its length and is the row count the import has to return, so
// all three stay in step.
long recordsWanted() { return bench_files::sizeFromEnvironment("FH_JSON_BENCH_RECORDS", 1000000); }

const fs::path& jsonFile() {
    // The static runs the generator once per process. The record count is part of the file name,
    // so a later run of the same size finds its file and skips the writing, while another size
    // gets its own.
    static const fs::path path = [] {
        const long records = recordsWanted();
        const fs::path dir = fs::temp_directory_path() / "fernhollow_json_bench";
        fs::create_directories(dir);
        const fs::path file = dir / ("orders_" + std::to_string(records) + ".json");
        if (fs::exists(file)) return file;
        std::ofstream out(file, std::ios::binary);
        out << "[";
        for (long r = 1; r <= records; ++r) {
            const int day = static_cast<int>(r % 28) + 1;
            // The day stays within 1 to 28, a valid date in March. The cents are padded to two
            // digits: record 123 gives day 12 and amount 45.23, from 4551 / 100 and 123 % 100.
            out << (r > 1 ? ",\n" : "\n") << "{\"id\":" << r << ",\"when\":\"2024-03-" << (day < 10 ? "0" : "") << day
                << "\",\"amount\":" << (r * 37 % 100000) / 100 << "." << (r % 100 < 10 ? "0" : "") << r % 100
                << ",\"customer\":{\"name\":\"Customer " << r % 5003 << "\",\"city\":\"City " << r % 97 << "\"}}";
        }
        out << "\n]\n";
        return file;
    }();
    return path;
}

void BM_JsonImport(benchmark::State& state) {
    const std::string path = jsonFile().string();
    JsonImportConfig config;
    config.filePath = path;
    config.tableName = "ours";
    // The column vectors are parallel: one index describes one column in all of them. Nested
    // values are addressed by a dotted source key, so customer.name feeds the column
    // customer_name.
    config.columnNames = {"id", "when", "amount", "customer_name", "customer_city"};
    config.sourceKeys = {"id", "when", "amount", "customer.name", "customer.city"};
    config.columnTypes = {"numeric", "date", "numeric", "string", "string"};
    config.columnDateFormats = {"", "iso_ymd", "", "", ""};
    config.columnDateTimeFormats = {"", "", "", "", ""};
    config.columnDecimals = {0, 0, 2, 0, 0};
    const std::string theirs = "CREATE OR REPLACE TABLE main.theirs AS SELECT * FROM read_json(" + duckDbSqlStringLiteral(path) + ")";
    double oursTotal = 0;
    double theirsTotal = 0;
    long turn = 0;
    for (auto _ : state) {
        const fs::path project = fs::temp_directory_path() / "fernhollow_json_bench" / "bench.qxj";
        fs::remove(project);
        DuckDbManager manager;
        manager.openProject(project.string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        int64_t imported = 0;
        // Only the two callables feed the totals, so opening the project, creating the schema and
        // closing stay out of the counters, though the benchmark's own time includes them.
        bench_files::timeInTurn(
            turn++, [&] { manager.execute(theirs); }, theirsTotal,
            [&] { imported = JsonDuckDbImporter::importJsonConfigToDuckDb(manager, config, "json_import", false); },
            oursTotal);
        if (imported != recordsWanted()) state.SkipWithError("the import did not give one row per record");
        manager.closeProject(true);
        fs::remove(project);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursTotal / n;
    state.counters["read_json_s"] = theirsTotal / n;
    // A ratio of the totals, so a slower iteration weighs more than it would in a mean of ratios.
    state.counters["ratio"] = oursTotal / theirsTotal;
    state.counters["records_per_s"] = static_cast<double>(recordsWanted()) / (oursTotal / n);
}

BENCHMARK(BM_JsonImport)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
