/*
 * Tests the path from an .xlsx file to a DuckDB table by writing small workbooks to a temporary
 * directory, reading them back and comparing text. The early tests check the reading layer on its
 * own: sheet index, preview grid, and the conversion of cell text to scaled integers, days and
 * microseconds. Two fixtures then open a project database, initialize its schema and run imports,
 * one from hand-written configurations and one from the column model that proposes types, header
 * and skipped rows. Expected tables are written out by hand, built beside the sheet by the same
 * loop, or computed by Python. Many tests import twice into the same table, so the second run also
 * shows what a replaced or refused import leaves behind.
 */
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/excel/excel_duckdb_importer.h"
#include "core/importers/excel/excel_workbook_loader.h"
#include "core/importers/excel/excel_import_column_model.h"
#include "core/importers/excel/read_xlsx_table_function.h"
#include "core/importers/excel/xlsx_sheet_profile.h"
#include "core/utils/config_text.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/import_cell_values.h"
#include "core/utils/civil_date.h"
#include "python_reading.h"
#include "query_text.h"
#include "support/test_support.h"
#include "xlsx_test_writer.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::XlsxTestWriter;

// The attributes go in directly after the closing quote of the reference, so a non-empty value
// must start with a space, as in " s=\"1\"". Neither the value nor the reference is escaped: text
// holding an ampersand or an angle bracket would break the sheet's markup.
std::string c(const std::string& ref, const std::string& value, const std::string& attrs = "") {
    return "<c r=\"" + ref + "\"" + attrs + "><v>" + value + "</v></c>";
}
// The row number is written out, so a test makes a blank row by leaving a number out rather than
// by writing an empty element.
std::string row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }

// Header with shared strings; an inline rich string; a date-styled serial; a blank row in the
// middle; a sheet whose dimension claims XFD1048576; merged cells; a chart sheet beside it.
void writeLedger(const std::string& path) {
    // Row 4 is absent and row 6 is present but empty, two different ways for a sheet to hold
    // nothing. Cells of type s hold an index into the shared strings: D2's 4 is the rich string
    // whose runs join to "alpha", and its phonetic text "ALPHA" must stay out of the value. C2 and
    // C5 are serials that only their style turns into dates, while C3 is a date already written as
    // text.
    XlsxTestWriter()
        .sharedStrings({"<t>Id</t>", "<t>Amount</t>", "<t>Booked</t>", "<t>Note</t>",
                        "<r><t>al</t></r><r><t>pha</t></r><rPh><t>ALPHA</t></rPh>"})
        .sheet({"Ledger",
                row(1, c("A1", "0", " t=\"s\"") + c("B1", "1", " t=\"s\"") + c("C1", "2", " t=\"s\"") +
                           c("D1", "3", " t=\"s\"")) +
                    row(2, c("A2", "1") + c("B2", "1234.5") + c("C2", "45306", " s=\"1\"") + c("D2", "4", " t=\"s\"")) +
                    row(3, c("A3", "2") + c("B3", "12345678901234.56") + c("C3", "2024-02-29", " t=\"str\"") +
                               "<c r=\"D3\" t=\"inlineStr\"><is><r><t>x</t></r><r><t> y</t></r></is></c>") +
                    row(5, c("A5", "3") + c("B5", "-0.005") + c("C5", "45000.5", " s=\"2\"") + c("D5", "1", " t=\"b\"")) +
                    "<row r=\"6\"/>",
                "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>", "A1:XFD1048576"})
        .sheet({"Chart", "", "", "A1", true})
        .write(path);
}

// Reads one workbook through the index, the preview and the full load, then checks how each of
// them reports a file it cannot read.
TEST(XlsxReader, IndexAndPreviewFollowTheCellsThatArePresent) {
    TempDir dir;
    const std::string path = (dir / "ledger.xlsx").string();
    writeLedger(path);
    const auto index = ExcelWorkbookLoader::loadSheetIndex(path);
    ASSERT_FALSE(index.hasError()) << *index.error;
    // The chart sheet is in the workbook too, but it has no cells to import and so is not offered.
    EXPECT_EQ(index.sheetNames, (std::vector<std::string>{"Ledger"}));
    // The index has an entry for the sheet but loads no rows into it; the rows come from the
    // preview or from load.
    EXPECT_TRUE(index.sheets.at("Ledger").empty());

    const auto grid = ExcelWorkbookLoader::loadSheetPreview(path, "Ledger");
    ASSERT_TRUE(grid.has_value());
    ASSERT_EQ(grid->size(), 5u);  // rows 1 to 5; the empty row 6 adds nothing
    // Rows are padded to the widest row that has cells, four columns here. Going by the sheet's
    // claimed dimension would give 16384 columns in a row.
    for (const auto& r : *grid) EXPECT_EQ(r.size(), 4u);
    EXPECT_EQ((*grid)[0], (std::vector<std::string>{"Id", "Amount", "Booked", "Note"}));
    // Serial 45306 lies 19737 days after 1970-01-01, which is 2024-01-15. The style of the cell is
    // what makes it a date; 1234.5 in B2 has no style and stays a number.
    EXPECT_EQ((*grid)[1], (std::vector<std::string>{"1", "1234.5", "2024-01-15", "alpha"}));
    // The two runs "x" and " y" are joined as they stand, so the leading space of the second run
    // has to survive.
    EXPECT_EQ((*grid)[2][3], "x y");
    // Row 4 has no element in the sheet, yet it keeps its place as four empty strings; otherwise
    // row 5 would move up and reported row numbers would be off by one.
    EXPECT_EQ((*grid)[3], (std::vector<std::string>{"", "", "", ""}));
    // The half in 45000.5 is twelve hours, so this cell shows a time of day where the whole serial
    // in row 2 shows a date only. The boolean 1 reads as "TRUE".
    EXPECT_EQ((*grid)[4], (std::vector<std::string>{"3", "-0.005", "2023-03-15 12:00:00", "TRUE"}));
    // An unknown sheet in a readable workbook gives a present but empty grid. A workbook that
    // cannot be opened gives no grid at all, as the last check of this test shows, so a caller has
    // to tell the two apart.
    EXPECT_TRUE(ExcelWorkbookLoader::loadSheetPreview(path, "Nope")->empty());
    // The second argument limits the rows that are read: two of the five come back.
    EXPECT_EQ(ExcelWorkbookLoader::load(path, 2).sheets.at("Ledger").size(), 2u);

    // A result of 0 from rfind with start position 0 means the message begins with this text; what
    // follows it is left open.
    EXPECT_EQ(ExcelWorkbookLoader::loadSheetIndex((dir / "none.xlsx").string()).error->rfind("Could not read workbook: ", 0), 0u);
    EXPECT_EQ(ExcelWorkbookLoader::load((dir / "none.xlsx").string()).error, "File not found.");
    // The file does not exist and its name ends in capitals, so the lower-case ".xls" can only
    // come from the message itself: the extension is recognised in either case and the user is
    // told about the old format.
    EXPECT_NE(ExcelWorkbookLoader::loadSheetIndex((dir / "old.XLS").string()).error->find(".xls"), std::string::npos);
    testing::writeFile(dir / "text.xlsx", "not a zip");
    EXPECT_TRUE(ExcelWorkbookLoader::loadSheetIndex((dir / "text.xlsx").string()).hasError());
    EXPECT_FALSE(ExcelWorkbookLoader::loadSheetPreview((dir / "text.xlsx").string(), "Ledger").has_value());
}

// Checks that the preview's limit counts rows holding values, and that letters in a cell reference
// are read in lower case as well as upper case.
TEST(XlsxReader, PreviewStopsAfterFiftyRowsAndReadsReferencesInAnyCase) {
    TempDir dir;
    std::string rows;
    // Only column b is written. The grid must still start at column A, so row 50 comes back as an
    // empty string followed by "50".
    for (int r = 1; r <= 1000; ++r) rows += row(r, "<c r=\"b" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c>");
    XlsxTestWriter().sheet({"S", rows}).write((dir / "big.xlsx").string());
    const auto grid = ExcelWorkbookLoader::loadSheetPreview((dir / "big.xlsx").string(), "S");
    ASSERT_EQ(grid->size(), 50u);
    EXPECT_EQ((*grid)[49], (std::vector<std::string>{"", "50"}));
    // Formatted blank rows written as empty elements do not use up the preview's rows.
    std::string spaced;
    // Odd rows hold their own number and even rows are formatted but empty. The fiftieth row with
    // a value is row 99, so the grid has 99 rows: fifty with a value and the 49 blank ones between
    // them.
    for (int r = 1; r <= 200; ++r) {
        const std::string number = std::to_string(r);
        spaced += r % 2 ? row(r, c("A" + number, number)) : "<row r=\"" + number + "\" s=\"1\"/>";
    }
    XlsxTestWriter().sheet({"S", spaced}).write((dir / "spaced.xlsx").string());
    const auto spacedGrid = ExcelWorkbookLoader::loadSheetPreview((dir / "spaced.xlsx").string(), "S");
    ASSERT_EQ(spacedGrid->size(), 99u);  // rows 1 to 99, fifty of them with a value
    EXPECT_EQ((*spacedGrid)[98], (std::vector<std::string>{"99"}));
    // Column indexes count from 0: A to Z take 0 to 25, so AA is 26.
    EXPECT_EQ(XlsxSheetReader::columnOfReference("AA1"), 26);
    // A reference has to start with its letters; one that starts with a digit gives -1 rather than
    // a column.
    EXPECT_EQ(XlsxSheetReader::columnOfReference("1A"), -1);
    // The last column of a sheet: X, F and D are 24, 6 and 4, so 24 * 676 + 6 * 26 + 4 = 16384,
    // which is index 16383 when counting from 0.
    EXPECT_EQ(excelColumnLetter(16383), "XFD");
    EXPECT_EQ(excelColumnLetter(51), "AZ");
}

// The number functions return a scaled integer, the dates a count of days and the timestamps a
// count of microseconds. An empty optional means the text does not convert.
TEST(ImportCellValues, NumbersDatesAndTimes) {
    // Outer spaces and grouping commas are dropped, then the value is scaled by 100: 1234.567
    // becomes 123456.7, which rounds to 123457.
    EXPECT_EQ(decimalCellValue(" 1,234.567 ", 2), 123457);
    // Half a cent rounds away from zero, so a negative amount moves down to -1 and not up to 0.
    EXPECT_EQ(decimalCellValue("-0.005", 2), -1);
    // The exponent is applied before scaling: 0.0015 with 4 decimals is 15.
    EXPECT_EQ(decimalCellValue("1.5E-3", 4), 15);
    EXPECT_EQ(decimalCellValue("123456789012345678", 0), 123456789012345678);  // 18 digits, none lost
    EXPECT_EQ(decimalCellValue("1234567890123456789", 0), std::nullopt);     // does not fit DECIMAL(18)
    // The same 19 digits that are refused with 0 decimals fit here, because past 8 decimals the
    // value may take 38 digits: 19 digits plus 9 decimals make 28. The product needs more than 64
    // bits, hence the cast to a 128-bit integer.
    EXPECT_EQ(decimalCellValue("1234567890123456789", 9), static_cast<__int128>(1234567890123456789) * 1000000000);
    EXPECT_EQ(decimalCellValue("abc", 2), std::nullopt);
    // An exponent mark with no digits after it makes the whole text no number; the 1 before it is
    // not used.
    EXPECT_EQ(decimalCellValue("1e", 2), std::nullopt);
    // Text cells written as people write amounts, exactly; a comma that groups nothing is no number.
    struct Written {
        const char* text;
        std::optional<int64_t> cents;
    };
    // Brackets and a trailing minus both mean a negative amount. The euro case is 1.005, or 100.5
    // cents, and rounds up to 101. In "1,2,3" and "12,5" the commas do not stand before groups of
    // three digits, so the text is refused and not read as 123 or 125.
    for (const Written& w : std::vector<Written>{{"\u00a3" "23,705", 2370500}, {"(4.50)", -450}, {"12.30-", -1230},
                                                  {"\u20ac 1.005", 101}, {"$ -0.01", -1}, {"1,2,3", std::nullopt},
                                                  {"12,5", std::nullopt}, {"7 apples", std::nullopt}})
        EXPECT_EQ(decimalCellValue(w.text, 2), w.cents) << w.text;
    // The day count that the date checks below must reach from five different spellings.
    const int64_t jan15 = daysFromCivil(2024, 1, 15);
    EXPECT_EQ(dateCellValue("2024-01-15", ""), jan15);  // ISO without a format id is read, not NULL
    // Without a format id a date with slashes is read month first; 15 could not be a month, so the
    // reading is unambiguous here.
    EXPECT_EQ(dateCellValue("01/15/2024", ""), jan15);
    EXPECT_EQ(dateCellValue("45306", ""), jan15);
    // The format id makes the same day readable with the day in front.
    EXPECT_EQ(dateCellValue("15/01/2024", "eu_dmy_slash"), jan15);
    EXPECT_EQ(dateCellValue("nope", ""), std::nullopt);
    // Days times 86400000000 microseconds, plus 43200000000 for the twelve hours.
    EXPECT_EQ(timestampCellValue("2023-03-15 12:00:00", ""), daysFromCivil(2023, 3, 15) * 86400000000LL + 43200000000LL);
    // A serial with a fraction and an ISO text with a T between date and time must reach the same
    // microsecond.
    EXPECT_EQ(timestampCellValue("45000.5", ""), timestampCellValue("2023-03-15T12:00:00", ""));
    // A date without a time is midnight of that day, not a failed conversion.
    EXPECT_EQ(timestampCellValue("2024-01-15", ""), jan15 * 86400000000LL);
}

// A number typed with fewer decimals than its text holds loses digits; a double's 17-digit
// form, as workbooks store 1234.56, loses none past its shortest text.
TEST(ImportCellValues, DigitsLostToTheDecimalsAreSeen) {
    // A text, the decimals of its column, and whether storing the text with those decimals drops a
    // digit that counts.
    struct Case {
        const char* text;
        int decimals;
        bool rounds;
    };
    // A dropped zero is no loss: 7.50 fits 1 decimal but not 0. "5.6179775280898872" passes at 15
    // decimals although it is written with 16, because 5.617977528089887 names the same double.
    // The twenty-digit values are judged by their written digits, as a double could not tell .10
    // from .12 there. Text that is no number, such as "n/a", does not count as rounded; the import
    // reports it as empty instead.
    for (const Case& k : std::vector<Case>{{"7.50", 0, true},
                                           {"7.50", 1, false},
                                           {"7.55", 1, true},
                                           {"12", 0, false},
                                           {"1234.5599999999999", 2, false},
                                           // The double 0.1 + 0.2 is not 0.3: its shortest text is its value.
                                           {"0.30000000000000004", 2, true},
                                           {"0.30000000000000004", 17, false},
                                           {"5.617977528089887", 14, true},
                                           {"5.617977528089887", 15, false},
                                           {"5.6179775280898872", 14, true},
                                           {"5.6179775280898872", 15, false},
                                           {"\u00a3" "1,234.567", 2, true},
                                           {"(4.505)", 2, true},
                                           {"1.5E-3", 2, true},
                                           {"1.5E-3", 4, false},
                                           {"12345678901234.56", 0, true},
                                           {"3.14159265358979323846", 18, true},
                                           {"12345678901234567890.10", 1, false},
                                           {"12345678901234567890.12", 1, true},
                                           {"n/a", 0, false}})
        EXPECT_EQ(decimalCellRounds(k.text, k.decimals), k.rounds) << k.text << " to " << k.decimals;
}

// Gives each test an open project and the small ledger workbook. The members are destroyed in
// reverse order, so the manager goes before the directory that holds its database file.
class ExcelImport : public ::testing::Test {
protected:
    // The project has to be open before the schema can be created in it, and the tests below read
    // that schema's metadata and command log tables.
    void SetUp() override {
        manager_.openProject((dir_ / "p.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
        path_ = (dir_ / "ledger.xlsx").string();
        writeLedger(path_);
    }
    void TearDown() override { manager_.closeProject(); }
    std::string rows(const std::string& query) { return testing::queryText(manager_, query); }
    // A configuration that fits the ledger: no rows skipped, the first row as header, target table
    // "ledger". Tests copy it and change single fields.
    ExcelImportConfig ledgerConfig() const {
        ExcelImportConfig config = ExcelImportConfig::make({"Id", "Amount", "Booked", "Note"},
                                                           {"numeric", "numeric", "date", "string"}, path_, 0,
                                                           "Ledger", "ledger", true);
        // One entry per column, in the order of the names. Only Amount keeps decimals; the entries
        // of the date and text columns have no effect on their types.
        config.columnDecimals = {0, 2, 0, 0};
        return config;
    }
    TempDir dir_;
    DuckDbManager manager_;
    std::string path_;
};

// Imports the ledger once and checks the rows, the column types, the metadata and the log entry.
TEST_F(ExcelImport, TableEqualsTheSheetWithItsBlankRowKept) {
    const int64_t count = ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, ledgerConfig(), "excel_import");
    // Sheet rows 2 to 5: three with values and the blank row 4. The empty element for row 6 adds
    // no row.
    EXPECT_EQ(count, 4);
    // Amount is exact at two decimals even for 12345678901234.56, and -0.005 rounds to -0.01.
    // Booked is a DATE column, so the noon in 45000.5 is dropped, and the boolean in a text column
    // is stored as "TRUE".
    EXPECT_EQ(rows("SELECT * FROM ledger"),
              "1|1234.50|2024-01-15|alpha\n"
              "2|12345678901234.56|2024-02-29|x y\n"
              "NULL|NULL|NULL|NULL\n"
              "3|-0.01|2023-03-15|TRUE\n");
    EXPECT_EQ(rows("SELECT data_type FROM information_schema.columns WHERE table_name = 'ledger' ORDER BY ordinal_position"),
              "DECIMAL(18,0)\nDECIMAL(18,2)\nDATE\nVARCHAR\n");
    EXPECT_EQ(rows("SELECT created_source FROM qxj_meta.table_metadata WHERE table_name = 'ledger'"), "excel_import\n");
    const std::string logged = rows("SELECT command_text FROM qxj_meta.command_log WHERE source = 'excel_import'");
    EXPECT_NE(logged.find("IMPORT EXCEL INTO \"ledger\" FROM CONFIG"), std::string::npos) << logged;
    // Only the new table: nothing left aside.
    EXPECT_EQ(rows("SELECT count(*) FROM information_schema.tables WHERE table_name LIKE '__fernhollow_import_%'"), "0\n");
}

// Text in typed columns becomes NULL in the table, and the import says where and how many; the
// rows are counted as the table has them, the blank row between included.
TEST_F(ExcelImport, ValuesThatDoNotConvertAreCountedWithTheirRows) {
    // Row 3 is left out of the sheet. It must come back as a row of NULLs without being counted as
    // a failed conversion, since an empty cell has no value to lose.
    const std::string path = (dir_ / "odd.xlsx").string();
    XlsxTestWriter()
        .sheet({"Ledger", row(1, c("A1", "Id", " t=\"str\"") + c("B1", "Amount", " t=\"str\"") + c("C1", "Booked", " t=\"str\"")) +
                              row(2, c("A2", "1") + c("B2", "n/a", " t=\"str\"") + c("C2", "45306", " s=\"1\"")) +
                              row(4, c("A4", "2") + c("B4", "7.25") + c("C4", "someday", " t=\"str\"")) +
                              row(5, c("A5", "3") + c("B5", "\u00a3" "7", " t=\"str\"") + c("C5", "2024-02-29", " t=\"str\""))})
        .write(path);
    ExcelImportConfig config =
        ExcelImportConfig::make({"Id", "Amount", "Booked"}, {"numeric", "numeric", "date"}, path, 0, "Ledger", "odd", true);
    config.columnDecimals = {0, 2, 0};
    // Filled by the import when its address is passed as the last argument; without it the losses
    // go unreported to the caller.
    ConversionCheck check;
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import", std::nullopt, std::nullopt,
                                                             true, &check),
              4);
    // "£7" is a text cell as people write an amount: it reads as 7.
    EXPECT_EQ(rows("SELECT * FROM odd"), "1|NULL|2024-01-15\nNULL|NULL|NULL\n2|7.25|NULL\n3|7.00|2024-02-29\n");
    // The rows named are the sheet's. "someday" is in the third row of the table, but in row 4 of
    // the sheet once the header is counted.
    EXPECT_EQ(conversionCheckSummary(check),
              "2 values did not convert:\nAmount: 1 became empty (row 2 \"n/a\")\n"
              "Booked: 1 became empty (row 4 \"someday\")");
}

// Types are proposed from the first rows; a cell further down that does not fit is counted,
// whether it becomes empty or loses digits to the decimals, and every other value is the sheet's.
TEST_F(ExcelImport, CellsPastThePreviewThatDoNotFitTheirTypeAreCounted) {
    // Sheet and expected table are built in one loop, so the two odd rows are the only places
    // where they differ by design.
    const std::string path = (dir_ / "long.xlsx").string();
    std::string cells = row(1, c("A1", "Id", " t=\"str\"") + c("B1", "Amount", " t=\"str\""));
    std::string expected;
    // Entry i sits in sheet row i + 1, because row 1 is the header. Entries 54 and 57 are thus
    // rows 55 and 58, below the fifty rows a preview holds.
    for (int i = 1; i <= 60; ++i) {
        const std::string r = std::to_string(i + 1);
        std::string amount = std::to_string(i) + ".5";
        std::string attrs;
        std::string table = amount;
        // The comma operator puts both assignments under the if. Rounding works on the decimal
        // text: 7.55 gives 7.6, although the nearest double lies just under 7.55.
        if (i == 54) amount = "7.55", table = "7.6";
        // Three assignments under one if. The cell becomes a text cell and the table is expected
        // to hold NULL in its place.
        if (i == 57) amount = "pending", attrs = " t=\"str\"", table = "NULL";
        cells += row(i + 1, c("A" + r, std::to_string(i)) + c("B" + r, amount, attrs));
        expected += std::to_string(i) + "|" + table + "\n";
    }
    XlsxTestWriter().sheet({"Ledger", cells}).write(path);
    ExcelImportConfig config =
        ExcelImportConfig::make({"Id", "Amount"}, {"numeric", "numeric"}, path, 0, "Ledger", "long", true);
    config.columnDecimals = {0, 1};
    ConversionCheck check;
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import", std::nullopt, std::nullopt,
                                                             true, &check),
              60);
    EXPECT_EQ(rows("SELECT * FROM long"), expected);
    EXPECT_EQ(conversionCheckSummary(check),
              "2 values did not convert:\nAmount: 1 became empty, 1 was rounded (row 55 \"7.55\", row 58 \"pending\")");
    // The same losses are kept in the command log, so they can be looked up after the import has
    // returned.
    EXPECT_NE(rows("SELECT result_summary FROM qxj_meta.command_log WHERE source = 'excel_import'")
                  .find("Amount: 1 became empty, 1 was rounded"),
              std::string::npos);
}

// Past 8 decimals a column is DECIMAL(38, d): every value is its cell's exact digits, large
// integer parts and negatives included, a dropped digit is counted as rounded and a value past 38
// digits as empty. Run twice: rows added and a value with more decimals, the same import again.
TEST_F(ExcelImport, NumbersKeepUpToEighteenDecimalsExactly) {
    // Two columns of one row, each as the text written to the sheet beside the text the table must
    // give back.
    struct Cell {
        const char* rate;  // imported with 18 decimals
        const char* rateStored;
        const char* big;   // imported with 10 decimals
        const char* bigStored;
    };
    // Rate has 18 decimals, which leaves 20 of the 38 digits for the whole part; Big has 10, which
    // leaves 28. The value 0.0000000000000000015 is one and a half units of the last decimal and
    // rounds to 2. The 29-digit integer in the last row needs 39 digits with its ten decimals, so
    // it becomes NULL.
    const std::vector<Cell> first = {
        {"0.00370900364733045", "0.003709003647330450", "12345678901234567890.1234567891",
         "12345678901234567890.1234567891"},
        {"-0.123456789012345678", "-0.123456789012345678", "-98765432109876543210.5", "-98765432109876543210.5000000000"},
        {"0.0000000000000000015", "0.000000000000000002", "123.45678901234", "123.4567890123"},
        {"-999999999999999999.999999999999999999", "-999999999999999999.999999999999999999", "7", "7.0000000000"},
        {"5", "5.000000000000000000", "12345678901234567890123456789", "NULL"},
    };
    // These go below the first five. Twenty nines before the point and eighteen after it fill the
    // 38 digits exactly and are kept, while the 21-digit whole part two rows further needs 39 and
    // is emptied. -0.00000000005 is half a unit at ten decimals and rounds away from zero.
    const std::vector<Cell> added = {
        {"3.14159265358979323846", "3.141592653589793238", "-0.00000000005", "-0.0000000001"},
        {"99999999999999999999.999999999999999999", "99999999999999999999.999999999999999999",
         "9999999999999999999999999999.9999999999", "9999999999999999999999999999.9999999999"},
        {"-123456789012345678901.5", "NULL", "0", "0.0000000000"},
    };
    // A number cell is a double: a value of more digits than a double holds is kept in a text cell.
    const auto valueCell = [](const std::string& ref, const std::string& value) {
        // Collects the significant digits by leaving out leading zeros: 0.00370900364733045 has 15
        // and stays a number cell.
        std::string digits;
        for (char ch : value)
            if (ch >= '0' && ch <= '9' && !(digits.empty() && ch == '0')) digits += ch;
        // Fifteen significant digits survive a trip through a double; a longer value goes into a
        // text cell so that the exact digits reach the importer.
        return c(ref, value, digits.size() > 15 ? " t=\"str\"" : "");
    };
    const std::string path = (dir_ / "rates.xlsx").string();
    // Writes the sheet, imports it and returns the summary of losses. Path and table stay the same
    // between calls, so the second call replaces the first table. The checks inside are EXPECT and
    // not ASSERT, because an ASSERT can only be used in a function that returns nothing.
    const auto writeAndImport = [&](const std::vector<Cell>& cells) {
        std::string sheet = row(1, c("A1", "Id", " t=\"str\"") + c("B1", "Rate", " t=\"str\"") + c("C1", "Big", " t=\"str\""));
        std::string expected;
        // Index 0 is sheet row 2 and gets Id 1.
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string r = std::to_string(i + 2);
            sheet += row(static_cast<int>(i) + 2, c("A" + r, std::to_string(i + 1)) + valueCell("B" + r, cells[i].rate) +
                                                     valueCell("C" + r, cells[i].big));
            expected += std::to_string(i + 1) + "|" + cells[i].rateStored + "|" + cells[i].bigStored + "\n";
        }
        XlsxTestWriter().sheet({"Rates", sheet}).write(path);
        ExcelImportConfig config = ExcelImportConfig::make({"Id", "Rate", "Big"}, {"numeric", "numeric", "numeric"}, path,
                                                           0, "Rates", "rates", true);
        config.columnDecimals = {0, 18, 10};
        ConversionCheck check;
        EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import", std::nullopt,
                                                                 std::nullopt, true, &check),
                  static_cast<int64_t>(cells.size()));
        // The casts to text show the stored decimals digit by digit, and ordering by rowid checks
        // that the rows kept the order of the sheet.
        EXPECT_EQ(rows("SELECT Id, Rate::VARCHAR, Big::VARCHAR FROM rates ORDER BY rowid"), expected);
        // Up to 8 decimals a column has 18 digits, past that 38, so Id stays DECIMAL(18,0) beside
        // the two wide columns.
        EXPECT_EQ(rows("SELECT data_type FROM information_schema.columns WHERE table_name = 'rates' ORDER BY ordinal_position"),
                  "DECIMAL(18,0)\nDECIMAL(38,18)\nDECIMAL(38,10)\n");
        return conversionCheckSummary(check);
    };
    // Losses are grouped by column, and the examples in brackets come in sheet order whether they
    // were rounded or emptied.
    EXPECT_EQ(writeAndImport(first),
              "3 values did not convert:\n"
              "Rate: 1 was rounded (row 4 \"0.0000000000000000015\")\n"
              "Big: 1 became empty, 1 was rounded (row 4 \"123.45678901234\", row 6 \"12345678901234567890123456789\")");
    // The first five rows are kept in front, so the earlier losses must turn up again under the
    // same row numbers 4 and 6.
    std::vector<Cell> grown = first;
    grown.insert(grown.end(), added.begin(), added.end());
    // The added rows are 7, 8 and 9. Row 8 fills all 38 digits in both columns and must not be
    // listed; row 9 is emptied in Rate only, as its Big is 0.
    EXPECT_EQ(writeAndImport(grown),
              "6 values did not convert:\n"
              "Rate: 1 became empty, 2 were rounded (row 4 \"0.0000000000000000015\", row 7 "
              "\"3.14159265358979323846\", row 9 \"-123456789012345678901.5\")\n"
              "Big: 1 became empty, 2 were rounded (row 4 \"123.45678901234\", row 6 \"12345678901234567890123456789\", "
              "row 7 \"-0.00000000005\")");
    // The wizard proposes the decimals a value holds, past 8 too.
    EXPECT_EQ(decimalsKeepingNumber("0.00370900364733045", 0), 17);
}

// A workbook edited after the import was set up: a column lost or renamed stops the import with
// the workbook, the sheet and the columns named, and the table of the earlier run stays as it was.
// Columns that only moved are read by their header; one the sheet gained is read past and named.
TEST_F(ExcelImport, AWorkbookWhoseColumnsChangedIsRefused) {
    const std::string path = (dir_ / "edited.xlsx").string();
    // Writes one header row and one row of values, which need as many entries as the header. A
    // blank header name writes no cell while the value below it is still written, so the column
    // exists without a name. One letter per column limits the sheet to 26 columns.
    const auto writeSheet = [&](const std::vector<std::string>& header, const std::vector<std::string>& values) {
        std::string first;
        std::string second;
        for (std::size_t i = 0; i < header.size(); ++i) {
            const std::string letter(1, static_cast<char>('A' + i));
            if (!header[i].empty()) first += c(letter + "1", header[i], " t=\"str\"");
            second += c(letter + "2", values[i]);
        }
        XlsxTestWriter().sheet({"Ledger", row(1, first) + row(2, second)}).write(path);
    };
    ExcelImportConfig config = ExcelImportConfig::make({"Id", "Amount", "Tax"}, {"numeric", "numeric", "numeric"},
                                                       path, 0, "Ledger", "edited", true);
    // The names looked up in the sheet's header, apart from the names the table columns get.
    config.columnSourceNames = {"Id", "Amount", "Tax"};  // the header the wizard saw
    writeSheet({"Id", "Amount", "Tax"}, {"1", "10", "2"});
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"), 1);
    const std::string before = rows("SELECT * FROM edited");
    // No decimals are configured, so numeric columns take two.
    EXPECT_EQ(before, "1.00|10.00|2.00\n");
    // An edit of the sheet, and the part of the error message that has to describe it.
    struct Case {
        const char* what;
        std::vector<std::string> header;
        std::vector<std::string> values;
        std::string changes;
    };
    // A header left blank gets a name made from its position, "Column_2", so it is reported like a
    // rename. In the first case the sheet is a column short, and the message says "missing"
    // because nothing took the place of Amount.
    const std::vector<Case> cases = {
        {"a column gone", {"Id", "Tax"}, {"2", "3"}, "missing \"Amount\""},
        {"a column renamed", {"Id", "Net", "Tax"}, {"2", "20", "4"}, "\"Amount\" is now \"Net\""},
        {"a header cell now blank", {"Id", "", "Tax"}, {"2", "20", "4"}, "\"Amount\" is now \"Column_2\""},
    };
    // The cases share one table, which keeps the values of the first import as long as each edit
    // is refused. Had one gone through, 2 would stand in Id and the comparison at the end of the
    // loop would fail.
    for (const Case& edit : cases) {
        SCOPED_TRACE(edit.what);
        writeSheet(edit.header, edit.values);
        try {
            ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import");
            // This records a failure without throwing, so the catch below does not swallow it.
            ADD_FAILURE() << "imported";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The columns of sheet \"Ledger\" of " + path + " no longer match the import settings: " +
                          edit.changes +
                          ". The table \"edited\" was kept as it was. Import the file again to review its columns.");
        }
        EXPECT_EQ(rows("SELECT * FROM edited"), before);
    }
    // The wanted columns all moved one place to the right. Reading by position would put 16 into
    // Id; reading by header gives 2, 20 and 4.
    writeSheet({"Net", "Id", "Amount", "Tax"}, {"16", "2", "20", "4"});
    ConversionCheck check;
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import", std::nullopt,
                                                             std::nullopt, true, &check),
              1);
    EXPECT_EQ(rows("SELECT * FROM edited"), "2.00|20.00|4.00\n");
    // A new column does not stop the import, but the summary names it, so the user learns that its
    // values are not in the table.
    EXPECT_EQ(conversionCheckSummary(check), "New columns in sheet \"Ledger\" of " + path + ", not imported: \"Net\".");
    // A column renamed in the wizard is found by the sheet's name for it, and is missed by it.
    ExcelImportConfig renamed = config;
    // The table column is now "Key" while the sheet still says "Id". The blank source names of the
    // other two make the importer look for the column names themselves.
    renamed.columnNames[0] = "Key";
    renamed.columnSourceNames = {"Id", "", ""};
    writeSheet({"Tax", "Id", "Amount"}, {"4", "2", "20"});
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, renamed, "excel_import"), 1);
    const std::string moved = rows("SELECT Key, Amount, Tax FROM edited");
    EXPECT_EQ(moved, "2.00|20.00|4.00\n");
    // Now the sheet has a column with the table's name for it but none with the source name. That
    // must not count as a match: "Id" is reported missing and "Key" as new.
    writeSheet({"Tax", "Key", "Amount"}, {"5", "3", "30"});
    try {
        ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, renamed, "excel_import");
        ADD_FAILURE() << "imported";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("import settings: missing \"Id\"; new \"Key\"."), std::string::npos)
            << error.what();
    }
    // Still 2, 20 and 4 from the run before, so the refusal came before the table was touched.
    EXPECT_EQ(rows("SELECT Key, Amount, Tax FROM edited"), moved);
    // Without a header the columns are told by their number.
    config.useFirstRowAsHeader = false;
    // With the header switched off both rows are data and there are no names to compare. Two
    // columns against the three configured is what gets the import refused.
    writeSheet({"1", "2"}, {"3", "4"});
    try {
        ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import");
        ADD_FAILURE() << "imported";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("import settings: it has 2 columns where the task was saved with 3."),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(rows("SELECT Key, Amount, Tax FROM edited"), moved);
}

// Starts below the first two rows and takes the third as data, so the numbers and types given here
// replace what the header would have said.
TEST_F(ExcelImport, SkippedRowsIgnoredColumnsAndNoHeader) {
    ExcelImportConfig config = ExcelImportConfig::make({"A", "B", "C", "D"}, {"string", "ignore", "ignore", "string"},
                                                       path_, 2, "Ledger", "tail", false);
    // Rows 1 and 2 are skipped and rows 3, 4 and 5 remain, the blank one among them.
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"), 3);
    // Ignored columns are left out of the table altogether, so the first and the fourth stand side
    // by side.
    EXPECT_EQ(rows("SELECT * FROM tail"), "2|x y\nNULL|NULL\n3|TRUE\n");
    // With no column left to import there is no table to make, and the call has to throw.
    config.columnTypes = {"ignore", "ignore", "ignore", "ignore"};
    EXPECT_THROW(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"), std::exception);
}

TEST_F(ExcelImport, AFailedImportLeavesTheOldTableUntouched) {
    // A table with the target's name but another column: if an import replaced it, even with an
    // empty table, the text read back would no longer be 42.
    manager_.execute("CREATE TABLE ledger AS SELECT 42 AS old");
    // A sheet that breaks off into malformed markup after its first rows.
    const std::string broken = (dir_ / "broken.xlsx").string();
    std::string good;
    // The damage comes after 3000 well-formed rows, so the fault lies far from the start of the
    // sheet.
    for (int r = 1; r <= 3000; ++r) {
        const std::string number = std::to_string(r);
        good += row(r, c("A" + number, number));
    }
    // The part given by hand takes the place of the generated sheet. In row 3001 the value element
    // is closed by a tag of another name, which no XML reader may accept.
    XlsxTestWriter()
        .sheet({"Ledger", good})
        .part("xl/worksheets/sheet1.xml",
              "<worksheet><sheetData>" + good + "<row r=\"3001\"><c r=\"A3001\"><v>1</x></row></sheetData></worksheet>")
        .write(broken);
    ExcelImportConfig config = ledgerConfig();
    config.filePath = broken;
    // Which exception arrives is left open; the two checks after it matter more: the old table is
    // unchanged and no staging table remains.
    EXPECT_ANY_THROW(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"));
    EXPECT_EQ(rows("SELECT * FROM ledger"), "42\n");
    EXPECT_EQ(rows("SELECT count(*) FROM information_schema.tables WHERE table_name LIKE '__fernhollow_import_%'"), "0\n");
    // The second failure is found before any row: the workbook is sound, but it has no sheet of
    // this name.
    config.sheetName = "Missing";
    config.filePath = path_;
    // The inner catch checks the wording and throws on, since the outer macro passes only when an
    // exception leaves the block. The message lists the sheets that do exist, so the user can pick
    // one.
    EXPECT_THROW(
        try { ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"); } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "Sheet not found: Missing. The workbook " + path_ +
                                                 " has the sheets \"Ledger\". Choose its sheet again in the Import Data task.");
            throw;
        },
        std::exception);
    EXPECT_EQ(rows("SELECT * FROM ledger"), "42\n");
}

// A sheet whose part breaks off half way (a workbook cut short while it was written or copied) is an
// error naming the file, never the rows before the cut; the old table stays.
TEST_F(ExcelImport, ASheetCutShortIsAnErrorNotAPartialTable) {
    // The old table again holds one value that no import of this sheet could produce.
    manager_.execute("CREATE TABLE ledger AS SELECT 42 AS old");
    std::string rows3000;
    for (int r = 1; r <= 3000; ++r) {
        const std::string number = std::to_string(r);
        rows3000 += row(r, c("A" + number, number));
    }
    const std::string whole = "<worksheet><sheetData>" + rows3000 + "</sheetData></worksheet>";
    const std::string cut = (dir_ / "cut.xlsx").string();
    // Only the sheet's XML is halved. The archive around it is complete, so the fault shows up
    // only when the sheet is parsed, after many good rows.
    XlsxTestWriter().sheet({"Ledger", ""}).part("xl/worksheets/sheet1.xml", whole.substr(0, whole.size() / 2)).write(cut);
    // A single numeric column without a header, so that row 1 is data and the whole sheet gives
    // exactly 3000 rows.
    const ExcelImportConfig config = ExcelImportConfig::make({"Id"}, {"numeric"}, cut, 0, "Ledger", "ledger", false);
    try {
        ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import");
        ADD_FAILURE() << "a cut sheet imported";
    } catch (const std::exception& error) {
        // The start of the message is fixed: the file, the reason and the part. The parser's own
        // detail after it is not compared.
        EXPECT_EQ(std::string(error.what()).rfind(cut + ": The workbook is cut short or damaged: xl/worksheets/sheet1.xml: ", 0),
                  0u)
            << error.what();
    }
    EXPECT_EQ(rows("SELECT * FROM ledger"), "42\n");
    // The whole sheet imports every row.
    XlsxTestWriter().sheet({"Ledger", ""}).part("xl/worksheets/sheet1.xml", whole).write(cut);
    // The same configuration on the complete sheet, which shows that the cut alone caused the
    // refusal.
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"), 3000);
}

// A sheet of many blocks of rows, typed on several threads: the rows keep the sheet's order, the
// losses of different blocks are counted with their own rows, a fault in a late row stops the
// import and a Stop ends it, the old table kept each time.
TEST_F(ExcelImport, AManyBlockSheetKeepsItsOrderAndItsLossesRows) {
    // Being a constant expression, it can be used inside the lambda below without being captured.
    constexpr int kRows = 9000;
    // Builds the same sheet each time, apart from one faulty cell at entry missingAt. Entries
    // count from 1, so passing 0 gives a sheet without the fault.
    const auto sheetRows = [](int missingAt) {
        std::string cells = row(1, c("A1", "Id", " t=\"str\"") + c("B1", "Amount", " t=\"str\""));
        for (int i = 1; i <= kRows; ++i) {
            const std::string r = std::to_string(i + 1);
            std::string amount = c("B" + r, std::to_string(i % 977) + ".25");
            // Two losses far apart, one near the start and one near the end, so that their row
            // numbers depend on where their blocks begin.
            if (i == 700 || i == 8100) amount = c("B" + r, "bad" + std::to_string(i), " t=\"str\"");
            // Three decimals in a column that keeps two: stored as 3.13 and counted as rounded.
            if (i == 5000) amount = c("B" + r, "3.125");
            if (i == missingAt) amount = c("B" + r, "7", " t=\"s\"");  // no such shared string
            // Leaves out entries 750, 2250, 3750, 5250, 6750 and 8250, six rows in total. None of
            // them is one of the entries with a special value, so the losses are not affected.
            if (i % 1500 == 750) continue;  // a blank row now and then
            cells += row(i + 1, c("A" + r, std::to_string(i)) + amount);
        }
        return cells;
    };
    const std::string path = (dir_ / "many.xlsx").string();
    XlsxTestWriter().sheet({"Ledger", sheetRows(0)}).write(path);
    ExcelImportConfig config =
        ExcelImportConfig::make({"Id", "Amount"}, {"numeric", "numeric"}, path, 0, "Ledger", "many", true);
    config.columnDecimals = {0, 2};
    ConversionCheck check;
    // The six blank rows are counted as well, which is why the result equals the number of entries
    // and not the number of rows written.
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import", std::nullopt, std::nullopt,
                                                             true, &check),
              kRows);
    std::string expected;
    for (int i = 1; i <= kRows; ++i) {
        // Repeats the choices made while writing the sheet: two emptied amounts, one rounded, the
        // rest as written.
        const std::string amount = i == 700 || i == 8100 ? "NULL" : i == 5000 ? "3.13" : std::to_string(i % 977) + ".25";
        expected += i % 1500 == 750 ? "NULL|NULL\n" : std::to_string(i) + "|" + amount + "\n";
    }
    const std::string table = rows("SELECT * FROM many ORDER BY rowid");
    // Compared as a plain condition, so a failure prints one sentence instead of two texts of 9000
    // lines.
    EXPECT_TRUE(table == expected) << "the rows differ from the sheet's";
    // Entry i is in sheet row i + 1. The losses come in sheet order even though different blocks
    // found them.
    EXPECT_EQ(conversionCheckSummary(check),
              "3 values did not convert:\nAmount: 2 became empty, 1 was rounded "
              "(row 701 \"bad700\", row 5001 \"3.125\", row 8101 \"bad8100\")");

    // Entry 8500 now refers to shared string 7 in a workbook that has no shared strings. The cell
    // is B8501, and the message has to name it with its sheet.
    XlsxTestWriter().sheet({"Ledger", sheetRows(8500)}).write(path);
    try {
        ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import");
        ADD_FAILURE() << "a cell without its text imported";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  path + ": cell B8501 of sheet \"Ledger\" refers to shared string 7, but the workbook has 0");
    }
    EXPECT_TRUE(rows("SELECT * FROM many ORDER BY rowid") == table) << "a failed import changed the table";

    // A good sheet again, so that only the stop can end the next import.
    XlsxTestWriter().sheet({"Ledger", sheetRows(0)}).write(path);
    // The request is made before the import starts. The import must notice a request that is
    // already waiting and not clear it at its start.
    manager_.cancelActiveOperation();
    EXPECT_THROW(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"), DuckDbCancelledException);
    // The request is still there after the exception, for the caller to take. It also tells a stop
    // by the user from other reasons to end.
    EXPECT_TRUE(manager_.consumeUserCancelRequest());
    EXPECT_TRUE(rows("SELECT * FROM many ORDER BY rowid") == table) << "a stopped import changed the table";
    EXPECT_EQ(rows("SELECT count(*) FROM information_schema.tables WHERE table_name LIKE '__fernhollow_import_%'"), "0\n");
}

// Two dates and a date-time among three samples are no 70% majority of either kind: text.
TEST_F(ExcelImport, OlderSheetFormNamesAndTypesColumnsFromTheSheet) {
    // No names and no types are passed; both come from the sheet, with the first row as header.
    const int64_t count = ExcelDuckDbImporter::importExcelPseudoSqlToDuckDb(manager_, path_, 0, "SQL Script", std::nullopt,
                                                                           std::nullopt, "Ledger", "old_form", true);
    EXPECT_EQ(count, 4);
    // The numeric columns take two decimals by default, Id included. Two plain dates among three
    // samples are about 67 percent, just short of what a DATE column asks for, so Booked stays
    // text and keeps the time in its last value.
    EXPECT_EQ(rows("SELECT column_name || ':' || data_type FROM information_schema.columns WHERE table_name = 'old_form' "
                   "ORDER BY ordinal_position"),
              "Id:DECIMAL(18,2)\nAmount:DECIMAL(18,2)\nBooked:VARCHAR\nNote:VARCHAR\n");
}

// Writes a bare value cell; the attributes need their leading space and the value is not escaped.
std::string num(const std::string& ref, const std::string& value, const std::string& attrs = "") {
    return "<c r=\"" + ref + "\"" + attrs + "><v>" + value + "</v></c>";
}
// The text sits in the cell itself, so a sheet built with this needs no shared strings.
std::string str(const std::string& ref, const std::string& value) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
}
std::string sheetRow(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }

// A ledger as the test knows it: Id, Code, Amount, Booked (a real date cell); below the preview
// the codes turn into "A-7" text, the amounts gain cents, and one row has a value in column E.
struct Ledger {
    // One data row. Code and amount are kept as the table must show them, and write turns them
    // back into what the cell holds.
    struct Entry {
        int id;
        std::string code;    // as the table must hold it
        std::string amount;  // as the table must hold it (two decimals)
        // A serial in the 1900 date system; 45001 is 2023-03-16.
        int bookedSerial;
    };
    std::vector<Entry> entries;
    // The cell is written only if the sheet reaches this row, which takes at least 79 entries. A
    // ledger of 70 ends at row 71 and has no fifth column.
    int wideRow = 80;  // sheet row of the cell in column E
    std::string wide = "late note";

    // The offset shifts ids, codes, amounts and dates together but not the pattern, which depends
    // on the position i. Sheets of different offset therefore have their odd cells in the same
    // rows.
    static Ledger make(int rows, int offset = 0) {
        Ledger ledger;
        for (int i = 1; i <= rows; ++i) {
            const int id = i + offset;
            // Entry i is in sheet row i + 1, so this is true from entry 50 on, the first row after
            // a preview of fifty.
            const bool below = i + 1 > 50;
            // The first text code is at entry 52, the first multiple of four below the preview:
            // "A-52" in row 53 when the offset is 0. The earlier codes are plain numbers, such as
            // 101 for id 1.
            std::string code = below && i % 4 == 0 ? "A-" + std::to_string(id) : std::to_string(100 + id);
            // From entry 51 on the odd entries have cents: 1051.75 where the even ones have whole
            // amounts such as 1052.00.
            std::string amount = below && i % 2 == 1 ? std::to_string(1000 + id) + ".75" : std::to_string(1000 + id) + ".00";
            ledger.entries.push_back({id, code, amount, 45000 + id});
        }
        return ledger;
    }

    void write(const std::string& path) const {
        std::string rows = sheetRow(1, str("A1", "Id") + str("B1", "Code") + str("C1", "Amount") + str("D1", "Booked"));
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const Entry& e = entries[k];
            const std::string r = std::to_string(k + 2);
            // A dash is the sign of a text code; the rest are written as number cells, so the
            // column really mixes both kinds.
            const bool text = e.code.find('-') != std::string::npos;
            std::string amount = e.amount;
            // A whole amount is written without its cents, 1001.00 as 1001. Otherwise the rows of
            // the preview would already show that the column needs two decimals.
            if (config_text::endsWith(amount, ".00")) amount.resize(amount.size() - 3);
            std::string cells = num("A" + r, std::to_string(e.id)) + (text ? str("B" + r, e.code) : num("B" + r, e.code)) +
                                num("C" + r, amount) + num("D" + r, std::to_string(e.bookedSerial), " s=\"1\"");
            if (static_cast<int>(k) + 2 == wideRow) cells += str("E" + r, wide);
            rows += sheetRow(static_cast<int>(k) + 2, cells);
        }
        XlsxTestWriter().sheet({"Ledger", rows}).write(path);
    }

    // The table the import must make, a line per row, with the date as DuckDB prints it.
    std::string expected(bool withWideColumn) const {
        std::string out;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const Entry& e = entries[k];
            // Serial 25569 is 1970-01-01, so the difference is the day count that civilFromDays
            // takes: 45001 gives 19432, which is 2023-03-16.
            const int days = e.bookedSerial - 25569;
            const CivilDate d = civilFromDays(days);
            char date[16];
            // The text is ten characters and its end mark, which fits the buffer of 16 for years
            // of four digits.
            std::snprintf(date, sizeof date, "%04lld-%02u-%02u", static_cast<long long>(d.year), d.month, d.day);
            out += std::to_string(e.id) + "|" + e.code + "|" + e.amount + "|" + date;
            // NULL in each row but one. The flag leaves the column out for an import that does not
            // read it.
            if (withWideColumn) out.append("|").append(static_cast<int>(k) + 2 == wideRow ? wide : "NULL");
            out += "\n";
        }
        return out;
    }
};

// Gives each test an open project and a path but no workbook: a test writes its own sheet to
// path_, often several times. The helpers build the wizard's column model and import what it
// proposes.
class ExcelWholeSheet : public ::testing::Test {
protected:
    void SetUp() override {
        manager_.openProject((dir_ / "p.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
        path_ = (dir_ / "ledger.xlsx").string();
    }
    void TearDown() override { manager_.closeProject(); }
    std::string rows(const std::string& query) { return testing::queryText(manager_, query); }

    // The wizard's model as the wizard builds it: the preview, then the whole sheet's pass.
    ExcelImportColumnModel modelOf(const std::string& path) {
        ExcelImportColumnModel model;
        model.rows = ExcelWorkbookLoader::loadSheetPreview(path, "Ledger").value();
        // The profile reads the whole sheet but is told how many rows the preview holds, so that
        // it can tally the cells below them and name the last row shown.
        model.profile = XlsxSheetProfile::read(path, "Ledger", ExcelOoxmlPreviewLoader::kPreviewRows);
        // A column whose first value lies below the preview is absent from the preview rows.
        // Widening them to the profile's width gives it blank cells, a header and a type of its
        // own.
        widenSheetRows(model.rows, model.profile->width);
        // Comes last, because the types are worked out from the widened rows together with the
        // profile.
        model.syncColumnTypes();
        return model;
    }
    // The model as the wizard proposes it for a sheet opened afresh.
    ExcelImportColumnModel proposedModelOf(const std::string& path) {
        ExcelImportColumnModel model = modelOf(path);
        // The order matters: the header can only be judged once the lines above the table are out
        // of the way, and both answers change which rows are data. The types are therefore worked
        // out again at the end.
        model.proposeRowsToSkip();
        model.proposeHeaderRow();
        model.syncColumnTypes();
        return model;
    }
    std::string notesOf(const ExcelImportColumnModel& model) {
        std::string notes;
        // One note per line, so a test can compare the whole text or search it for a part.
        for (const std::string& note : model.wholeSheetNotes()) notes += note + "\n";
        return notes;
    }
    // The proposed header switch, types and a part of the notes (none when empty), then the
    // import, which must convert every value into the rows `table`.
    void expectProposedImport(const ExcelImportColumnModel& model, bool header, const std::vector<ImportColumnKind>& types,
                              const std::string& note, const std::string& table) {
        EXPECT_EQ(model.useFirstRowAsHeader, header);
        // Stops here when the number of columns differs, since the loop below indexes the model by
        // the positions of the expected types.
        ASSERT_EQ(model.previewColumnHeaders().size(), types.size());
        for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(model.columnType(i), types[i]) << i;
        const std::string notes = notesOf(model);
        // An empty expectation is strict and allows no note at all, while a given one need only
        // appear somewhere in the notes.
        if (note.empty()) EXPECT_EQ(notes, "");
        else EXPECT_NE(notes.find(note), std::string::npos) << notes;
        const ConversionCheck check = importAsProposed(model, "sheet");
        // A proposal that loses a value is wrong even if the table looks right, so the check has
        // to be empty before the rows are compared.
        EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
        EXPECT_EQ(rows("SELECT * FROM sheet ORDER BY rowid"), table);
    }
    // The wizard's import of the model into `table`; what did not convert.
    ConversionCheck importAsProposed(const ExcelImportColumnModel& model, const std::string& table) {
        const auto config = model.tryBuildConfig(path_, std::string("Ledger"), table);
        // A thrown error ends the test at once; an ASSERT cannot be used here because the function
        // returns a value.
        if (!config) throw std::runtime_error("no configuration");
        ConversionCheck check;
        ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, *config, "excel_import", std::nullopt, std::nullopt, true,
                                                       &check);
        return check;
    }

    // Declared before the manager, so it is destroyed after it.
    TempDir dir_;
    DuckDbManager manager_;
    std::string path_;
};

// The width, the types and the decimals come from the whole sheet, so the import keeps every
// value; run again after the sheet gained and reordered rows, it still equals the sheet.
TEST_F(ExcelWholeSheet, ProposalsKeepEveryValueOfTheWholeSheet) {
    // First 119 rows, then 140 rows with other ids, imported into the same table. The second run
    // must show nothing of the first.
    for (const auto& [rowsCount, offset] : std::vector<std::pair<int, int>>{{119, 0}, {140, 500}}) {
        Ledger ledger = Ledger::make(rowsCount, offset);
        // Reverses the entries from the sixty-first on. Entry 52, the first with a text code,
        // stays where it is, so the note names row 53 in both runs.
        if (offset) std::reverse(ledger.entries.begin() + 60, ledger.entries.end());
        ledger.write(path_);
        ExcelImportColumnModel model = modelOf(path_);
        // The only value of the fifth column is in row 80, so this width cannot come from the
        // preview.
        EXPECT_EQ(model.profile->width, 5);
        EXPECT_EQ(model.profile->previewLastRow, 50);
        EXPECT_EQ(model.previewColumnHeaders(), (std::vector<std::string>{"Id", "Code", "Amount", "Booked", "Column 5"}));
        EXPECT_EQ(model.columnType(0), ImportColumnKind::numeric);
        EXPECT_EQ(model.columnType(1), ImportColumnKind::stringType);  // the preview alone says numeric
        EXPECT_EQ(model.columnType(2), ImportColumnKind::numeric);
        EXPECT_EQ(model.resolvedDecimals(2), 2);  // the preview alone holds whole amounts
        EXPECT_EQ(model.columnType(3), ImportColumnKind::date);
        EXPECT_EQ(model.columnType(4), ImportColumnKind::stringType);
        const auto notes = model.wholeSheetNotes();
        // Code is the only column with something to announce. The cents below the preview lead to
        // two decimals without a note, because no value is lost.
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].rfind("Code: ", 0), 0u) << notes[0];
        // The text breaks off after "A-" because the number behind it depends on the offset: 52 in
        // the first run, 552 in the second.
        EXPECT_NE(notes[0].find("below row 50 are not Numeric (row 53 \"A-"), std::string::npos) << notes[0];
        EXPECT_NE(notes[0].find("String keeps every value"), std::string::npos) << notes[0];

        // Choosing Numeric for the codes says what the whole sheet loses.
        ExcelImportColumnModel numeric = model;
        // Works on a copy, so the proposal that gets imported below is not changed by this choice.
        numeric.onColumnTypeChanged(1, ImportColumnKind::numeric);
        ASSERT_TRUE(numeric.wholeSheetNote(1));
        EXPECT_NE(numeric.wholeSheetNote(1)->find("will be empty as Numeric"), std::string::npos);

        // A day-first layout chosen for the real date cells empties none of them.
        model.onDateFormatChanged(3, TextDateFormat::fromStorageId("ddmmyyyySlash").value_or(TextDateFormat::usMdySlash));
        auto config = model.tryBuildConfig(path_, std::string("Ledger"), "ledger");
        ASSERT_TRUE(config);
        ConversionCheck check;
        const int64_t count = ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, *config, "excel_import",
                                                                             std::nullopt, std::nullopt, true, &check);
        EXPECT_EQ(count, rowsCount);
        EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
        // Compares each cell with the ledger, the late note in column five and the NULLs around it
        // included.
        EXPECT_EQ(rows("SELECT * FROM ledger"), ledger.expected(true));
    }
}

// A sheet long enough to be tallied in many blocks on several threads gives the tally of its
// cells counted one by one in sheet order: the first misses, their counts and the decimals come
// from late rows as well as early ones.
TEST_F(ExcelWholeSheet, ALongSheetTalliesAsItsCellsOneByOne) {
    // This local text hides the fixture's rows method for the rest of the test, which does not
    // query the database.
    std::string rows = sheetRow(1, str("A1", "Code") + str("B1", "Amount") + str("C1", "Booked"));
    // Tallied cell by cell through count while the sheet is written, in one thread and in order.
    // The profile read from the file must come to the same result however it divides the work.
    XlsxSheetProfile expected;
    constexpr int kRows = 30000;
    for (int r = 2; r <= kRows + 1; ++r) {
        const std::string ref = std::to_string(r);
        // Multiples of 7919 up to row 30001 are 7919, 15838 and 23757, so exactly three codes are
        // not numbers.
        const std::string code = r % 7919 == 0 ? "X-" + ref : std::to_string(r);
        // Row 27001 alone needs three decimals. It is near the end, so a tally that took its
        // maximum from the early rows would say 1.
        const std::string amount = r == 27001 ? "12.125" : (r % 3000 == 0 ? std::to_string(r) + ".5" : std::to_string(r));
        // A single text in row 25000 that is no date, among days from 2024-01-01 to 2024-01-09.
        const std::string booked = r == 25000 ? "not a date" : "2024-01-0" + std::to_string(1 + r % 9);
        const bool text = code.find('-') != std::string::npos;
        rows += sheetRow(r, (text ? str("A" + ref, code) : num("A" + ref, code)) + num("B" + ref, amount) +
                                str("C" + ref, booked));
        // The profile leaves the first fifty rows to the preview, so the expected tally has to
        // leave them out as well.
        if (r > 50) {
            expected.count(0, r, code);
            expected.count(1, r, amount);
            expected.count(2, r, booked);
        }
    }
    XlsxTestWriter().sheet({"Ledger", rows}).write(path_);
    const XlsxSheetProfile profile = XlsxSheetProfile::read(path_, "Ledger", 50);
    EXPECT_EQ(profile.width, 3);
    EXPECT_EQ(profile.lastRow, kRows + 1);
    EXPECT_EQ(profile.previewLastRow, 50);
    ASSERT_EQ(profile.columns.size(), 3u);
    // Turns an optional example into comparable text, the row first and then the value; "none"
    // stands for a column without misses.
    const auto example = [](const std::optional<XlsxProfileExample>& e) {
        return e ? std::to_string(e->row) + " " + e->text : std::string("none");
    };
    for (std::size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const XlsxColumnProfile& got = profile.columns[c];
        const XlsxColumnProfile& want = expected.columns[c];
        EXPECT_EQ(got.values, want.values);
        EXPECT_EQ(got.notNumbers, want.notNumbers);
        EXPECT_EQ(got.notDates, want.notDates);
        EXPECT_EQ(got.notDateTimes, want.notDateTimes);
        EXPECT_EQ(example(got.firstNotNumber), example(want.firstNotNumber));
        EXPECT_EQ(example(got.firstNotDate), example(want.firstNotDate));
        EXPECT_EQ(example(got.firstNotDateTime), example(want.firstNotDateTime));
        EXPECT_EQ(got.maxDecimals, want.maxDecimals);
    }
    // Fixed values next to the comparison above: both tallies use the same counting code, so
    // agreement between them would not show a mistake in it.
    EXPECT_EQ(example(profile.columns[0].firstNotNumber), "7919 X-7919");
    EXPECT_EQ(profile.columns[0].notNumbers, 3);
    EXPECT_EQ(profile.columns[1].maxDecimals, 3);
    EXPECT_EQ(example(profile.columns[2].firstNotDate), "25000 not a date");
}

// Row numbers in the conversion report are the sheet's own (header and skipped rows counted).
TEST_F(ExcelWholeSheet, LossesNameTheSheetsOwnRows) {
    // Seventy entries end at row 71, before the row of the late note, so the sheet has four
    // columns only.
    Ledger ledger = Ledger::make(70);
    ledger.write(path_);
    ExcelImportConfig config = ExcelImportConfig::make({"Id", "Code", "Amount", "Booked"},
                                                       {"numeric", "numeric", "numeric", "date"}, path_, 0, "Ledger",
                                                       "ledger", true);
    // Code is forced to Numeric, so its text codes must be emptied and reported.
    config.columnDecimals = {0, 0, 2, 0};
    ConversionCheck check;
    ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import", std::nullopt, std::nullopt, true,
                                                   &check);
    const std::string summary = conversionCheckSummary(check);
    // Entries 52, 56, 60, 64 and 68 have text codes, which makes five. The first of them is in row
    // 53 with the header counted.
    EXPECT_NE(summary.find("Code: 5 became empty (row 53 \"A-52\""), std::string::npos) << summary;
}

// Stored doubles read as the cell shows them; a duration as its hours.
TEST_F(ExcelWholeSheet, StoredDoublesAndDurationsReadAsTheCellShowsThem) {
    // A style sheet of two formats: cells with style 1 show a duration in hours, minutes and
    // seconds.
    const std::string styles =
        R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="46"/></cellXfs></styleSheet>)";
    XlsxTestWriter()
        .sheet({"Ledger", sheetRow(1, str("A1", "Ratio") + str("B1", "Took")) +
                              sheetRow(2, num("A2", "3.1019999999999999") + num("B2", "10.632060185185185", " s=\"1\"")) +
                              sheetRow(3, num("A3", "0.00370900364733045") + num("B3", "0.5", " s=\"1\""))})
        .part("xl/styles.xml", styles)
        .write(path_);
    const auto grid = ExcelWorkbookLoader::loadSheetPreview(path_, "Ledger").value();
    // 3.1019999999999999 and 3.102 are the same double, and the shorter text is shown. The
    // duration of 10.632060185185185 days is 255 hours, 10 minutes and 10 seconds; the hours go on
    // past 24 and do not turn into days.
    EXPECT_EQ(grid[1], (std::vector<std::string>{"3.102", "255:10:10"}));
    // Fifteen significant digits stay as they are, and half a day is twelve hours.
    EXPECT_EQ(grid[2], (std::vector<std::string>{"0.00370900364733045", "12:00:00"}));
}

// Python's own reading of stored cell numbers: repr of the double, and the date-time of a serial
// in a workbook's date system; one line per value.
std::vector<std::string> pythonReading(const std::string& program, const std::vector<std::string>& values) {
    // Passes the values as arguments to a Python program and returns what it prints. Empty lines
    // are dropped, so callers compare the number of lines before they pair them with values.
    std::vector<std::string> lines;
    for (const std::string& line : config_text::split(testing::pythonOutput(program, values), '\n'))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string withoutTrailingZeros(std::string text) {
    // Whole numbers return here, or the loop below would turn 100 into 1. With a point in the text
    // the loop stops there at the latest, and the point itself is then removed: "7.00" becomes
    // "7".
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// The wizard's proposals over small sheets, then the import they make: every value is the one
// an independent reading of the cells gives, each fault of a proposal as a row. Run twice, the
// sheet's values changed in between.
TEST_F(ExcelWholeSheet, ProposalsImportEveryValueAsTheCellsHoldIt) {
    // Doubles of 16 and 17 significant digits keep them all; Python's repr is the reading.
    const std::vector<std::vector<std::string>> rounds = {
        {"5.6179775280898872", "0.1", "2.5", "1234.5599999999999", "0.30000000000000004", "7"},
        {"3.3333333333333335", "5.6179775280898872", "12.125", "0.010000000000000002"}};
    // The second round has fewer rows and other values in the same file and table, so rows left
    // from the first would show.
    for (const auto& values : rounds) {
        std::string cells = sheetRow(1, str("A1", "Ratio"));
        for (std::size_t k = 0; k < values.size(); ++k)
            cells += sheetRow(static_cast<int>(k) + 2, num(std::string("A").append(std::to_string(k + 2)), values[k]));
        XlsxTestWriter().sheet({"Ledger", cells}).write(path_);
        ExcelImportColumnModel model = modelOf(path_);
        model.proposeHeaderRow();
        model.syncColumnTypes();
        // The checks on the proposal stop the test, since the query below needs a column named
        // Ratio with numbers in it.
        ASSERT_TRUE(model.useFirstRowAsHeader);
        ASSERT_EQ(model.columnType(0), ImportColumnKind::numeric);
        const auto config = model.tryBuildConfig(path_, std::string("Ledger"), "ratios");
        ASSERT_TRUE(config);
        ConversionCheck check;
        ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, *config, "excel_import", std::nullopt, std::nullopt, true,
                                                       &check);
        // The proposed decimals have to suffice for the longest value in the column; one too few
        // and it would be counted as rounded.
        EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
        const std::vector<std::string> python =
            pythonReading("import sys\nfor v in sys.argv[1:]: print(repr(float(v)))", values);
        ASSERT_EQ(python.size(), values.size());
        std::string expected, table;
        // The column stores its values with a fixed number of decimals, and Python writes a whole
        // double as "7.0". Both sides are trimmed so that only the value is compared.
        for (const std::string& value : python) expected += withoutTrailingZeros(value) + "\n";
        for (const auto& row : manager_.query("SELECT CAST(Ratio AS VARCHAR) FROM ratios ORDER BY rowid"))
            table += withoutTrailingZeros(dbValueText(row.value(0))) + "\n";
        EXPECT_EQ(table, expected);
    }
}

// The header switch, the proposed types and the notes, a sheet per row: what the import then
// holds is every cell of the sheet.
TEST_F(ExcelWholeSheet, TheFirstRowAndTextAmongNumbersKeepTheirValues) {
    // A sheet, the proposal expected for it and the table the import must then make.
    struct Case {
        const char* what;
        std::string sheetData;
        bool header;
        std::vector<ImportColumnKind> types;
        std::string table;
        std::string note;  // a part of the notes, or empty for none
    };
    // Only the first row with its neighbours below decides about the header: "1001" over 1002 is
    // data, "Id" over 1 is a name, and a single row is kept as data because nothing would be left
    // below it. In the case with "n/a" one text cell among four makes the column text, so 2 stays
    // "2" and gets no decimals. The number of decimals follows the values otherwise: 13.5 under
    // 250.25 is stored as 13.50.
    const std::vector<Case> cases = {
        {"a first row that is data", sheetRow(1, num("A1", "1001") + str("B1", "Alice") + num("C1", "250.25")) +
                                         sheetRow(2, num("A2", "1002") + str("B2", "Bob") + num("C2", "13.5")),
         false, {ImportColumnKind::numeric, ImportColumnKind::stringType, ImportColumnKind::numeric},
         "1001|Alice|250.25\n1002|Bob|13.50\n",
         "First line read as data: \"1001\" (column 1) reads as the Numeric values below it."},
        {"a header over numbers", sheetRow(1, str("A1", "Id") + str("B1", "Amount")) +
                                      sheetRow(2, num("A2", "1") + num("B2", "2.5")) + sheetRow(3, num("A3", "2") + num("B3", "3")),
         true, {ImportColumnKind::numeric, ImportColumnKind::numeric}, "1|2.5\n2|3.0\n", ""},
        {"a sheet of one cell", sheetRow(1, num("A1", "42")), false, {ImportColumnKind::numeric}, "42\n",
         "First line read as data: it is the only row"},
        {"a sheet of one text cell", sheetRow(1, str("A1", "only")), false, {ImportColumnKind::stringType}, "only\n",
         "it is the only row"},
        {"codes under a first code", sheetRow(1, str("A1", "AB-10")) + sheetRow(2, str("A2", "AB-11")) +
                                         sheetRow(3, str("A3", "CD-12")),
         false, {ImportColumnKind::stringType}, "AB-10\nAB-11\nCD-12\n", "\"AB-10\" (column 1) has the shape of the codes below it"},
        {"one text cell among numbers", sheetRow(1, str("A1", "Amount")) + sheetRow(2, num("A2", "1.5")) +
                                            sheetRow(3, num("A3", "2")) + sheetRow(4, str("A4", "n/a")) +
                                            sheetRow(5, num("A5", "4")),
         true, {ImportColumnKind::stringType}, "1.5\n2\nn/a\n4\n",
         "Amount: 1 value is not Numeric (row 4 \"n/a\"); String keeps every value"},
        {"ids of eight digits", sheetRow(1, str("A1", "Id")) + sheetRow(2, num("A2", "12345678")) +
                                    sheetRow(3, num("A3", "87654321")),
         true, {ImportColumnKind::numeric}, "12345678\n87654321\n", ""},
    };
    // The cases use one file and one table in turn; each import replaces the table of the case
    // before.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        XlsxTestWriter().sheet({"Ledger", k.sheetData}).write(path_);
        expectProposedImport(proposedModelOf(path_), k.header, k.types, k.note, k.table);
    }
}

// A time or duration cell in a Date-time column is its serial in the workbook's date system, as
// Python counts it from that system's day 0, in the table and in the wizard's preview and notes.
TEST_F(ExcelWholeSheet, ADurationInADateTimeColumnIsItsSerial) {
    // Style 1 is a duration and style 2 a date with its time, so the column mixes the two kinds
    // that a Date-time column has to bring together.
    const std::string styles =
        R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="46"/><xf numFmtId="22"/></cellXfs></styleSheet>)";
    const std::vector<std::string> serials = {"100.63206018518519", "0.5", "45000.25"};
    for (const bool system1904 : {false, true}) {
        SCOPED_TRACE(system1904 ? "1904" : "1900");
        XlsxTestWriter writer;
        writer.sheet({"Ledger", sheetRow(1, str("A1", "Took")) + sheetRow(2, num("A2", serials[0], " s=\"1\"")) +
                                    sheetRow(3, num("A3", serials[1], " s=\"1\"")) +
                                    sheetRow(4, num("A4", serials[2], " s=\"2\""))})
            .part("xl/styles.xml", styles);
        // The flag is set before the workbook is written. The same three serials then mean days
        // about four years later.
        if (system1904) writer.date1904();
        writer.write(path_);
        // The type is given by hand, because the question is what a duration becomes in a
        // Date-time column and not which type is proposed.
        ExcelImportConfig config = ExcelImportConfig::make({"Took"}, {"datetime"}, path_, 0, "Ledger", "took", true);
        ConversionCheck check;
        ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import", std::nullopt, std::nullopt, true,
                                                       &check);
        EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
        // Day 0 is 1899-12-30 in the 1900 system, which matches the serials after its extra leap
        // day, and 1904-01-01 in the other. Rounding to milliseconds removes the noise of the
        // double: 100.63206018518519 is 1900-04-09 15:10:10 exactly, and Python then prints no
        // fraction.
        const std::string program = std::string("import sys, datetime\nday0 = datetime.datetime(") +
                                    (system1904 ? "1904, 1, 1" : "1899, 12, 30") +
                                    ")\nfor v in sys.argv[1:]: print(day0 + datetime.timedelta(milliseconds=round(float(v) * 86400000)))";
        std::string expected;
        for (const std::string& line : pythonReading(program, serials)) expected += line + "\n";
        EXPECT_EQ(rows("SELECT * FROM took ORDER BY rowid"), expected);
        // The wizard shows and announces the same: no value is said to be emptied.
        ExcelImportColumnModel model = modelOf(path_);
        // The preview and the notes are checked under the same choice of type that the import was
        // given.
        model.onColumnTypeChanged(0, ImportColumnKind::dateTime);
        EXPECT_EQ(notesOf(model), "");
        std::string shown;
        // The preview must show the converted values in the same form the table prints them.
        for (const auto& row : model.previewRowsAsImported()) shown += row.at(0) + "\n";
        EXPECT_EQ(shown, expected);
    }
}

// Dates, date systems and inline strings as the workbook shows them (Excel's own TEXT() of the
// same cells): the 1900 system's days before its 29 February 1900 are not a day early, that day
// is shown as written and counted when a date column cannot hold it, and the date system is read
// in every form of the attribute, an extension's workbookPr beside it.
TEST_F(ExcelWholeSheet, CellsReadAsTheWorkbookShowsThem) {
    // Markup for the workbook's date system, one cell, and the text that cell must show.
    struct Case {
        const char* what;
        std::string workbookPr;  // markup before <sheets>
        std::string cell;        // cell A2
        std::string shown;
    };
    // An extension that carries an element with the same local name but without the date
    // attribute. It follows the sheets, so a reader that took the last such element would lose the
    // 1904 setting.
    const std::string ext =
        R"(<extLst><ext uri="{79F54976-1DA5-4618-B147-4CDE4B953A38}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"><x14:workbookPr defaultImageDpi="32767"/></ext></extLst>)";
    // In the 1900 system serial 1 is 1 January, 59 is 28 February, 60 is the 29 February that
    // never was and 61 is 1 March, so days before 60 need another offset than days after it. The
    // two systems differ by 1462 days: 42824 is 2017-03-30 in one and 2021-03-31 in the other. In
    // the last two cases the inline text wins over the value beside it, whichever comes first.
    const std::vector<Case> cases = {
        {"serial 1.333 in 1900", "", num("A2", "1.3333333333333333", " s=\"2\""), "1900-01-01 08:00:00"},
        {"serial 1 as a date", "", num("A2", "1", " s=\"1\""), "1900-01-01"},
        {"the last day before the leap day", "", num("A2", "59.333333333333336", " s=\"2\""), "1900-02-28 08:00:00"},
        {"the leap day 1900 never had", "", num("A2", "60.333333333333336", " s=\"2\""), "1900-02-29 08:00:00"},
        {"the day after it", "", num("A2", "61.333333333333336", " s=\"2\""), "1900-03-01 08:00:00"},
        {"1904 as 1, an extension after it", R"(<workbookPr date1904="1"/>)", num("A2", "42824", " s=\"1\""), "2021-03-31"},
        {"1904 as true", R"(<workbookPr date1904="true"/>)", num("A2", "42824", " s=\"1\""), "2021-03-31"},
        {"1904 as a padded TRUE", R"(<workbookPr date1904=" TRUE "/>)", num("A2", "42824", " s=\"1\""), "2021-03-31"},
        {"1904 said false", R"(<workbookPr date1904="false"/>)", num("A2", "42824", " s=\"1\""), "2017-03-30"},
        {"an inline string beside a value", "", R"(<c r="A2" t="inlineStr"><v>1.0</v><is><t>1.</t></is></c>)", "1."},
        {"an inline rich string before a value", "",
         R"(<c r="A2" t="inlineStr"><is><r><rPr><b/></rPr><t>1.</t></r></is><v>1.0</v></c>)", "1."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The workbook part is written by hand so that its date attribute can take each form. The
        // sheet name and the relationship id must match those of the generated sheet, or the sheet
        // would not be found.
        XlsxTestWriter()
            .sheet({"Ledger", sheetRow(1, str("A1", "When")) + sheetRow(2, k.cell)})
            .part("xl/workbook.xml",
                  R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
                      k.workbookPr + R"(<sheets><sheet name="Ledger" sheetId="1" r:id="rId1"/></sheets>)" + ext + "</workbook>")
            .write(path_);
        const auto grid = ExcelWorkbookLoader::loadSheetPreview(path_, "Ledger").value();
        ASSERT_EQ(grid.size(), 2u);
        EXPECT_EQ(grid[1], std::vector<std::string>{k.shown});
        // The table holds the same value, or the import counts it: no calendar has the leap day.
        const ConversionCheck check = importAsProposed(proposedModelOf(path_), "shown");
        EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
        EXPECT_EQ(rows("SELECT CAST(\"When\" AS VARCHAR) FROM shown"), k.shown + "\n");
    }
    // Now the type is set to Date-time by hand. It has no value for the leap day, so the cell
    // becomes NULL and the report gives the text the workbook shows.
    ExcelImportConfig asDateTime = ExcelImportConfig::make({"When"}, {"datetime"}, path_, 0, "Ledger", "leap", true);
    XlsxTestWriter().sheet({"Ledger", sheetRow(1, str("A1", "When")) + sheetRow(2, num("A2", "60.5", " s=\"2\""))}).write(path_);
    ConversionCheck check;
    ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, asDateTime, "excel_import", std::nullopt, std::nullopt, true,
                                                   &check);
    EXPECT_EQ(conversionCheckSummary(check), "1 value did not convert:\nWhen: 1 became empty (row 2 \"1900-02-29 12:00:00\")");
    // read_xlsx in SQL: a column with that day is text, as the workbook shows it, not a failure.
    XlsxTestWriter()
        .sheet({"Ledger", sheetRow(1, str("A1", "When")) + sheetRow(2, num("A2", "59.25", " s=\"2\"")) +
                              sheetRow(3, num("A3", "60.25", " s=\"2\"")) + sheetRow(4, num("A4", "61.25", " s=\"2\""))})
        .write(path_);
    // One such day makes the whole column VARCHAR, its neighbours included, and each value has the
    // form the workbook shows: a quarter of a day is 06:00:00.
    EXPECT_EQ(rows("SELECT typeof(\"When\"), \"When\" FROM read_xlsx('" + path_ + "')"),
              "VARCHAR|1900-02-28 06:00:00\nVARCHAR|1900-02-29 06:00:00\nVARCHAR|1900-03-01 06:00:00\n");
}

// Serial numbers in a Date or Date-time column, under the serial layout or one that does not
// read them, are days of the workbook's own date system, in the preview and in the table.
TEST_F(ExcelWholeSheet, SerialNumbersCountInTheWorkbooksDateSystem) {
    // A plain number, the type and layout chosen for its column, and the date it has to become.
    struct Case {
        bool system1904;
        const char* type;
        const char* format;
        const char* serial;
        const char* shown;  // as the workbook shows the serial under a date format
    };
    // The layout with slashes cannot read "42824" as a date, yet the serial is still understood
    // and no value is lost. 59.25 checks the days before the extra leap day here too, where no
    // cell style helps.
    const std::vector<Case> cases = {
        {true, "date", "excel_serial", "42824", "2021-03-31"},
        {false, "date", "excel_serial", "42824", "2017-03-30"},
        {false, "date", "excel_serial", "1", "1900-01-01"},
        {true, "date", "us_mdy_slash", "42824", "2021-03-31"},
        {true, "datetime", "", "42824.5", "2021-03-31 12:00:00"},
        {false, "datetime", "", "59.25", "1900-02-28 06:00:00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.serial) + (k.system1904 ? " in 1904" : " in 1900") + " as " + k.type + " " + k.format);
        XlsxTestWriter writer;
        // The cell has no date style. Only the chosen column type says that the number is a day.
        writer.sheet({"Ledger", sheetRow(1, str("A1", "When")) + sheetRow(2, num("A2", k.serial))});
        if (k.system1904) writer.date1904();
        writer.write(path_);
        ExcelImportColumnModel model = modelOf(path_);
        const bool date = std::string(k.type) == "date";
        model.onColumnTypeChanged(0, date ? ImportColumnKind::date : ImportColumnKind::dateTime);
        // The second condition skips an empty layout, and value() throws for an id that is not
        // known, so a misspelt case ends the test.
        if (date && *k.format) model.onDateFormatChanged(0, TextDateFormat::fromStorageId(k.format).value());
        // The preview is checked before the import and the table after it; both must apply the
        // workbook's date system.
        EXPECT_EQ(model.previewRowsAsImported().at(0).at(0), k.shown);
        const ConversionCheck check = importAsProposed(model, "shown");
        EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
        EXPECT_EQ(rows("SELECT CAST(\"When\" AS VARCHAR) FROM shown"), std::string(k.shown) + "\n");
    }
}

// Where the table starts, whether its first line names it and which columns it has, as the
// wizard proposes them over sheets laid out as people lay them out; each proposal is said, and
// the import holds every value the sheet shows below the lines it ignores.
TEST_F(ExcelWholeSheet, TheTopOfTheSheetIsProposedAndSaid) {
    // Style 1 shows a fraction of a day as a time: 0.50918981481481485 of a day is 43994 seconds,
    // or 12:13:14.
    const std::string styles =
        R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="21"/></cellXfs></styleSheet>)";
    // As in the header test above, with the number of lines that should be skipped added.
    struct Case {
        const char* what;
        std::string sheetData;
        int skip;
        bool header;
        std::vector<ImportColumnKind> types;
        std::string table;
        std::string note;  // a part of the notes
    };
    using K = ImportColumnKind;
    // Ids written as text, the one with a leading zero past the rows the preview reads.
    std::pair<std::string, std::string> taxIds{sheetRow(1, str("A1", "Tax id")), ""};
    // Rows 2 to 53 hold ids of twelve digits as text. The only one with a leading zero is in row
    // 53, three rows past the preview, so just the pass over the whole sheet can find the reason
    // to keep the column as text.
    for (int r = 2; r <= 53; ++r) {
        const std::string id = r == 53 ? "026413833657" : std::to_string(666400272500LL + r);
        taxIds.first += sheetRow(r, str(std::string("A").append(std::to_string(r)), id));
        taxIds.second += id + "\n";
    }
    // Skipped lines count the rows without an element too: the title is in row 2 and the header in
    // row 4, which makes three. Columns left of the table are set to ignore and missing from it.
    // Several cases hold values that a number column would change without an error, such as a
    // leading zero, the point in "1." or a twenty-digit id. They are proposed as String, and the
    // note names the row that decided it.
    const std::vector<Case> cases = {
        {"a title and blank lines above the header",
         sheetRow(2, str("A2", "Register of 2024")) + sheetRow(4, str("A4", "Name") + str("B4", "Code") + str("C4", "Amount")) +
             sheetRow(5, str("A5", "Ann") + str("B5", "X-1") + num("C5", "2.5")) +
             sheetRow(6, str("A6", "Bob") + str("B6", "X-2") + num("C6", "3")),
         3, true, {K::stringType, K::stringType, K::numeric}, "Ann|X-1|2.5\nBob|X-2|3.0\n",
         "Lines 1-3 ignored: blank or title lines above the table"},
        {"a table that starts in column C",
         sheetRow(1, str("C1", "Id") + str("D1", "Name")) + sheetRow(2, num("C2", "7") + str("D2", "Ann")) +
             sheetRow(3, num("C3", "8") + str("D3", "Bob")),
         0, true, {K::ignore, K::ignore, K::numeric, K::stringType}, "7|Ann\n8|Bob\n", ""},
        {"times of day in the first line", sheetRow(1, str("A1", "Noon:") + num("B1", "0.50918981481481485", " s=\"1\"")) +
                                               sheetRow(2, str("A2", "Evening:") + num("B2", "0.95833333333333337", " s=\"1\"")),
         0, false, {K::stringType, K::stringType}, "Noon:|12:13:14\nEvening:|23:00:00\n",
         "First line read as data: \"12:13:14\" (column 2) is a time."},
        {"an error value in the first line", sheetRow(1, str("A1", "x") + "<c r=\"B1\" t=\"e\"><v>#DIV/0!</v></c>") +
                                                 sheetRow(2, str("A2", "y") + "<c r=\"B2\" t=\"e\"><v>#N/A</v></c>"),
         0, false, {K::stringType, K::stringType}, "x|#DIV/0!\ny|#N/A\n", "\"#DIV/0!\" (column 2) is an error value"},
        {"a number over mixed values", sheetRow(1, num("A1", "1")) + sheetRow(2, num("A2", "1.5")) +
                                           sheetRow(3, str("A3", "ab")) + sheetRow(4, "<c r=\"A4\" t=\"b\"><v>0</v></c>"),
         0, false, {K::stringType}, "1\n1.5\nab\nFALSE\n", "\"1\" (column 1) is a number"},
        {"a value that recurs below", sheetRow(1, str("A1", "EEE")) + sheetRow(2, str("A2", "EEEE")) +
                                          sheetRow(3, str("A3", "EEE")) + sheetRow(4, str("A4", "E")),
         0, false, {K::stringType}, "EEE\nEEEE\nEEE\nE\n", "\"EEE\" (column 1) recurs below it"},
        {"a tax id with a leading zero below the preview stays text", taxIds.first, 0, true, {K::stringType}, taxIds.second,
         "Tax_id: 1 value below row 50 would lose a leading zero, a trailing point or a trailing zero as Numeric (row 53 \"026413833657\")"},
        {"ids of twenty digits", sheetRow(1, str("A1", "Id")) + sheetRow(2, str("A2", "12345678901234567890")) +
                                     sheetRow(3, str("A3", "98765432109876543210")),
         0, true, {K::stringType}, "12345678901234567890\n98765432109876543210\n",
         "Id: 2 values would have more digits than Numeric holds (row 2 \"12345678901234567890\"); String keeps every value"},
        {"a value of more decimals than a number column keeps",
         sheetRow(1, str("A1", "Rate")) + sheetRow(2, num("A2", "0.5")) + sheetRow(3, num("A3", "1.5E-25")),
         0, true, {K::stringType}, "0.5\n1.5E-25\n",
         "Rate: 1 value would be rounded: they need more than 18 decimals (row 3 \"1.5E-25\"); String keeps every value"},
        {"an outline number with its point", sheetRow(1, str("A1", "Outline")) +
                                                 sheetRow(2, R"(<c r="A2" t="inlineStr"><v>1.0</v><is><t>1.</t></is></c>)") +
                                                 sheetRow(3, str("A3", "2")),
         0, true, {K::stringType}, "1.\n2\n", "Outline: 1 value would lose"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The style sheet is replaced in each case, although only the times of day use it.
        XlsxTestWriter().sheet({"Ledger", k.sheetData}).part("xl/styles.xml", styles).write(path_);
        const ExcelImportColumnModel model = proposedModelOf(path_);
        // Checked here because the shared helper knows nothing of skipped lines; it goes on with
        // the header, the types, the notes and the import.
        EXPECT_EQ(model.ignoreFirstRows(), k.skip);
        expectProposedImport(model, k.header, k.types, k.note, k.table);
    }
    // Fewer decimals or digits than the values need, chosen by hand, are said before the import
    // as the import then counts them.
    XlsxTestWriter()
        .sheet({"Ledger", sheetRow(1, str("A1", "Amount") + str("B1", "Id")) +
                              sheetRow(2, num("A2", "1.125") + str("B2", "12345678901234567890")) +
                              sheetRow(3, num("A3", "2.5") + str("B3", "7"))})
        .write(path_);
    ExcelImportColumnModel model = proposedModelOf(path_);
    // One decimal turns 1.125 into 1.1, while 2.5 fits. Only row 2 may be mentioned.
    model.onDecimalsChanged(0, 1);
    // The column was proposed as String for its twenty-digit id. As a Numeric with 0 decimals it
    // holds 18 digits, so that id would be emptied.
    model.onColumnTypeChanged(1, ImportColumnKind::numeric);
    EXPECT_EQ(notesOf(model), "Amount: 1 value will be rounded to 1 decimals (row 2 \"1.125\")\n"
                              "Id: 1 value will be empty as Numeric with 0 decimals, which holds fewer digits (row 2 \"12345678901234567890\")\n");
    // The import counts the same two cells that the notes announced, one rounded and one empty.
    EXPECT_EQ(conversionCheckSummary(importAsProposed(model, "chosen")),
              "2 values did not convert:\nAmount: 1 was rounded (row 2 \"1.125\")\nId: 1 became empty (row 2 \"12345678901234567890\")");
}

// Queries the file directly with read_xlsx, without the wizard and without making a table.
TEST_F(ExcelWholeSheet, ReadXlsxReadsTheSheetInSql) {
    Ledger ledger = Ledger::make(119);
    ledger.write(path_);
    const std::string file = "'" + path_ + "'";
    // The first thousand rows give the types: the codes are numbers and text, so VARCHAR.
    EXPECT_EQ(rows("SELECT column_name || ':' || column_type FROM (DESCRIBE SELECT * FROM read_xlsx(" + file + "))"),
              "Id:DOUBLE\nCode:VARCHAR\nAmount:DOUBLE\nBooked:DATE\nE:VARCHAR\n");
    std::string expected;
    for (std::size_t k = 0; k < ledger.entries.size(); ++k) {
        const auto& e = ledger.entries[k];
        std::string amount = e.amount;
        // With all_varchar the text of the cell comes back, and write put whole amounts into the
        // sheet without their cents.
        if (config_text::endsWith(amount, ".00")) amount.resize(amount.size() - 3);
        expected += std::to_string(e.id) + "|" + e.code + "|" + amount + "\n";
    }
    EXPECT_EQ(rows("SELECT Id, Code, Amount FROM read_xlsx(" + file + ", sheet := 'Ledger', all_varchar := true)"),
              expected);
    // The range leaves out the header row, so header has to be false or the first data row would
    // be taken for the names. Codes start at 101 because they are 100 plus the id.
    EXPECT_EQ(rows("SELECT * FROM read_xlsx(" + file + ", range := 'A2:B3', header := false, all_varchar := true)"),
              "1|101\n2|102\n");
    std::string typed;
    for (const auto& e : ledger.entries) typed += std::to_string(e.id) + "|" + e.amount + "\n";
    // The casts bring the doubles to the form of the ledger, so the amounts can be compared with
    // two decimals.
    EXPECT_EQ(rows("SELECT CAST(Id AS INTEGER), CAST(Amount AS DECIMAL(18, 2)) FROM read_xlsx(" + file + ")"), typed);
    // count(E) leaves out NULL, so it finds just the one late note among the 119 rows.
    EXPECT_EQ(rows("SELECT count(*), count(E) FROM read_xlsx(" + file + ", all_varchar := true)"), "119|1\n");
    // The range holds the header and 49 data rows. Serials 45001 to 45049 are 2023-03-16 to
    // 2023-05-03.
    EXPECT_EQ(rows("SELECT min(Booked), max(Booked) FROM read_xlsx(" + file + ", range := 'A1:D50')"),
              "2023-03-16|2023-05-03\n");
    EXPECT_THROW(manager_.query("SELECT * FROM read_xlsx(" + file + ", sheet := 'Nope')"), std::exception);

    // A cell below the rows that gave the types fails the query and names itself.
    std::string long_rows;
    // Numbers down to row 1099 and one text in row 1100, beyond the first thousand rows that
    // decide the types.
    for (int r = 1; r <= 1100; ++r) {
        const std::string number = std::to_string(r);
        long_rows += sheetRow(r, r == 1100 ? str("A1100", "pending") : num("A" + number, number));
    }
    const std::string longPath = (dir_ / "long.xlsx").string();
    XlsxTestWriter().sheet({"S", long_rows}).write(longPath);
    try {
        manager_.query("SELECT * FROM read_xlsx('" + longPath + "')");
        ADD_FAILURE() << "a text below the sampled rows read as a number";
    } catch (const std::exception& error) {
        // The error has to name the cell, the sheet and the value, since the type was fixed before
        // this row was reached. A NULL in its place would hide the loss.
        EXPECT_NE(std::string(error.what()).find("cell A1100 of sheet \"S\" holds \"pending\""), std::string::npos)
            << error.what();
    }
    // The same file reads completely as text. The count of 1100 shows that row 1, a number, was
    // taken as data and the column was named A. "pending" is the maximum because letters sort
    // after digits.
    EXPECT_EQ(rows("SELECT count(*), max(A) FROM read_xlsx('" + longPath + "', all_varchar := true)"), "1100|pending\n");
    EXPECT_THROW(manager_.query("SELECT * FROM read_xlsx(" + file + ", range := 'nonsense')"), std::exception);
}

// Replaces the workbook part to mark the second sheet as hidden; the two sheet parts stay as the
// writer made them.
TEST_F(ExcelWholeSheet, HiddenSheetsAreNamed) {
    XlsxTestWriter()
        .sheet({"Visible", sheetRow(1, num("A1", "1"))})
        .sheet({"Secret", sheetRow(1, num("A1", "2"))})
        .part("xl/workbook.xml",
              R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
              R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
              R"(<sheet name="Visible" sheetId="1" r:id="rId1"/><sheet name="Secret" sheetId="2" state="hidden" r:id="rId2"/>)"
              R"(</sheets></workbook>)")
        .write(path_);
    const ExcelWorkbookData index = ExcelWorkbookLoader::loadSheetIndex(path_);
    // A hidden sheet remains in the list of names, in workbook order, and is named a second time
    // in its own list. Leaving it out of the first would make its data impossible to choose.
    EXPECT_EQ(index.sheetNames, (std::vector<std::string>{"Visible", "Secret"}));
    EXPECT_EQ(index.hiddenSheets, (std::vector<std::string>{"Secret"}));
}

// Ranges are read into coordinates that count from 0, with the end left empty where the text gives
// none.
TEST(XlsxCellRanges, ReadAsSheetCoordinates) {
    // B is column 1 and row 2 is index 1; the end is included, so row 100 is index 99.
    const auto full = parseXlsxCellRange("B2:E100");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->firstColumn, 1);
    EXPECT_EQ(full->firstRow, 1);
    EXPECT_EQ(full->lastColumn, 4);
    EXPECT_EQ(full->lastRow, 99);
    // A single cell is only a start: the range is open to the right and not limited to that cell.
    const auto open = parseXlsxCellRange("A3");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->firstRow, 2);
    EXPECT_FALSE(open->lastColumn);
    // Columns without rows, in lower case: the columns are limited and the last row stays open.
    const auto columns = parseXlsxCellRange("b:d");
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->firstColumn, 1);
    EXPECT_EQ(columns->lastColumn, 3);
    EXPECT_FALSE(columns->lastRow);
    // Refused in turn: no text, rows without columns, an end before its start, row 0 where rows
    // count from 1, four letters where a sheet's columns end at XFD, and a colon with nothing
    // after it.
    for (const char* bad : {"", "1:2", "E1:A1", "A0", "AAAA1", "A1:"}) EXPECT_FALSE(parseXlsxCellRange(bad)) << bad;
}

}  // namespace
}  // namespace fernhollow
