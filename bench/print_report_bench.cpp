// The print-report import on a generated text report of N lines (FH_PRINT_REPORT_BENCH_LINES,
// default 100,000) with a page header every 60 lines and 5 fields per detail line: our import
// (read, type lines by the filters, cut fields, appender) against DuckDB's read_csv of the same
// rows as a CSV file into a table. The ratio counter is ours / DuckDB's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bench_files.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/print_report/print_report_import.h"
#include "core/sql_utils/sql_quoting.h"

namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

// Counts every line of the report, page headers included: the default 100,000 gives 1,667 page
// headers of 3 lines and 94,999 detail lines.
long linesWanted() { return bench_files::sizeFromEnvironment("FH_PRINT_REPORT_BENCH_LINES", 100000); }

constexpr long kPageLines = 60;
constexpr long kHeaderLines = 3;

struct BenchFiles {
    fs::path report;
    fs::path csv;
    // Rows written to both files; the benchmark holds the import's row count against it.
    long detailLines = 0;
};

// Pads with spaces on the right, and cuts text longer than `width`, so the next field's column
// never moves.
std::string paddedField(const std::string& text, std::size_t width) {
    std::string out = text;
    out.resize(width, ' ');
    return out;
}

// Sizes are unsigned, so the comparison keeps the subtraction from wrapping round when the text is
// wider than `width`; such text is kept whole, not cut.
std::string rightField(const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The files are written once, on the first call, and later calls return the same paths and count.
const BenchFiles& benchFiles() {
    static const BenchFiles files = [] {
        BenchFiles made;
        const long lines = linesWanted();
        const fs::path dir = fs::temp_directory_path() / "fernhollow_print_report_bench";
        fs::create_directories(dir);
        made.report = dir / ("ledger_" + std::to_string(lines) + ".txt");
        made.csv = dir / ("ledger_" + std::to_string(lines) + ".csv");
        std::ofstream report(made.report, std::ios::binary);
        std::ofstream csv(made.csv, std::ios::binary);
        csv << "code,customer,posted,region,amount\n";
        for (long i = 0; i < lines; ++i) {
            const long inPage = i % kPageLines;
            if (inPage == 0) report << "ACME LTD         General Ledger Listing          Page " << i / kPageLines + 1 << "\n";
            else if (inPage == 1) report << "Code    Customer             Posted      Region     Amount\n";
            else if (inPage == 2) report << "------- -------------------- ---------- -------- ------------\n";
            // Header lines go to the report alone: they add no CSV row and do not raise the detail
            // count.
            if (inPage < kHeaderLines) continue;
            // Counts from 1, so the first code is 1000001. Codes keep the 7 digits that the
            // definition reads up to n = 8,999,999.
            const long n = ++made.detailLines;
            // Built by appending: GCC 12 at -O3 warns falsely on short literal + string sums.
            const std::string code = std::to_string(1000000 + n);
            std::string customer = "Customer ";
            customer += std::to_string(n % 5003);
            // Runs from 1 to 28, so each value is a real day of March.
            const int day = static_cast<int>(n % 28) + 1;
            std::string posted = "2024-03-";
            if (day < 10) posted += '0';
            posted += std::to_string(day);
            std::string region = "R";
            region += std::to_string(n % 97);
            // Stays below 10,000,000 cents, so the longest amount, 99,999.99, fits the 12-column
            // field.
            const long cents = n * 37 % 10000000;
            std::string amount;
            const std::string whole = std::to_string(cents / 100);
            for (std::size_t k = 0; k < whole.size(); ++k) {
                // A comma goes in where the digits still to come are a multiple of three: 35149
                // gets one before its third digit, giving 35,149.
                if (k > 0 && (whole.size() - k) % 3 == 0) amount += ',';
                amount += whole[k];
            }
            amount += '.';
            if (cents % 100 < 10) amount += '0';
            amount += std::to_string(cents % 100);
            // The widths 8, 21, 11, 9 and 12 start the fields at columns 1, 9, 30, 41 and 50,
            // which definitionFor repeats; change both together.
            report << paddedField(code, 8) << paddedField(customer, 21) << paddedField(posted, 11) << paddedField(region, 9)
                   << rightField(amount, 12) << "\n";
            // The CSV fields are unquoted, so a thousands comma would split the amount into two
            // columns.
            std::string plain;
            for (char c : amount)
                if (c != ',') plain += c;
            csv << code << "," << customer << "," << posted << "," << region << "," << plain << "\n";
        }
        // Both streams close as the lambda ends, so the files are complete before a caller reads
        // them.
        return made;
    }();
    return files;
}

std::string definitionFor(const std::string& path) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    const auto add = [&](const char* name, const char* type, int col, int width) {
        fields.push_back({{"name", name}, {"dataType", type}, {"location", {{"row", 1}, {"col", col}}}, {"width", width},
                          {"decimals", 2}});
    };
    add("code", "string", 1, 7);
    add("customer", "string", 9, 20);
    add("posted", "date", 30, 10);
    add("region", "string", 41, 8);
    add("amount", "number", 50, 12);
    // The one record type matches on columns 1 to 7, which hold digits on a detail line but
    // letters or dashes on the three header lines.
    const nlohmann::ordered_json doc = {
        {"import", {{"fromFile", path}}},
        {"recordTypes",
         {{{"name", "Detail"},
           {"match", {{"type", "numericAt"}, {"row", 1}, {"col", 1}, {"literal", "1000000"}, {"width", 7}}},
           {"fields", fields}}}}};
    return doc.dump();
}

void BM_PrintReportImport(benchmark::State& state) {
    const BenchFiles& files = benchFiles();
    const std::string definition = definitionFor(files.report.string());
    const std::string theirs = "CREATE OR REPLACE TABLE main.theirs AS SELECT * FROM read_csv(" +
                               duckDbSqlStringLiteral(files.csv.string()) + ")";
    double oursTotal = 0;
    double theirsTotal = 0;
    long turn = 0;
    for (auto _ : state) {
        const fs::path project = fs::temp_directory_path() / "fernhollow_print_report_bench" / "bench.qxj";
        // Each iteration starts from a new project file, so no tables carry over from the one
        // before.
        fs::remove(project);
        DuckDbManager manager;
        manager.openProject(project.string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        int64_t imported = 0;
        bench_files::timeInTurn(
            turn++, [&] { manager.execute(theirs); }, theirsTotal,
            [&] { imported = importPrintReportToDuckDb(manager, definition, "ours", "SQL Script", std::nullopt); },
            oursTotal);
        // A fast import that dropped or added rows would make the ratio meaningless, so a wrong
        // count is an error.
        if (imported != files.detailLines) state.SkipWithError("the import did not give one row per detail line");
        manager.closeProject(true);
        fs::remove(project);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursTotal / n;
    state.counters["read_csv_s"] = theirsTotal / n;
    state.counters["ratio"] = oursTotal / theirsTotal;
    // Header lines count here too, since the import has to read past them.
    state.counters["lines_per_s"] = static_cast<double>(linesWanted()) / (oursTotal / n);
}

}  // namespace

// The benchmark's own time column covers the whole loop body, project setup and both imports
// included; the counters hold the separate times.
BENCHMARK(BM_PrintReportImport)->Unit(benchmark::kMillisecond)->Iterations(5);
