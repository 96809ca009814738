// The CSV import on a generated file of N rows (FH_CSV_BENCH_ROWS, default 10,000,000): the
// wizard's import, typed column by column as the preview proposes (the logged command: the one
// statement that raises where a value would be lost, with the checked text-cast statement behind
// it), the same table made without the conversion check (alone and as the logged command), the
// checked import of a file that loses values, and the automatic shape, each against DuckDB's own
// read_csv into a table alone. The ratio counter is ours / DuckDB's; the check's cost is Typed's
// ours_s over TypedUnchecked's (TypedUncheckedLogged's: the part the command log adds).
// WizardGuesses is what the wizard does on opening the file before it shows its guesses (its head,
// the records spread through the file, the guesses); WholeFileCheckOnePercentLost is the import of
// a file that contradicts a column, up to the contradictions told before any table is made.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench_files.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "core/importers/csv/csv_table_import.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_utils/sql_quoting.h"

namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

long rowsWanted() { return bench_files::sizeFromEnvironment("FH_CSV_BENCH_ROWS", 10000000); }

// Id, a posting date, an amount with two decimals, an account code and a short memo; `lost`: past
// the preview's rows, one amount in a hundred is text that does not convert.
fs::path writeCsvFile(bool lost) {
    const long rows = rowsWanted();
    const fs::path dir = fs::temp_directory_path() / "fernhollow_csv_bench";
    fs::create_directories(dir);
    const fs::path file = dir / ((lost ? "ledger_lost_" : "ledger_") + std::to_string(rows) + ".csv");
    if (fs::exists(file)) return file;
    std::ofstream out(file, std::ios::binary);
    out << "Id,Posted,Amount,Account,Memo\n";
    for (long r = 1; r <= rows; ++r) {
        const int day = static_cast<int>(r % 28) + 1;
        out << r << ",2024-" << (r % 12 < 9 ? "0" : "") << (r % 12 + 1) << "-" << (day < 10 ? "0" : "") << day << ",";
        if (lost && r > 5000 && r % 100 == 0) {
            out << "n/a";
        } else {
            out << (r * 37 % 100000) / 100 << "." << (r % 100 < 10 ? "0" : "") << r % 100;
        }
        out << ",A" << r % 977 << ",memo " << r % 13 << "\n";
    }
    return file;
}

const fs::path& csvFile() {
    static const fs::path path = writeCsvFile(false);
    return path;
}

struct Project {
    Project() {
        fs::remove(file);
        manager.openProject(file.string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    }
    ~Project() {
        manager.closeProject(true);
        fs::remove(file);
    }
    fs::path file = fs::temp_directory_path() / "fernhollow_csv_bench" / "bench.qxj";
    DuckDbManager manager;
};

// `ours` runs the import; DuckDB's own statement runs beside it in turns.
void run(benchmark::State& state, const std::function<void(DuckDbManager&)>& ours) {
    const std::string theirs =
        "CREATE OR REPLACE TABLE main.theirs AS SELECT * FROM read_csv(" + duckDbSqlStringLiteral(csvFile().string()) + ")";
    double oursTotal = 0;
    double theirsTotal = 0;
    long turn = 0;
    for (auto _ : state) {
        Project project;
        bench_files::timeInTurn(
            turn++, [&] { project.manager.execute(theirs); }, theirsTotal, [&] { ours(project.manager); }, oursTotal);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursTotal / n;
    state.counters["read_csv_s"] = theirsTotal / n;
    state.counters["ratio"] = oursTotal / theirsTotal;
    state.counters["rows_per_s"] = static_cast<double>(rowsWanted()) / (oursTotal / n);
}

// The wizard's guesses as it opens the file: its head, then records spread through the rest.
void loadAsTheWizard(CsvImportPreviewModel& model, const std::string& path) {
    const CsvFileHead head = readCsvFileHead(path, model.linesWanted());
    if (!head.wholeFile) model.setSpreadLines(readCsvFileSpread(path, head.readAs, '"', head.bytesRead));
    model.setRawLines(head.lines);
}

// The wizard's request: every column typed as the preview proposes.
CsvTableImport typedRequest(const std::string& path = csvFile().string()) {
    CsvImportPreviewModel model;
    loadAsTheWizard(model, path);
    return {model.buildColumnImportSpecs(), model.columnImportSamples(), ",", path, 0, "ours",
            true, model.headers().size()};
}

void BM_CsvWizardGuesses(benchmark::State& state) {
    const std::string path = csvFile().string();
    int decimals = 0;
    for (auto _ : state) {
        CsvImportPreviewModel model;
        loadAsTheWizard(model, path);
        decimals = model.resolvedDecimals(2);
        benchmark::DoNotOptimize(model.buildColumnImportSpecs());
    }
    state.counters["amount_decimals"] = decimals;
}

// The import of a file one amount in a hundred of which does not convert, told before the table is
// made: the one statement stops at the first, and one pass over the file finds the rest.
void BM_CsvWholeFileCheckOnePercentLost(benchmark::State& state) {
    const CsvTableImport request = typedRequest(writeCsvFile(true).string());
    std::size_t told = 0;
    run(state, [&](DuckDbManager& manager) {
        std::vector<CsvColumnContradiction> contradictions;
        runCsvTableImport(manager, request, &contradictions);
        told = contradictions.size();
    });
    state.counters["columns_told"] = static_cast<double>(told);
}

void BM_CsvImportTyped(benchmark::State& state) {
    const CsvTableImport request = typedRequest();
    run(state, [&](DuckDbManager& manager) { runCsvTableImport(manager, request); });
}

// The same table without the conversion check: one statement straight from the file, no staged
// text (the reader types the numbers it can), as the import was before it was checked. The
// checked import's time over this one is what the check costs.
std::string uncheckedSql() {
    const CsvTableImport request = typedRequest();
    const auto typed = buildCsvImportSqlTypedByReader(request.columns, request.samples, request.delimiter,
                                                      request.path, request.ignoreRows, request.table);
    if (typed) return *typed;
    return buildCreateOrReplaceTableFromCsvSql(request.columns, request.delimiter, request.path, request.ignoreRows,
                                               request.table, std::nullopt, request.header, request.fileColumns);
}

void BM_CsvImportTypedUnchecked(benchmark::State& state) {
    const std::string sql = uncheckedSql();
    run(state, [&](DuckDbManager& manager) { manager.execute(sql); });
}

// The unchecked statement run as the import's logged command: what the command log and its
// transaction cost, apart from the check.
void BM_CsvImportTypedUncheckedLogged(benchmark::State& state) {
    const std::string sql = uncheckedSql();
    run(state, [&](DuckDbManager& manager) { manager.runLoggedCommand("csv_import", sql); });
}

// The checked import of a file one amount in a hundred of which does not convert: the one
// statement finds the first and the check counts them all.
void BM_CsvImportTypedOnePercentLost(benchmark::State& state) {
    const CsvTableImport request = typedRequest(writeCsvFile(true).string());
    run(state, [&](DuckDbManager& manager) { runCsvTableImport(manager, request); });
}

void BM_CsvImportAutomatic(benchmark::State& state) {
    const std::string ours = buildCreateOrReplaceTableFromCsvSql(std::nullopt, ",", csvFile().string(), 0, "ours");
    run(state, [&](DuckDbManager& manager) { manager.execute(ours); });
}


BENCHMARK(BM_CsvWizardGuesses)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CsvImportTyped)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_CsvWholeFileCheckOnePercentLost)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_CsvImportTypedUnchecked)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_CsvImportTypedUncheckedLogged)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_CsvImportTypedOnePercentLost)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_CsvImportAutomatic)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
