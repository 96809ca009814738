// The PDF report reader on a generated 200-page report (FH_PDF_BENCH_PAGES; 55 lines a page in
// Helvetica: keys, dates, vendors, names with commas, right-aligned amounts): the whole text as
// the import reads it, against poppler's own `pdftotext -layout` of the same file (a process of
// its own, writing its text to a file). The ratio counter is ours / pdftotext's; the aim is 1.5.
// preview_ms is the reader screen's open: the first 100 lines only.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/support/pdf_test_writer.h"
#include "bench_files.h"
#include "core/print_report/pdf_report_text_extractor.h"

namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

constexpr int kLinesPerPage = 55;

const fs::path& benchPdf() {
    static const fs::path path = [] {
        const long pages = bench_files::sizeFromEnvironment("FH_PDF_BENCH_PAGES", 200);
        const fs::path dir = fs::temp_directory_path() / "fernhollow_pdf_bench";
        fs::create_directories(dir);
        const fs::path file = dir / ("expenditure_" + std::to_string(pages) + ".pdf");
        const char* const vendors[] = {"CITIBANK - TRAVEL CBA CARD", "OFFICE DEPOT #1127", "A & B JANITORIAL, LLC",
                                       "LONDON RAIL", "HOTEL DU LAC (GENEVA)"};
        const char* const payees[] = {"KISHI, DANIEL M", "BAIN, J MATTHEW", "O'NEIL, MARY-KATE", "NG, T",
                                      "DE LA CRUZ, ANA"};
        std::vector<pdf_test::Page> document;
        long number = 1;
        for (long p = 1; p <= pages; ++p) {
            std::string pageNumber = "Page ";
            pageNumber += std::to_string(p);
            pageNumber += " of ";
            pageNumber += std::to_string(pages);
            pdf_test::Page page = {{40, 30, "STATE OF WESTMARCH - EXPENDITURE REPORT FY2023", 9},
                                   {500, 30, pageNumber, 7}};
            for (int line = 0; line < kLinesPerPage; ++line, ++number) {
                const double top = 50 + 13.0 * line;
                const long cents = number * 7919 % 1000000;
                // Built by appending: GCC 12 at -O3 warns falsely on short literal + string sums.
                std::string amount = "$";
                amount += std::to_string(cents / 100);
                amount += cents % 100 < 10 ? ".0" : ".";
                amount += std::to_string(cents % 100);
                std::string date = "07/";
                date += std::to_string(10 + number % 18);
                date += "/2023";
                page.push_back({40, top, std::to_string(number), 7});
                page.push_back({75, top, date, 7});
                page.push_back({120, top, vendors[number % 5], 7});
                page.push_back({240, top, payees[number % 5], 7});
                page.push_back({500, top, amount, 7, false, true});
            }
            document.push_back(std::move(page));
        }
        pdf_test::writePdf(file.string(), document);
        return file;
    }();
    return path;
}

void BM_PdfReportText(benchmark::State& state) {
    const fs::path& pdf = benchPdf();
    const std::string out = (pdf.parent_path() / "pdftotext.txt").string();
    const std::string theirs = "pdftotext -layout '" + pdf.string() + "' '" + out + "'";
    double oursTotal = 0;
    double theirsTotal = 0;
    double previewTotal = 0;
    long turn = 0;
    for (auto _ : state) {
        std::size_t size = 0;
        int status = 0;
        bench_files::timeInTurn(
            turn++, [&] { status = std::system(theirs.c_str()); }, theirsTotal,
            [&] { size = extractTextFromPdfFile(pdf.string()).size(); }, oursTotal);
        previewTotal += bench_files::secondsOf([&] { benchmark::DoNotOptimize(extractTextFromPdfFile(pdf.string(), 100)); });
        if (status != 0) state.SkipWithError("pdftotext did not run (poppler-utils)");
        if (size == 0) state.SkipWithError("no text");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursTotal / n;
    state.counters["pdftotext_s"] = theirsTotal / n;
    state.counters["ratio"] = oursTotal / theirsTotal;
    state.counters["preview_ms"] = previewTotal / n * 1000;
}

}  // namespace

BENCHMARK(BM_PdfReportText)->Unit(benchmark::kMillisecond)->Iterations(5);
