// The CSV import on a generated file of N rows (FH_CSV_BENCH_ROWS, default 10,000,000): the
// wizard's statement, typed column by column as the preview proposes, and its automatic shape,
// each against DuckDB's own read_csv into a table alone. The ratio counter is ours / DuckDB's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_files.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/importers/csv/csv_file_head.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_utils/sql_quoting.h"

namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

long rowsWanted() { return bench_files::sizeFromEnvironment("FH_CSV_BENCH_ROWS", 10000000); }

// Id, a posting date, an amount with two decimals, an account code and a short memo.
const fs::path& csvFile() {
    static const fs::path path = [] {
        const long rows = rowsWanted();
        const fs::path dir = fs::temp_directory_path() / "fernhollow_csv_bench";
        fs::create_directories(dir);
        const fs::path file = dir / ("ledger_" + std::to_string(rows) + ".csv");
        if (fs::exists(file)) return file;
        std::ofstream out(file, std::ios::binary);
        out << "Id,Posted,Amount,Account,Memo\n";
        for (long r = 1; r <= rows; ++r) {
            const int day = static_cast<int>(r % 28) + 1;
            out << r << ",2024-" << (r % 12 < 9 ? "0" : "") << (r % 12 + 1) << "-" << (day < 10 ? "0" : "") << day << ","
                << (r * 37 % 100000) / 100 << "." << (r % 100 < 10 ? "0" : "") << r % 100 << ",A" << r % 977
                << ",memo " << r % 13 << "\n";
        }
        return file;
    }();
    return path;
}

struct Project {
    Project() {
        fs::remove(file);
        manager.openProject(file.string());
    }
    ~Project() {
        manager.closeProject(true);
        fs::remove(file);
    }
    fs::path file = fs::temp_directory_path() / "fernhollow_csv_bench" / "bench.qxj";
    DuckDbManager manager;
};

void run(benchmark::State& state, bool typed) {
    const std::string path = csvFile().string();
    CsvImportPreviewModel model;
    model.setRawLines(readCsvFileHead(path, CsvImportPreviewModel::previewLineCount).lines);
    const std::string ours = typed ? buildCreateOrReplaceTableFromCsvSql(model.buildColumnImportSpecs(), ",", path, 0, "ours")
                                   : buildCreateOrReplaceTableFromCsvSql(std::nullopt, ",", path, 0, "ours");
    const std::string theirs = "CREATE OR REPLACE TABLE main.theirs AS SELECT * FROM read_csv(" + duckDbSqlStringLiteral(path) + ")";
    double oursTotal = 0;
    double theirsTotal = 0;
    long turn = 0;
    for (auto _ : state) {
        Project project;
        bench_files::timeInTurn(
            turn++, [&] { project.manager.execute(theirs); }, theirsTotal, [&] { project.manager.execute(ours); },
            oursTotal);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursTotal / n;
    state.counters["read_csv_s"] = theirsTotal / n;
    state.counters["ratio"] = oursTotal / theirsTotal;
    state.counters["rows_per_s"] = static_cast<double>(rowsWanted()) / (oursTotal / n);
}

void BM_CsvImportTyped(benchmark::State& state) { run(state, true); }
void BM_CsvImportAutomatic(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_CsvImportTyped)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_CsvImportAutomatic)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
