/*
 * Checks that worksheets read through the sheet scanner give the same rows and the same error text
 * as the general reader. Small sheets are written into temporary workbooks, read along both
 * routes, and turned into plain text, so that a single string comparison covers row numbers, cell
 * kinds, values and the final error. The scanner is also fed directly, whole or cut into chunks,
 * to see whether it finishes a sheet, leaves it or refuses it. The later tests read in pieces and
 * check that piece borders change neither the order of the rows, nor the error, nor the point
 * where a sink stops the reading.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_row_assembler.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xlsx_sheet_scanner.h"
#include "core/importers/excel/xlsx_workbook_parts.h"
#include "support/test_support.h"
#include "xlsx_test_writer.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::XlsxTestWriter;

// The table is indexed by the enumerator's numeric value with no range check, so its order has to
// match XlsxValueKind. A kind with a value past 5 needs a name here first, or the index runs off
// the array.
const char* kindName(XlsxValueKind kind) {
    static const char* names[] = {"text", "number", "boolean", "date", "dateTime", "time"};
    return names[static_cast<int>(kind)];
}

// Every row handed over, as text: "2: A=number'1' B=shared#3", and the error the reading ended in.
struct RowsText {
    std::string text;
    // The returned function holds a pointer to this object, so the RowsText must stay alive and in
    // place for as long as the sink can be called. Several calls append to the same text.
    XlsxSheetReader::RowSink sink() {
        return [this](long long row, std::vector<XlsxCell>& cells) {
            // Row numbers arrive counted from 0, so the row marked r="1" is written as "0:". The
            // expected texts in the table count the same way.
            text += std::to_string(row) + ":";
            for (const XlsxCell& cell : cells) {
                // Appended piece by piece: GCC 12's -O3 sees a false overflow in "shared#" + text.
                text += ' ';
                text += excelColumnLetter(cell.column);
                text += '=';
                // An index of 0 or more means the cell points into the shared string table. Only
                // the index is written, since the string is not looked up here: a t="s" cell
                // holding 3 in column B becomes B=shared#3.
                if (cell.sharedIndex >= 0) {
                    text += "shared#";
                    text += std::to_string(cell.sharedIndex);
                } else {
                    text += kindName(cell.kind);
                    text += '\'';
                    text += cell.text;
                    text += '\'';
                }
            }
            text += "\n";
            // Asks for the next row every time, so a reading through this sink ends by itself or
            // by an error, not because the sink stopped it.
            return true;
        };
    }
};

using SheetReading = void (*)(const XlsxArchive&, const std::string&, const XlsxCellStyles&, bool,
                              const XlsxSheetReader::RowSink&);

// Runs one of the two readers, passed as a function pointer, on the sheet named S. Both readers
// get their path, styles and date system from the workbook in the same way, so a difference in the
// result comes from the reading itself.
std::string readWith(SheetReading reading, const std::string& workbook) {
    const XlsxArchive archive = XlsxArchive::openFile(workbook);
    const XlsxWorkbookIndex index = XlsxWorkbookIndex::read(archive);
    const XlsxCellStyles styles = XlsxCellStyles::read(archive, index.stylesPath);
    RowsText rows;
    try {
        reading(archive, index.sheetPaths.at("S"), styles, index.date1904, rows.sink());
    } catch (const std::exception& error) {
        // Rows handed over before the error stay in the text and the message follows them.
        // Comparing two results therefore also checks how many rows came out before the failure.
        // Errors from opening the archive, its index or its styles are thrown before the try block
        // and fail the test instead.
        rows.text += std::string("error: ") + error.what();
    }
    return rows.text;
}

// A sheet's <sheetData> content, or (starting with "<?" or "<!" or "<w") its whole part.
void writeSheet(const std::string& path, const std::string& sheet) {
    XlsxTestWriter writer;
    // rfind with position 0 can match only at the start, so each test asks whether the text begins
    // with that prefix. For a whole part the sheet is still declared as S, with empty content, and
    // its XML is then supplied under the sheet's path.
    writer.sheet({"S", sheet.rfind("<?", 0) == 0 || sheet.rfind("<!", 0) == 0 || sheet.rfind("<w", 0) == 0 ? "" : sheet});
    if (sheet.rfind("<?", 0) == 0 || sheet.rfind("<!", 0) == 0 || sheet.rfind("<w", 0) == 0)
        writer.part("xl/worksheets/sheet1.xml", sheet);
    writer.write(path);
}

// What the scanner makes of <sheetData> content handed over in the given chunks.
struct ScannerRun {
    XlsxSheetScanner::Outcome outcome = XlsxSheetScanner::Outcome::more;
    std::string rows;
};

// Cuts are byte offsets into the content and must ascend and stay within it. With 20 bytes and the
// cut 5, the chunks are bytes 0 to 4 and 5 to 19. A cut smaller than the one before would make the
// unsigned length wrap around. The content starts after the opening sheetData tag, because the
// scanner is called here without the reader in front of it.
ScannerRun scanInChunks(const std::string& content, const std::vector<std::size_t>& cuts) {
    // Built on the first call and shared by the later ones, since the chunk test calls this
    // function once for each byte of its content and writing a workbook each time would be slow.
    static const XlsxCellStyles styles = [] {
        TempDir dir;
        writeSheet((dir / "styles.xlsx").string(), "");
        const XlsxArchive archive = XlsxArchive::openFile((dir / "styles.xlsx").string());
        return XlsxCellStyles::read(archive, "xl/styles.xml");
    }();
    const std::string part = "xl/worksheets/sheet1.xml";
    XlsxRowAssembler assembler(part, styles, false);
    RowsText rows;
    // The assembler, the row text and the sink are declared before the scanner and so are
    // destroyed after it.
    const XlsxSheetReader::RowSink sink = rows.sink();
    XlsxSheetScanner scanner(assembler, sink);
    ScannerRun run;
    std::size_t from = 0;
    // One round more than there are cuts: the last round feeds what remains after the final cut,
    // or the whole content when there are none. Feeding ends as soon as the outcome is something
    // other than more, so later chunks are not offered to a scanner that is done, has refused or
    // has given up.
    for (std::size_t i = 0; i <= cuts.size() && run.outcome == XlsxSheetScanner::Outcome::more; ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : content.size();
        run.outcome = scanner.feed(std::string_view(content).substr(from, to - from));
        from = to;
    }
    run.rows = rows.text;
    return run;
}

// What the scanner alone should do with a case. With reads it gets to the end and its rows are the
// expected ones; with leaves it stops as unusual or is still waiting when the content runs out,
// and the general reader decides the result; with refuses it reports an error of its own, which
// the general reader must report too.
enum class Scanner { reads, leaves, refuses };

struct SheetCase {
    const char* what;
    std::string sheet;
    Scanner scanner;
    std::string expected = "";  // the rows as RowsText writes them, when fixed here
};

// The cases shared by the table-driven tests. Dates show the numbers at work: 45306 under style 1
// is 2024-01-15, 45306.75 under style 2 adds three quarters of a day and gives 18:00:00, and -1
// under the date style stays a number. A cell without r takes the column after its neighbour, so a
// cell following C2 lands in D, and one following XFD1, the last column, is refused. Row 1048577
// is one past the last row of a sheet.
const std::vector<SheetCase>& sheetCases() {
    static const std::vector<SheetCase> cases = {
        {"inline and shared strings",
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t>plain</t></is></c><c r="B1" t="s"><v>3</v></c></row>)", Scanner::reads,
         "0: A=text'plain' B=shared#3\n"},
        {"named entities and character references",
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a&lt;b&gt;c&amp;d&quot;e&apos;f&#233;&#x20AC;&#x1F600;&#9;</t></is></c></row>)",
         Scanner::reads, "0: A=text'a<b>c&d\"e'f\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\t'\n"},
        {"characters past ASCII as they are", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>Z\xC3\xBCrich \xE2\x82\xAC</v></c></row>",
         Scanner::reads, "0: A=text'Z\xC3\xBCrich \xE2\x82\xAC'\n"},
        {"empty and self-closing cells",
         R"(<row r="1"><c r="A1"/><c r="B1"></c><c r="C1"><v></v></c><c r="D1" t="inlineStr"><is><t/></is></c><c r="E1" t="inlineStr"><is/></c><c r="F1"><v/></c><c r="G1"><v>7</v></c></row>)",
         Scanner::reads, "0: G=number'7'\n"},
        {"cells and rows without r",
         R"(<row><c><v>1</v></c><c><v>2</v></c></row><row><c r="C2"><v>3</v></c><c><v>4</v></c></row><row/>)", Scanner::reads,
         "0: A=number'1' B=number'2'\n1: C=number'3' D=number'4'\n2:\n"},
        {"rows with gaps and a self-closing row",
         R"(<row r="2"><c r="B2"><v>1</v></c></row><row r="5"/><row r="9" spans="1:3" x14ac:dyDescent="0.25"><c r="c9"><v>2</v></c></row>)",
         Scanner::reads, "1: B=number'1'\n4:\n8: C=number'2'\n"},
        {"formulas with their cached values",
         R"(<row r="1"><c r="A1"><f>IF(B1&gt;0,"x&amp;y","")</f><v>3</v></c><c r="B1" t="str"><f t="shared" ref="B1:B2" si="0"/><v>text</v></c><c r="C1"><f>NOW()</f></c></row>)",
         Scanner::reads, "0: A=number'3' B=text'text'\n"},
        {"booleans, errors and dates as text",
         R"(<row r="1"><c r="A1" t="b"><v>1</v></c><c r="B1" t="b"><v>0</v></c><c r="C1" t="e"><v>#DIV/0!</v></c><c r="D1" t="d"><v>2024-02-29</v></c></row>)",
         Scanner::reads, "0: A=boolean'TRUE' B=boolean'FALSE' C=text'#DIV/0!' D=text'2024-02-29'\n"},
        {"numbers, dates, date-times and stored doubles",
         R"(<row r="1"><c r="A1" s="1"><v>45306</v></c><c r="B1" s="2"><v>45306.75</v></c><c r="C1"><v>3.1019999999999999</v></c><c r="D1" s="1"><v>4.5e4</v></c><c r="E1" s=" 1 "><v> 45306 </v></c><c r="F1" s="1"><v>-1</v></c></row>)",
         Scanner::reads,
         "0: A=date'2024-01-15' B=dateTime'2024-01-15 18:00:00' C=number'3.102' D=date'2023-03-15' E=date'2024-01-15' F=number'-1'\n"},
        {"whitespace kept in text and around the markup",
         "\n  <row r=\"1\" >\n    <c r=\"A1\" t=\"inlineStr\">\n      <is><t xml:space=\"preserve\">  two  spaces\n </t></is>\n    </c>\n  </row >\n",
         Scanner::reads, "0: A=text'  two  spaces\n '\n"},
        {"single quotes and spaces around =", R"(<row r = '1'><c r='A1' t = 'inlineStr'><is><t>q</t></is></c></row>)", Scanner::reads,
         "0: A=text'q'\n"},
        {"an attribute's namespace prefix", R"(<row r="1"><c x:r="B1" t="inlineStr"><is><t>p</t></is></c></row>)", Scanner::reads,
         "0: B=text'p'\n"},
        {"a namespace prefix on the elements", R"(<x:row r="1"><x:c r="A1"><x:v>5</x:v></x:c></x:row>)", Scanner::leaves,
         "0: A=number'5'\n"},
        {"CDATA", R"(<row r="1"><c r="A1"><v><![CDATA[12]]></v></c></row>)", Scanner::leaves, "0: A=number'12'\n"},
        {"a comment after rows the scanner handed over",
         R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row><!-- x --><row r="3"><c r="A3"><v>3</v></c></row>)",
         Scanner::leaves, "0: A=number'1'\n1: A=number'2'\n2: A=number'3'\n"},
        {"a carriage return in a value", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\r\nb</t></is></c></row>",
         Scanner::leaves, "0: A=text'a\nb'\n"},
        {"rich text runs", R"(<row r="1"><c r="A1" t="inlineStr"><is><r><t>a</t></r><r><rPr><b/></rPr><t>b</t></r></is></c></row>)",
         Scanner::leaves, "0: A=text'ab'\n"},
        {"an entity no DTD declares", R"(<row r="1"><c r="A1" t="str"><v>a&nbsp;b</v></c></row>)", Scanner::leaves},
        {"a reference to no character", R"(<row r="1"><c r="A1" t="str"><v>&#0;</v></c></row>)", Scanner::leaves},
        {"a control character", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\x01</v></c></row>", Scanner::leaves},
        {"bytes that are no UTF-8", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\xC3(</v></c></row>", Scanner::leaves},
        {"]]> in text", R"(<row r="1"><c r="A1" t="str"><v>a]]>b</v></c></row>)", Scanner::leaves},
        {"a mismatched end tag", R"(<row r="1"><c r="A1"><v>1</c></row>)", Scanner::leaves},
        {"a repeated attribute", R"(<row r="1"><c r="A1" r="B1"><v>1</v></c></row>)", Scanner::leaves},
        {"attributes without a space between", R"(<row r="1"><c r="A1"t="s"><v>1</v></c></row>)", Scanner::leaves},
        {"a row past the last a sheet holds", R"(<row r="2"><c><v>1</v></c></row><row r="1048577"><c r="A1"><v>1</v></c></row>)",
         Scanner::refuses},
        {"a cell past the last column", R"(<row r="1"><c r="XFD1"><v>1</v></c><c><v>2</v></c></row>)", Scanner::refuses},
        {"a sheet cut short", R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2)", Scanner::leaves},
        {"an empty sheetData before another",
         R"(<worksheet><sheetData/><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)", Scanner::leaves,
         ""},
        {"a DOCTYPE that gives cells a type",
         R"(<!DOCTYPE worksheet [<!ATTLIST c t CDATA "b">]><worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)",
         Scanner::leaves, "0: A=boolean'TRUE'\n"},
        {"the sheet's own prefix and prologue",
         R"(<?xml version="1.0"?><worksheet xmlns="m"><sheetPr/><dimension ref="A1"/><sheetViews><sheetView/></sheetViews><cols><col min="1" max="1"/></cols><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData><mergeCells/></worksheet>)",
         Scanner::reads, "0: A=number'1'\n"},
    };
    return cases;
}

// The scanner's content of a case: the bytes after <sheetData>, or none for a whole part.
std::optional<std::string> scannerContent(const SheetCase& sheetCase) {
    const std::string& sheet = sheetCase.sheet;
    if (sheet.rfind("<!", 0) == 0 || sheet.rfind("<w", 0) == 0) return std::nullopt;
    // 11 is the length of the sheetData tag, so the content begins right behind it. A case
    // starting with an XML declaration must contain that tag exactly as written, without
    // attributes.
    if (sheet.rfind("<?", 0) == 0) return sheet.substr(sheet.find("<sheetData>") + 11);
    // The closing tags give the scanner an end to reach. The sheet that is cut short gets them
    // too, directly after its unfinished value, so there the scanner meets an end tag that does
    // not match the open element.
    return sheet + "</sheetData></worksheet>";
}

TEST(XlsxSheetScanner, ReadsEverySheetAsTheGeneralReaderDoes) {
    TempDir dir;
    for (const SheetCase& sheetCase : sheetCases()) {
        SCOPED_TRACE(sheetCase.what);
        const std::string path = (dir / "case.xlsx").string();
        writeSheet(path, sheetCase.sheet);
        const std::string general = readWith(&XlsxSheetReader::streamWithGeneralReader, path);
        // The general reader serves as the reference. Where its text is also compared with the
        // expected rows below, this equality carries that check over to the normal reading.
        EXPECT_EQ(readWith(&XlsxSheetReader::stream, path), general);
        // An empty expected text is ambiguous: for a case the scanner reads it means that no rows
        // come out and is checked, while for the others it means the text is not fixed in the
        // table and only the agreement of both readers counts.
        if (!sheetCase.expected.empty() || sheetCase.scanner == Scanner::reads) {
            EXPECT_EQ(general, sheetCase.expected);
        }
        if (sheetCase.scanner == Scanner::refuses) {
            // The message must begin with the path of the sheet's part. Rows may stand before it
            // in the text, hence a search instead of a comparison from the start.
            EXPECT_NE(general.find("error: xl/worksheets/sheet1.xml: "), std::string::npos);
        }
    }
}

TEST(XlsxSheetScanner, ReadsTheCommonFormItselfAndLeavesTheRest) {
    for (const SheetCase& sheetCase : sheetCases()) {
        SCOPED_TRACE(sheetCase.what);
        const auto content = scannerContent(sheetCase);
        if (!content) continue;
        const ScannerRun run = scanInChunks(*content, {});
        switch (sheetCase.scanner) {
            case Scanner::reads:
                EXPECT_EQ(run.outcome, XlsxSheetScanner::Outcome::done);
                EXPECT_EQ(run.rows, sheetCase.expected);
                break;
            case Scanner::leaves:
                // Both outcomes mean the scanner did not finish. Its rows are not compared here,
                // because it may have handed over some before it stopped.
                EXPECT_TRUE(run.outcome == XlsxSheetScanner::Outcome::unusual || run.outcome == XlsxSheetScanner::Outcome::more);
                break;
            case Scanner::refuses:
                EXPECT_EQ(run.outcome, XlsxSheetScanner::Outcome::refused);
                break;
        }
    }
}

TEST(XlsxSheetScanner, ChunksCutAnywhereGiveTheSameRows) {
    std::string content;
    for (const SheetCase& sheetCase : sheetCases()) {
        // Joins the rows of the readable cases into one long sheet. The case with an XML
        // declaration is left out, since its prologue cannot stand among rows. Row numbers repeat
        // across the joined cases, and unnumbered rows continue from the case before, so the
        // result is compared with the uncut run and not with the expected texts.
        if (sheetCase.scanner == Scanner::reads && sheetCase.sheet.rfind("<?", 0) != 0) content += sheetCase.sheet;
    }
    content += "</sheetData></worksheet>";
    const ScannerRun whole = scanInChunks(content, {});
    // Without this check, two runs that broke off at the same place would count as equal.
    ASSERT_EQ(whole.outcome, XlsxSheetScanner::Outcome::done);
    // Starts at 1 and ends before the size, so neither chunk is empty. The cuts fall inside tags,
    // attribute values, entities and multi-byte characters alike. The assertions end the test at
    // the first bad cut, which keeps one fault from being reported thousands of times.
    for (std::size_t cut = 1; cut < content.size(); ++cut) {
        const ScannerRun split = scanInChunks(content, {cut});
        ASSERT_EQ(split.outcome, XlsxSheetScanner::Outcome::done) << "cut at " << cut;
        ASSERT_EQ(split.rows, whole.rows) << "cut at " << cut;
    }
    // A single cut splits a token once at most. With each byte as its own chunk, the scanner has
    // to carry its state across many borders within the same tag or character.
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < content.size(); ++cut) everyByte.push_back(cut);
    const ScannerRun bytes = scanInChunks(content, everyByte);
    EXPECT_EQ(bytes.outcome, XlsxSheetScanner::Outcome::done);
    EXPECT_EQ(bytes.rows, whole.rows);
}

TEST(XlsxSheetScanner, ASinkThatStopsStopsBothReaders) {
    TempDir dir;
    const std::string path = (dir / "stop.xlsx").string();
    std::string rows;
    for (int r = 1; r <= 5; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r) + "</v></c></row>";
    // The closing comment is something the scanner leaves to the general reader. If a stop by the
    // sink were mistaken for such a hand-over, rows after the second would show up below.
    writeSheet(path, rows + "<!-- the scanner leaves the rest -->");
    const XlsxArchive archive = XlsxArchive::openFile(path);
    const XlsxCellStyles styles = XlsxCellStyles::read(archive, "xl/styles.xml");
    for (SheetReading reading : {&XlsxSheetReader::stream, &XlsxSheetReader::streamWithGeneralReader}) {
        std::vector<long long> seen;
        reading(archive, "xl/worksheets/sheet1.xml", styles, false, [&](long long row, std::vector<XlsxCell>&) {
            seen.push_back(row);
            // True for the first row and false for the second, so exactly the rows 0 and 1 are
            // seen out of five.
            return seen.size() < 2;
        });
        EXPECT_EQ(seen, (std::vector<long long>{0, 1}));
    }
}

// The rows and the error of a sheet read with the scanning cut into pieces of about `pieceBytes`.
std::string readInPieces(const std::string& workbook, std::size_t pieceBytes) {
    const XlsxArchive archive = XlsxArchive::openFile(workbook);
    const XlsxCellStyles styles = XlsxCellStyles::read(archive, "xl/styles.xml");
    RowsText rows;
    try {
        XlsxSheetReader::streamInPieces(archive, "xl/worksheets/sheet1.xml", styles, false, rows.sink(), pieceBytes);
    } catch (const std::exception& error) {
        rows.text += std::string("error: ") + error.what();
    }
    return rows.text;
}

// Rows numbered and not, so that a piece starting with an unnumbered row needs the one before.
std::string plainRows(int from, int to) {
    std::string rows;
    for (int r = from; r <= to; ++r) {
        // Rows whose number divides by 3 carry no r. Their value still shows the intended number,
        // so a row counted wrongly stands out: row 3 must appear as "2: A=number'3'".
        const std::string number = r % 3 == 0 ? "" : " r=\"" + std::to_string(r) + "\"";
        rows += "<row" + number + "><c><v>" + std::to_string(r) + "</v></c><c t=\"inlineStr\"><is><t>n" + std::to_string(r) +
                "</t></is></c></row>\n";
    }
    return rows;
}

TEST(XlsxSheetScanner, EverySheetCutIntoPiecesReadsAsTheGeneralReaderDoes) {
    TempDir dir;
    const std::string path = (dir / "case.xlsx").string();
    for (const SheetCase& sheetCase : sheetCases()) {
        SCOPED_TRACE(sheetCase.what);
        writeSheet(path, sheetCase.sheet);
        const std::string general = readWith(&XlsxSheetReader::streamWithGeneralReader, path);
        // These sizes are small against most sheets in the table, so that even short ones are
        // split, including those the scanner leaves or refuses.
        for (std::size_t pieceBytes : {1, 5, 64}) EXPECT_EQ(readInPieces(path, pieceBytes), general) << pieceBytes;
    }
}

TEST(XlsxSheetScanner, PiecesCutAtAnyRowGiveTheRowsInSheetOrder) {
    TempDir dir;
    const std::string path = (dir / "pieces.xlsx").string();
    writeSheet(path, plainRows(1, 12));
    const std::string general = readWith(&XlsxSheetReader::streamWithGeneralReader, path);
    // Fixes one row of the reference itself, as the comparisons below would also hold if both ways
    // of reading numbered such rows wrongly in the same manner.
    ASSERT_NE(general.find("2: A=number'3'"), std::string::npos);  // an unnumbered row follows the one before
    // Every piece size up to the whole sheet: pieces end one byte before, at and after each row start.
    const std::size_t length = plainRows(1, 12).size();
    for (std::size_t pieceBytes = 1; pieceBytes <= length + 1; ++pieceBytes) {
        ASSERT_EQ(readInPieces(path, pieceBytes), general) << "pieces of " << pieceBytes;
    }
}

// What ends a sheet of many rows far into it, each read in pieces of a few rows against the
// general reader: the first error or hand-over in sheet order holds, whichever piece is scanned
// first.
TEST(XlsxSheetScanner, ALatePieceEndsTheReadingAsOneScannerWould) {
    struct LateCase {
        const char* what;
        std::string sheet;
    };
    const std::string early = plainRows(1, 400);
    // Begins with 402, which divides by 3 and so has no r: its number depends on what stands
    // before it. After row 401 it is row 402, but where only a comment separates it from row 400
    // it becomes row 401 and is written with index 400.
    const std::string later = plainRows(402, 800);
    // Several cases contain text that looks like the start of a row but is none, inside a comment,
    // CDATA, a processing instruction or the longer tag name rows. A piece begun at such a place
    // would produce rows that the general reader does not. The two cases with a refusal and a
    // comment differ in which comes first, since the earlier one must decide. Column XFE is one
    // past the last column, XFD.
    const std::vector<LateCase> cases = {
        {"a comment", early + "<!-- <row r=\"9\"> -->" + later},
        {"CDATA holding a row tag", early + "<row r=\"401\"><c><v><![CDATA[<row r=\"2\">]]></v></c></row>" + later},
        {"a processing instruction holding a row tag", early + "<?x <row r=\"3\"> ?>" + later},
        {"a row inside a row", early + "<row r=\"401\"><row r=\"402\"><c><v>1</v></c></row></row>" + later},
        {"a row inside a value", early + "<row r=\"401\"><c><v>1<row r=\"2\"/></v></c></row>" + later},
        {"a row past the last", early + "<row r=\"1048577\"><c><v>1</v></c></row>" + later},
        {"a refusal before a comment", early + "<row r=\"401\"><c r=\"XFE401\"><v>1</v></c></row>" + later + "<!-- x -->"},
        {"a comment before a refusal", early + "<!-- x -->" + later + "<row r=\"1048577\"><c><v>1</v></c></row>"},
        {"a namespace prefix", early + "<x:row r=\"401\"><x:c><x:v>1</x:v></x:c></x:row>" + later},
        {"rows cut short", early + later + "<row r=\"801\"><c><v>1"},
        {"an unnumbered row after a hand-over", early + "<!-- x --><row><c><v>1</v></c></row>" + later},
        {"a row tag name that only starts alike", early + "<rows r=\"401\"/>" + later},
        {"the whole sheet read", early + later},
    };
    TempDir dir;
    const std::string path = (dir / "late.xlsx").string();
    for (const LateCase& lateCase : cases) {
        SCOPED_TRACE(lateCase.what);
        writeSheet(path, lateCase.sheet);
        const std::string general = readWith(&XlsxSheetReader::streamWithGeneralReader, path);
        // The sheets are about 60,000 bytes long with roughly 75 bytes to a row. The sizes thus
        // run from the smallest possible piece, through two or three rows and some fifty rows, to
        // 1,048,576 bytes, which is more than the whole sheet.
        for (std::size_t pieceBytes : {std::size_t{1}, std::size_t{200}, std::size_t{4096}, std::size_t{1} << 20}) {
            EXPECT_EQ(readInPieces(path, pieceBytes), general) << "pieces of " << pieceBytes;
        }
    }
}

TEST(XlsxSheetScanner, ASinkThatStopsInAnyPieceStopsThere) {
    TempDir dir;
    const std::string path = (dir / "stop.xlsx").string();
    writeSheet(path, plainRows(1, 300));
    const XlsxArchive archive = XlsxArchive::openFile(path);
    const XlsxCellStyles styles = XlsxCellStyles::read(archive, "xl/styles.xml");
    // Stops at the first rows, in the middle, just before the end and on the last row itself,
    // where the sink's refusal coincides with the end of the sheet.
    for (std::size_t wanted : {1, 2, 57, 299, 300}) {
        for (std::size_t pieceBytes : {1, 300, 5000}) {
            std::vector<long long> seen;
            XlsxSheetReader::streamInPieces(archive, "xl/worksheets/sheet1.xml", styles, false,
                                            [&](long long row, std::vector<XlsxCell>&) {
                                                seen.push_back(row);
                                                // Turns false on the row that brings the count to
                                                // the wanted number. A further call after that would
                                                // make the count too large and fail the check below,
                                                // even if the row came from a piece scanned ahead.
                                                return seen.size() < wanted;
                                            },
                                            pieceBytes);
            ASSERT_EQ(seen.size(), wanted) << pieceBytes;
            // The rows must be numbered 0, 1, 2 and so on without gaps, which also covers the
            // unnumbered ones that fall at the start of a piece.
            for (std::size_t k = 0; k < seen.size(); ++k) ASSERT_EQ(seen[k], static_cast<long long>(k));
        }
    }
}

}  // namespace
}  // namespace fernhollow
