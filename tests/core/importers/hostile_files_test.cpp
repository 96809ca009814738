// Files built to hurt the readers: parts that inflate to gigabytes, cells far beyond a sheet,
// markup nested a million deep, references to texts that are not there, JSON nested 100,000
// deep, a CSV line or a report line of tens of megabytes. Each is read at a bounded cost or refused with a message that says where.
#include <gtest/gtest.h>

#include <algorithm>

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/excel/excel_duckdb_importer.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "core/importers/csv/csv_table_import.h"
#include "core/importers/excel/excel_workbook_loader.h"
#include "core/importers/json/json_tabular_parser.h"
#include "core/print_report/print_report_definition.h"
#include "core/print_report/print_report_source.h"
#include "core/print_report/report_reader_controller.h"
#include "query_text.h"
#include "support/test_support.h"
#include "xlsx_test_writer.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::XlsxTestWriter;

// One ZIP entry's bytes: head, then `body` repeated `times`, then tail.
struct RepeatedPart {
    std::string name;
    std::string head;
    std::string body;
    // With 0 the body is left out and the entry is just head and tail, as for the small parts
    // below.
    std::uint32_t times = 1;
    std::string tail;
};

// Raw deflate blocks of `text` that need nothing before them; `last` ends the stream.
std::string deflatedPiece(const std::string& text, bool last) {
    // Negative window bits give raw deflate without the zlib header and checksum, which is the
    // form a ZIP entry holds.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // The whole output must fit, as deflate is called only once. The 64 extra bytes leave room for
    // the marker a flush adds beyond the bound.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // A full flush ends on a byte boundary and forgets the earlier text, so the piece can be
    // copied after any other and repeated. Z_FINISH marks the final block instead; a reader stops
    // there, so only the last piece of an entry may use it.
    deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    // Cut, not resized: g++ 12 at -O3 cannot bound the fill a resize might make.
    out.erase(out.size() - std::min<std::size_t>(out.size(), stream.avail_out));
    deflateEnd(&stream);
    return out;
}

// Writes the low byte first, as ZIP numbers are little-endian.
void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first: 0x04034b50 is written as the bytes 50 4B 03 04.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A package whose entries are deflated; the repeated body is compressed once and its blocks
// repeated, so an entry of gigabytes takes a few megabytes and no time to write.
void writeRepeatedZip(const std::filesystem::path& path, const std::vector<RepeatedPart>& parts) {
    // Local entries go straight into file while their directory records gather in directory, which
    // has to follow the last entry.
    std::string file, directory;
    for (const RepeatedPart& part : parts) {
        // Not the last piece, so its blocks stay open for the next copy. Head and body must both
        // be flushed this way for the pieces to join into one stream.
        const std::string body = deflatedPiece(part.body, false);
        std::string data = deflatedPiece(part.head, false);
        for (std::uint32_t i = 0; i < part.times; ++i) data += body;
        data += deflatedPiece(part.tail, true);
        // The checksum covers the inflated bytes. crc32_combine joins the checksums of two
        // neighbouring stretches given the length of the second, so two gigabytes are never walked
        // through; the order must be head, bodies, tail.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(part.head.data()), static_cast<uInt>(part.head.size()));
        const uLong bodyCrc = crc32(0, reinterpret_cast<const Bytef*>(part.body.data()), static_cast<uInt>(part.body.size()));
        for (std::uint32_t i = 0; i < part.times; ++i) crc = crc32_combine(crc, bodyCrc, static_cast<z_off_t>(part.body.size()));
        crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(part.tail.data()), static_cast<uInt>(part.tail.size())),
                            static_cast<z_off_t>(part.tail.size()));
        // Widened before multiplying: 1 MiB times 2048 is 2147483648, more than a signed 32-bit
        // number holds.
        const std::uint64_t inflated = part.head.size() + std::uint64_t{part.body.size()} * part.times + part.tail.size();
        // The header fields are 32 bits wide and no ZIP64 record is written, so an entry must
        // inflate to less than 4 GiB. The 2 GiB parts used here fit.
        const auto size = static_cast<std::uint32_t>(inflated);
        // Taken before the local header is appended, because the directory record must point at
        // the header's first byte.
        const auto offset = static_cast<std::uint32_t>(file.size());
        const auto nameLength = static_cast<std::uint32_t>(part.name.size());
        put32(file, 0x04034b50);
        // Version needed, flags, method 8 for deflate, then time and date left at zero.
        put16(file, 20), put16(file, 0), put16(file, 8), put16(file, 0), put16(file, 0);
        put32(file, static_cast<std::uint32_t>(crc)), put32(file, static_cast<std::uint32_t>(data.size())), put32(file, size);
        put16(file, nameLength), put16(file, 0);
        file += part.name + data;
        // The directory record repeats the checksum, sizes and name of the local header and ends
        // with the entry's offset. Its fields have no labels, so their order and widths are all
        // that a reader can go by.
        put32(directory, 0x02014b50);
        put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 8), put16(directory, 0);
        put16(directory, 0);
        put32(directory, static_cast<std::uint32_t>(crc)), put32(directory, static_cast<std::uint32_t>(data.size()));
        put32(directory, size);
        put16(directory, nameLength), put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0);
        put32(directory, 0), put32(directory, offset);
        directory += part.name;
    }
    // Read before the directory is appended, for the same reason as each entry's offset.
    const auto directoryOffset = static_cast<std::uint32_t>(file.size());
    file += directory;
    put32(file, 0x06054b50);
    // Both disk numbers are zero, and the entry count is written twice: for this disk and for the
    // whole archive.
    put16(file, 0), put16(file, 0), put16(file, static_cast<std::uint32_t>(parts.size()));
    put16(file, static_cast<std::uint32_t>(parts.size()));
    put32(file, static_cast<std::uint32_t>(directory.size())), put32(file, directoryOffset), put16(file, 0);
    testing::writeFile(path, file);
}

const char* const kRels =
    R"(<Relationships><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
// The id rId1 ties the sheet "Data" to worksheets/sheet1.xml in kRels, so the two texts have to
// change together.
const char* const kBook = R"(<workbook xmlns:r="r"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// A1 has type s, so its 0 is an index into the shared strings and the preview has to read that
// part.
const char* const kOneCellSheet =
    R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>)";

// What the preview of sheet "Data" gives: its rows, or the reason it was refused.
std::string previewOf(const std::string& path) {
    try {
        std::string out;
        for (const auto& row : ExcelOoxmlPreviewLoader::readSheetPreview(path, "Data")) {
            // Each cell is cut to 20 bytes so that a huge one cannot flood a failure message.
            for (const auto& cell : row) out += cell.substr(0, 20) + "|";
            out += "\n";
        }
        return out;
    } catch (const std::exception& error) {
        // The prefix keeps a refusal from being mistaken for a row of the sheet.
        return std::string("refused: ") + error.what();
    }
}

TEST(HostileWorkbooks, PartsThatInflateToGigabytesAreRefusedEarly) {
    const std::uint32_t gigabytes2 = 2048;  // times one MiB
    const std::string mebibyte(std::size_t{1} << 20, 'a');
    // One row is 26 bytes, so manyRows ends at 40330 rows, or 1048580 bytes. Repeated 2048 times
    // that is far more rows than a sheet can have, but the preview stops after 50 and never meets
    // that limit.
    std::string manyRows, fiftyRows;
    while (manyRows.size() < (std::size_t{1} << 20)) manyRows += "<row><c><v>7</v></c></row>";
    for (int i = 0; i < 50; ++i) fiftyRows += "7|\n";
    struct Case {
        const char* what;
        std::vector<RepeatedPart> parts;
        std::string expected;
    };
    // Each case meets a different bound: 1 MiB for the text of one shared string or cell, 64 MiB
    // for the workbook part. The last sheet also inflates to 2 GiB and is still shown, since its
    // rows are read only as far as the preview needs.
    const std::vector<Case> cases = {
        {"a shared string of 2 GiB",
         {{"xl/_rels/workbook.xml.rels", kRels, "", 0, ""}, {"xl/workbook.xml", kBook, "", 0, ""},
          {"xl/worksheets/sheet1.xml", kOneCellSheet, "", 0, ""},
          {"xl/sharedStrings.xml", "<sst><si><t>", mebibyte, gigabytes2, "</t></si></sst>"}},
         "refused: xl/sharedStrings.xml: shared string 0 holds more than 1048576 bytes of text"},
        {"a cell of 2 GiB",
         {{"xl/_rels/workbook.xml.rels", kRels, "", 0, ""}, {"xl/workbook.xml", kBook, "", 0, ""},
          {"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData><row r="1"><c r="B1" t="inlineStr"><is><t>)", mebibyte,
           gigabytes2, "</t></is></c></row></sheetData></worksheet>"}},
         "refused: xl/worksheets/sheet1.xml: the cell in column B of row 1 holds more than 1048576 bytes of text"},
        {"a workbook part of 2 GiB",
         {{"xl/_rels/workbook.xml.rels", kRels, "", 0, ""},
          {"xl/workbook.xml", "<workbook><sheets>", std::string(std::size_t{1} << 20, ' '), gigabytes2, "</sheets></workbook>"}},
         "refused: Cannot read zip entry xl/workbook.xml: it inflates to more than 64 MiB"},
        {"rows without end: the preview stops after its rows",
         {{"xl/_rels/workbook.xml.rels", kRels, "", 0, ""}, {"xl/workbook.xml", kBook, "", 0, ""},
          {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>", manyRows, gigabytes2, "</sheetData></worksheet>"}},
         fiftyRows},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "bomb.xlsx";
        writeRepeatedZip(path, c.parts);
        EXPECT_EQ(previewOf(path.string()), c.expected);
    }
}

// A reader that called itself once per element would need a stack frame for every level.
std::string deepMarkup(int depth) {
    std::string open, close;
    // An opening tag takes 3 bytes and a closing one 4, so a depth of a million makes 7 MB of
    // markup.
    open.reserve(static_cast<std::size_t>(depth) * 3);
    close.reserve(static_cast<std::size_t>(depth) * 4);
    for (int i = 0; i < depth; ++i) open += "<x>";
    for (int i = 0; i < depth; ++i) close += "</x>";
    return open + close;
}

TEST(HostileWorkbooks, SheetsBeyondTheLimitsOfAWorkbook) {
    std::string unreferenced;
    // A sheet has 16384 columns, the last being XFD. Cells without a reference take the next
    // column in turn, so the 16385th is the first one outside.
    for (int i = 0; i < 16385; ++i) unreferenced += "<c><v>1</v></c>";
    struct Case {
        const char* what;
        std::string sheetData;
        std::string dimension;
        std::string expected;
    };
    // The fifteen-digit row number comes back whole in its message, so it must not be squeezed
    // into 32 bits on the way. BDWGN is column 1000000, but the dimension only claims it and the
    // two real cells decide the width. The opposite corners would need a grid of 1048576 by 16384,
    // over 17 billion cells, for two values.
    const std::vector<Case> cases = {
        {"a row past the last row", R"(<row r="2000000"><c r="A2000000"><v>1</v></c></row>)", "A1",
         "refused: xl/worksheets/sheet1.xml: row 2000000 is past the last row a sheet can have (1048576)"},
        {"a row number of fifteen digits", R"(<row r="999999999999999"><c><v>1</v></c></row>)", "A1",
         "refused: xl/worksheets/sheet1.xml: row 999999999999999 is past the last row a sheet can have (1048576)"},
        {"cells past column XFD", "<row r=\"3\">" + unreferenced + "</row>", "A1",
         "refused: xl/worksheets/sheet1.xml: row 3 has a cell past the last column a sheet can have (XFD)"},
        {"a dimension of a million columns is only a claim", R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>)",
         "A1:BDWGN1", "1|2|\n"},
        {"two values at opposite corners",
         R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>2</v></c></row>)", "A1",
         "refused: xl/worksheets/sheet1.xml: its 2 values lie 1048576 rows deep and 16384 columns wide, too sparse to "
         "show as a grid"},
        {"a shared string that is not there", R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>7</v></c></row>)",
         "A1", "refused: xl/worksheets/sheet1.xml: a cell refers to shared string 7, but the workbook has 1"},
        {"markup nested a million deep", R"(<row r="1"><c r="A1"><v>5</v></c></row>)" + deepMarkup(1'000'000), "A1", "5|\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "odd.xlsx";
        // Every case gets the same table of one shared string, so index 0 is valid and index 7 is
        // not.
        XlsxTestWriter().sharedStrings({"<t>Only</t>"}).sheet({"Data", c.sheetData, "", c.dimension}).write(path.string());
        EXPECT_EQ(previewOf(path.string()), c.expected);
    }
}

// The import says which cell points nowhere and keeps the table it had.
TEST(HostileWorkbooks, AnImportOfACellWithoutItsSharedStringIsRefusedAndKeepsTheTable) {
    TempDir dir;
    DuckDbManager manager;
    manager.openProject((dir / "p.qxj").string());
    FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    // This table has the import's target name but another column, so any replacement would show in
    // the query at the end.
    manager.execute("CREATE TABLE ledger AS SELECT 42 AS old");
    const std::string path = (dir / "ledger.xlsx").string();
    // The header in A1 points at string 0, which exists; only the data cell A2 points past the
    // table.
    XlsxTestWriter()
        .sharedStrings({"<t>Name</t>"})
        .sheet({"Ledger", R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2" t="s"><v>3</v></c></row>)"})
        .write(path);
    const ExcelImportConfig config = ExcelImportConfig::make({"Name"}, {"string"}, path, 0, "Ledger", "ledger", true);
    try {
        ExcelDuckDbImporter::importExcelConfigToDuckDb(manager, config, "excel_import");
        ADD_FAILURE() << "the import went through";
    } catch (const std::exception& error) {
        // The import names the file, the cell and the sheet, where the preview names the part
        // inside the package.
        EXPECT_EQ(std::string(error.what()),
                  path + ": cell A2 of sheet \"Ledger\" refers to shared string 3, but the workbook has 1");
    }
    EXPECT_EQ(testing::queryText(manager, "SELECT * FROM ledger"), "42\n");
    manager.closeProject();
}

TEST(HostileJson, ADocumentNestedAHundredThousandDeepIsRefused) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The depth is checked at the top level, inside the value of a field, and with no closing
    // brackets at all.
    const std::vector<Case> cases = {
        {std::string(100'000, '[') + std::string(100'000, ']'),
         "Invalid JSON: the document is nested deeper than 1000 levels"},
        {"[{\"a\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}]",
         "Invalid JSON: the document is nested deeper than 1000 levels"},
        // An unclosed one is refused the same way, before the end of the text is reached.
        {std::string(100'000, '['), "Invalid JSON: the document is nested deeper than 1000 levels"},
    };
    for (const Case& c : cases) {
        const auto result = JsonTabularParser::parseDocument(c.text, {});
        // The "-" makes a missing error differ from every expected text.
        EXPECT_EQ(result.error.value_or("-"), c.error);
        EXPECT_TRUE(result.rows.empty());
    }
    // Shallow enough: the cell shows the nested value as its text.
    std::string nested = "[[" + std::string(900, '[') + "1" + std::string(900, ']') + "]]";
    // The nesting is 902 levels, below the limit of 1000. The outer two brackets are the table and
    // its row, so the cell holds 900 opening brackets, the 1 and 900 closing ones: 1801
    // characters.
    const auto fine = JsonTabularParser::parseDocument(nested, {});
    ASSERT_FALSE(fine.hasError()) << *fine.error;
    ASSERT_EQ(fine.rows.size(), 1u);
    EXPECT_EQ(fine.rows[0][0].second.size(), 1801u);
}

// 100 MB without a line break after its header: the preview shows the first MiB of it; the import
// refuses the line (DuckDB's reader would give no row for it and say nothing), names it, and the
// table holds what it held before.
TEST(HostileCsv, ALineOfAHundredMegabytesIsCutForThePreviewAndRefusedByTheImport) {
    TempDir dir;
    const std::string path = (dir / "one_line.csv").string();
    {
        // The inner block frees the 100 MiB string before the file is read back.
        std::string bytes = "Name,Note\nAcme,";
        bytes.append(std::size_t{100} << 20, 'x');
        testing::writeFile(path, bytes);
    }
    const CsvFileHead head = readCsvFileHead(path, 200);
    ASSERT_EQ(head.lines.size(), 2u);
    EXPECT_EQ(head.lines[0], "Name,Note");
    // The cut is at 1 MiB and keeps the start of the line, as the next check shows.
    EXPECT_EQ(head.lines[1].size(), std::size_t{1} << 20);
    EXPECT_EQ(head.lines[1].substr(0, 8), "Acme,xxx");
    CsvImportPreviewModel model;
    model.setRawLines(head.lines);
    EXPECT_EQ(model.headers(), (std::vector<std::string>{"Name", "Note"}));
    const auto shown = model.previewDataRows();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].size(), 2u);
    // The cut line still splits at its comma: 1048576 bytes less the five of "Acme," leave 1048571
    // for the note.
    EXPECT_EQ(shown[0][1].size(), (std::size_t{1} << 20) - 5);

    DuckDbManager manager;
    manager.openProject((dir / "p.qxj").string());
    FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    // One column and one row under the target's name; an import that went through would leave two
    // columns.
    manager.execute("CREATE TABLE notes AS SELECT 'kept' AS Name");
    const std::vector<CsvColumnImportSpec> columns = {{"Name", "string", std::nullopt, std::nullopt, 2, 1, false},
                                                      {"Note", "string", std::nullopt, std::nullopt, 2, 2, false}};
    try {
        runCsvTableImport(manager, {columns, {}, ",", path, 0, "notes", true, 2});
        ADD_FAILURE() << "the import went through";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Line 2 of the file is longer than 2097152 bytes, more than the CSV reader can read: nothing was "
                  "imported. Check that the file is a delimited text file with line breaks.");
    }
    EXPECT_EQ(testing::queryText(manager, "SELECT * FROM notes"), "kept\n");
    manager.closeProject();
}

// A report of one 50 MB line is read once: its values come from both ends of the line.
TEST(HostileReports, AReportOfOneFiftyMegabyteLineGivesItsRow) {
    TempDir dir;
    const std::size_t size = std::size_t{50} << 20;
    const std::string path = (dir / "one_line.txt").string();
    {
        // Columns count from 1: the invoice fills 1 to 7, the name starts at 11 and the amount
        // fills 21 to 26.
        std::string line = "INV0001   Acme      123.45";
        // The blanks leave exactly 8 bytes for LASTCELL, so the line is 52428800 bytes long and
        // the last value starts at column size - 7, which is 52428793.
        line.append(size - line.size() - 8, ' ');
        line += "LASTCELL";
        testing::writeFile(path, line);
    }
    // The literal INV at row 1, column 1 makes the line a Detail record; its three fields are then
    // cut out by column and width.
    const std::string definition = R"({"import": {"fromFile": ")" + path + R"("}, "recordTypes": [{"name": "Detail",
        "match": {"type": "literalAt", "row": 1, "col": 1, "literal": "INV"}, "fields": [
        {"name": "Invoice", "dataType": "string", "location": {"row": 1, "col": 1}, "width": 7},
        {"name": "Amount", "dataType": "number", "location": {"row": 1, "col": 21}, "width": 6, "decimals": 2},
        {"name": "Last", "dataType": "string", "location": {"row": 1, "col": )" +
                                   std::to_string(size - 7) + R"(}, "width": 8}]}]})";
    ReportReaderController controller;
    // The definition names the file, and the callback turns that name into the report's text.
    loadPrintReportFromJson(controller, definition, [](const std::string& file) { return readPrintReportSourceFile(file); });
    const std::vector<PrintReportRow> rows = controller.extractedTableRows();
    // Stops the test here if no row was found, because the check below reads rows[0].
    ASSERT_EQ(rows.size(), 1u);
    const PrintReportRow expected = {{"Invoice", "INV0001"}, {"Amount", "123.45"}, {"Last", "LASTCELL"}};
    EXPECT_EQ(rows[0], expected);
}

}  // namespace
}  // namespace fernhollow
