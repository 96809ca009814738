// The streaming workbook reader on a generated sheet of N rows x 10 columns (FH_EXCEL_BENCH_ROWS,
// default 1,000,000): reading every row, the whole import into a project table through the
// appender, and read_xlsx in SQL. Each of these first inflates the sheet's part with zlib alone
// (the floor no reader of the file goes below) and reports its time against it: counters floor_ms
// and ratio, rows per second and the process's peak resident memory in MB. The file is
// written once to the temporary folder (its XML streamed to disk first, then compressed), so that
// `python3 -c` with openpyxl's read-only mode can time the same file; its path is printed.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>

#include <zip.h>
#include <zlib.h>

#include "bench_ratios.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/excel/excel_duckdb_importer.h"
#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_sheet_profile.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xlsx_workbook_parts.h"

namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

// The row count is part of the workbook's file name, the divisor of the rates and the number each
// row check compares with, so it must not change while the process runs. It counts data rows only,
// without the header row. Text that does not start with a number reads as 0 through atol.
long rowsWanted() {
    const char* text = std::getenv("FH_EXCEL_BENCH_ROWS");
    return text ? std::atol(text) : 1000000;
}

// ru_maxrss is in kilobytes on Linux, so 204800 becomes 200.0. It is the high-water mark of the
// whole process and never falls: a later benchmark reports at least the peak of those that ran
// before it, and the making of the workbook counts too.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Columns: an id, a shared-string label, a date-styled serial, a decimal, text of varying width,
// and five more numbers.
const fs::path& workbook() {
    // The static initializer runs once per process, on the first call, so the benchmarks share one
    // file. They call this ahead of their loops, which keeps the generation out of the measured
    // time.
    static const fs::path path = [] {
        const long rows = rowsWanted();
        const fs::path dir = fs::temp_directory_path() / "fernhollow_excel_bench";
        fs::create_directories(dir);
        const fs::path file = dir / ("sheet_" + std::to_string(rows) + ".xlsx");
        // A file left by an earlier run is reused on its name alone, which holds only the row
        // count. A change to the content written below therefore shows only once the old file has
        // been deleted.
        if (fs::exists(file)) return file;
        const fs::path xml = dir / "sheet1.xml";
        {
            // The block around this stream closes it, and so flushes its last bytes, before libzip
            // reads the file further down.
            std::ofstream out(xml, std::ios::binary);
            out << R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
            out << R"(<row r="1">)";
            // The header cells read col0 to col9; the SQL benchmark refers to its columns by these
            // names.
            for (int c = 0; c < 10; ++c) out << "<c r=\"" << excelColumnLetter(c) << "1\" t=\"inlineStr\"><is><t>col" << c << "</t></is></c>";
            out << "</row>";
            // Row 1 is the header, so the data runs from row 2 to rows + 1, which makes exactly
            // `rows` data rows.
            for (long r = 2; r <= rows + 1; ++r) {
                out << "<row r=\"" << r << "\">";
                out << "<c r=\"A" << r << "\"><v>" << r << "</v></c>";
                // The value is an index into the shared strings, 0 to 49, and has to stay within
                // the 50 entries built below.
                out << "<c r=\"B" << r << "\" t=\"s\"><v>" << (r % 50) << "</v></c>";
                // Style 1 is the second xf of styles.xml, with the built-in date format 14, so the
                // serials 40000 to 42999 stand for 2009-07-06 to 2017-09-21.
                out << "<c r=\"C" << r << "\" s=\"1\"><v>" << (40000 + r % 3000) << "</v></c>";
                out << "<c r=\"D" << r << "\"><v>" << (r % 100000) << "." << (r % 97) << "</v></c>";
                // The multiplication scatters the numbers, so neighbouring rows differ in value
                // and often in length: row 2 gives "note 15838", row 13 gives "note 2944".
                out << "<c r=\"E" << r << "\" t=\"inlineStr\"><is><t>note " << (r * 7919 % 100003) << "</t></is></c>";
                // Columns F to J: in row 250 column G (c = 6) holds 1500 % 1000 = 500.
                for (int c = 5; c < 10; ++c) out << "<c r=\"" << excelColumnLetter(c) << r << "\"><v>" << (r * c % 1000) << "</v></c>";
                out << "</row>";
            }
            out << "</sheetData></worksheet>";
        }
        std::string sst = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
        for (int i = 0; i < 50; ++i) sst += "<si><t>label " + std::to_string(i) + "</t></si>";
        sst += "</sst>";
        // Name and content of each small part. The names, relationship targets and ids have to
        // agree with one another: the sheet "Data" leads through rId1 to worksheets/sheet1.xml,
        // the part that the inflate floor opens by name.
        const std::string parts[][2] = {
            {"[Content_Types].xml",
             R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)"},
            {"_rels/.rels",
             R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
            {"xl/workbook.xml",
             R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
            {"xl/_rels/workbook.xml.rels",
             R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)"},
            {"xl/styles.xml",
             R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1"><font/></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>)"},
            {"xl/sharedStrings.xml", sst},
        };
        int error = 0;
        zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const auto& part : parts) {
            // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
            // zip_close, so `parts` has to live until then.
            zip_file_add(archive, part[0].c_str(), zip_source_buffer(archive, part[1].data(), part[1].size(), 0), 0);
        }
        // Length -1 takes the file to its end. Only the source is registered here; the sheet is
        // never held in memory as a whole.
        zip_file_add(archive, "xl/worksheets/sheet1.xml", zip_source_file(archive, xml.c_str(), 0, -1), 0);
        // The compression and writing happen in this call, which is why the XML file can be
        // removed only after it.
        zip_close(archive);
        fs::remove(xml);
        // Reached only in the run that makes the file, as an existing one returns earlier. The
        // size is in whole megabytes, rounded down.
        std::cerr << "workbook: " << file << " (" << fs::file_size(file) / (1024 * 1024) << " MB)\n";
        return file;
    }();
    return path;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The sheet part's deflate stream inflated with zlib into one reused buffer, nothing else done.
double inflateFloorSeconds(const fs::path& file) {
    // The clock starts before the archive is opened, so the floor includes finding the entry, as
    // the readers' times do.
    const Clock::time_point start = Clock::now();
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    // ZIP_FL_COMPRESSED hands out the stored deflate bytes as they are, which leaves the inflating
    // to the zlib loop below.
    zip_file_t* entry = archive ? zip_fopen(archive, "xl/worksheets/sheet1.xml", ZIP_FL_COMPRESSED) : nullptr;
    if (!entry) {
        std::cerr << "cannot open the sheet's part\n";
        std::exit(1);
    }
    z_stream stream{};
    // Negative window bits mean raw deflate: a zip entry has no zlib header or checksum trailer,
    // and inflate would reject it with the positive value.
    inflateInit2(&stream, -MAX_WBITS);
    std::vector<unsigned char> in(1 << 16), out(XlsxArchive::kAheadChunkBytes);
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const zip_int64_t read = zip_fread(entry, in.data(), in.size());
        if (read <= 0) break;
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(read);
        // One 64 KB input chunk can expand to several output buffers, so inflate is called until
        // the chunk is used up, overwriting `out` each time.
        while (stream.avail_in > 0 && status != Z_STREAM_END) {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) {
                std::cerr << "the sheet's part does not inflate\n";
                std::exit(1);
            }
        }
    }
    inflateEnd(&stream);
    zip_fclose(entry);
    // Closes the archive without writing anything back.
    zip_discard(archive);
    return secondsSince(start);
}

// Times `body` (which answers the seconds of its timed part) against the inflate floor measured
// just before it, in the same iteration.
template <class Body>
void againstFloor(benchmark::State& state, const fs::path& file, Body body) {
    double floor = 0, measured = 0;
    for (auto _ : state) {
        // The floor's pass is kept out of the benchmark's own timer, so the reported time and rate
        // cover the body alone.
        state.PauseTiming();
        floor += inflateFloorSeconds(file);
        state.ResumeTiming();
        measured += body(state);
    }
    // `floor` is the sum over the iterations in seconds; kAvgIterations divides it by their
    // number.
    state.counters["floor_ms"] = benchmark::Counter(floor * 1000, benchmark::Counter::kAvgIterations);
    // The recorder in bench_ratios looks this counter up by its name, so renaming it would
    // silently drop the line from the summary. With 0.5 s of floor and 1.25 s measured it is 2.5.
    state.counters["ratio"] = measured / floor;
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rowsWanted()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_StreamEveryRow(benchmark::State& state) {
    const fs::path& file = workbook();
    againstFloor(state, file, [&](benchmark::State&) {
        // Opening the archive, the workbook index, the styles and the shared strings all count,
        // since a reader needs them before its first row.
        const Clock::time_point start = Clock::now();
        const XlsxArchive archive = XlsxArchive::openFile(file.string());
        const XlsxWorkbookIndex index = XlsxWorkbookIndex::read(archive);
        const XlsxCellStyles styles = XlsxCellStyles::read(archive, index.stylesPath);
        const auto shared = readSharedStrings(archive, index.sharedStringsPath, std::numeric_limits<long long>::max());
        long long cells = 0;
        XlsxSheetReader::stream(archive, index.sheetPaths.at("Data"), styles, index.date1904,
                                [&](long long, std::vector<XlsxCell>& row) {
                                    cells += static_cast<long long>(row.size());
                                    return true;
                                });
        benchmark::DoNotOptimize(cells);
        return secondsSince(start);
    });
}

void BM_ImportIntoProject(benchmark::State& state) {
    const fs::path& file = workbook();
    const fs::path project = file.parent_path() / "bench.qxj";
    againstFloor(state, file, [&](benchmark::State& state) {
        // The setup and the closing of the project are left out twice: by pausing the benchmark's
        // timer and by the separate clock around the import. The timer must be running again on
        // return, as the loop in againstFloor expects.
        state.PauseTiming();
        fs::remove(project);
        // DuckDB keeps its write-ahead log beside the database, so a leftover one goes together
        // with the old file.
        fs::remove(project.string() + ".wal");
        DuckDbManager manager;
        manager.openProject(project.string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        // Names and types match the sheet's columns by position: the third is the date-styled
        // serial, the second and fifth are the text columns.
        ExcelImportConfig config = ExcelImportConfig::make(
            {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"},
            {"numeric", "string", "date", "numeric", "string", "numeric", "numeric", "numeric", "numeric", "numeric"},
            file.string(), 0, "Data", "imported", true);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        const int64_t rows = ExcelDuckDbImporter::importExcelConfigToDuckDb(manager, config, "excel_import");
        const double seconds = secondsSince(start);
        state.PauseTiming();
        if (rows != rowsWanted()) state.SkipWithError("row count differs");
        manager.closeProject();
        state.ResumeTiming();
        return seconds;
    });
}

// read_xlsx in the project's SQL: every cell of the sheet typed into DuckDB's vectors.
void BM_ReadXlsxInSql(benchmark::State& state) {
    const fs::path& file = workbook();
    const fs::path project = file.parent_path() / "bench_sql.qxj";
    fs::remove(project);
    fs::remove(project.string() + ".wal");
    DuckDbManager manager;
    manager.openProject(project.string());
    // The project is opened once, ahead of the loop, so only the query and its row check are timed
    // here.
    againstFloor(state, file, [&](benchmark::State& state) {
        const Clock::time_point start = Clock::now();
        // count(*) serves the row check, while sum and count draw on a number column and a text
        // column.
        const DbRows rows = manager.query("SELECT count(*), sum(col0), count(col4) FROM read_xlsx('" + file.string() + "')");
        if (rows.empty() || dbValueInteger(rows[0].value(0)).value_or(0) != rowsWanted()) state.SkipWithError("row count differs");
        return secondsSince(start);
    });
    manager.closeProject();
}

// The wizard's pass over the whole sheet: width, and what each column's cells read as.
void BM_WholeSheetProfile(benchmark::State& state) {
    const fs::path& file = workbook();
    // No floor is measured here and no "ratio" counter is set, so this benchmark has no entry in
    // main's list.
    for (auto _ : state) {
        const XlsxSheetProfile profile = XlsxSheetProfile::read(file.string(), "Data", 50);
        if (profile.width != 10) state.SkipWithError("width differs");
    }
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rowsWanted()) * state.iterations(), benchmark::Counter::kIsRate);
}

// The same file through openpyxl's read-only mode (Debian's python3-openpyxl), every value read.
void BM_OpenpyxlReadOnly(benchmark::State& state) {
    const fs::path& file = workbook();
    const std::string command = "/usr/bin/python3 -c \"import openpyxl,sys; b=openpyxl.load_workbook(sys.argv[1], read_only=True); "
                                "n=sum(1 for r in b['Data'].iter_rows(values_only=True)); sys.exit(0 if n > 0 else 1)\" '" +
                                file.string() + "'";
    // Each iteration starts a new interpreter, so its start and the import of openpyxl are part of
    // the wall time.
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("openpyxl is not installed or failed");
    }
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rowsWanted()) * state.iterations(), benchmark::Counter::kIsRate);
}

// The fixed single iteration keeps the library from repeating these long runs to fill its minimum
// time.
BENCHMARK(BM_StreamEveryRow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportIntoProject)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadXlsxInSql)->Unit(benchmark::kMillisecond)->Iterations(1);
// With UseRealTime the rate is divided by wall time; the main thread's CPU time would miss the
// work of the other threads.
BENCHMARK(BM_WholeSheetProfile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();  // tallied on threads
BENCHMARK(BM_OpenpyxlReadOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // An empty baseline selects the benchmark's own "ratio" counter, here at most 3 times the
    // floor. The names must equal the function names: one that did not run or is misspelt prints
    // nothing. A missed aim is only printed and leaves the exit code at 0.
    return bench_ratios::run(argc, argv,
                             {{"BM_StreamEveryRow", "", 3.0},
                              {"BM_ImportIntoProject", "", 3.0},
                              {"BM_ReadXlsxInSql", "", 3.0}});
}
