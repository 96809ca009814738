#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/excel/excel_duckdb_importer.h"
#include "core/importers/excel/excel_workbook_loader.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/import_cell_values.h"
#include "core/utils/civil_date.h"
#include "query_text.h"
#include "support/test_support.h"
#include "xlsx_test_writer.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::XlsxTestWriter;

std::string c(const std::string& ref, const std::string& value, const std::string& attrs = "") {
    return "<c r=\"" + ref + "\"" + attrs + "><v>" + value + "</v></c>";
}
std::string row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }

// Header with shared strings; an inline rich string; a date-styled serial; a blank row in the
// middle; a sheet whose dimension claims XFD1048576; merged cells; a chart sheet beside it.
void writeLedger(const std::string& path) {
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

TEST(XlsxReader, IndexAndPreviewFollowTheCellsThatArePresent) {
    TempDir dir;
    const std::string path = (dir / "ledger.xlsx").string();
    writeLedger(path);
    const auto index = ExcelWorkbookLoader::loadSheetIndex(path);
    ASSERT_FALSE(index.hasError()) << *index.error;
    EXPECT_EQ(index.sheetNames, (std::vector<std::string>{"Ledger"}));
    EXPECT_TRUE(index.sheets.at("Ledger").empty());

    const auto grid = ExcelWorkbookLoader::loadSheetPreview(path, "Ledger");
    ASSERT_TRUE(grid.has_value());
    ASSERT_EQ(grid->size(), 5u);  // rows 1 to 5; the empty row 6 adds nothing
    for (const auto& r : *grid) EXPECT_EQ(r.size(), 4u);
    EXPECT_EQ((*grid)[0], (std::vector<std::string>{"Id", "Amount", "Booked", "Note"}));
    EXPECT_EQ((*grid)[1], (std::vector<std::string>{"1", "1234.5", "2024-01-15", "alpha"}));
    EXPECT_EQ((*grid)[2][3], "x y");
    EXPECT_EQ((*grid)[3], (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ((*grid)[4], (std::vector<std::string>{"3", "-0.005", "2023-03-15 12:00:00", "TRUE"}));
    EXPECT_TRUE(ExcelWorkbookLoader::loadSheetPreview(path, "Nope")->empty());
    EXPECT_EQ(ExcelWorkbookLoader::load(path, 2).sheets.at("Ledger").size(), 2u);

    EXPECT_EQ(ExcelWorkbookLoader::loadSheetIndex((dir / "none.xlsx").string()).error->rfind("Could not read workbook: ", 0), 0u);
    EXPECT_EQ(ExcelWorkbookLoader::load((dir / "none.xlsx").string()).error, "File not found.");
    EXPECT_NE(ExcelWorkbookLoader::loadSheetIndex((dir / "old.XLS").string()).error->find(".xls"), std::string::npos);
    testing::writeFile(dir / "text.xlsx", "not a zip");
    EXPECT_TRUE(ExcelWorkbookLoader::loadSheetIndex((dir / "text.xlsx").string()).hasError());
    EXPECT_FALSE(ExcelWorkbookLoader::loadSheetPreview((dir / "text.xlsx").string(), "Ledger").has_value());
}

TEST(XlsxReader, PreviewStopsAfterFiftyRowsAndReadsReferencesInAnyCase) {
    TempDir dir;
    std::string rows;
    for (int r = 1; r <= 1000; ++r) rows += row(r, "<c r=\"b" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c>");
    XlsxTestWriter().sheet({"S", rows}).write((dir / "big.xlsx").string());
    const auto grid = ExcelWorkbookLoader::loadSheetPreview((dir / "big.xlsx").string(), "S");
    ASSERT_EQ(grid->size(), 50u);
    EXPECT_EQ((*grid)[49], (std::vector<std::string>{"", "50"}));
    // Formatted blank rows written as empty elements do not use up the preview's rows.
    std::string spaced;
    for (int r = 1; r <= 200; ++r) {
        spaced += r % 2 ? row(r, c("A" + std::to_string(r), std::to_string(r))) : "<row r=\"" + std::to_string(r) + "\" s=\"1\"/>";
    }
    XlsxTestWriter().sheet({"S", spaced}).write((dir / "spaced.xlsx").string());
    const auto spacedGrid = ExcelWorkbookLoader::loadSheetPreview((dir / "spaced.xlsx").string(), "S");
    ASSERT_EQ(spacedGrid->size(), 99u);  // rows 1 to 99, fifty of them with a value
    EXPECT_EQ((*spacedGrid)[98], (std::vector<std::string>{"99"}));
    EXPECT_EQ(XlsxSheetReader::columnOfReference("AA1"), 26);
    EXPECT_EQ(XlsxSheetReader::columnOfReference("1A"), -1);
    EXPECT_EQ(excelColumnLetter(16383), "XFD");
    EXPECT_EQ(excelColumnLetter(51), "AZ");
}

TEST(ImportCellValues, NumbersDatesAndTimes) {
    EXPECT_EQ(decimalCellValue(" 1,234.567 ", 2), 123457);
    EXPECT_EQ(decimalCellValue("-0.005", 2), -1);
    EXPECT_EQ(decimalCellValue("1.5E-3", 4), 15);
    EXPECT_EQ(decimalCellValue("123456789012345678", 0), 123456789012345678);  // 18 digits, none lost
    EXPECT_EQ(decimalCellValue("1234567890123456789", 0), std::nullopt);     // does not fit DECIMAL(18)
    EXPECT_EQ(decimalCellValue("abc", 2), std::nullopt);
    EXPECT_EQ(decimalCellValue("1e", 2), std::nullopt);
    // Text cells written as people write amounts, exactly; a comma that groups nothing is no number.
    struct Written {
        const char* text;
        std::optional<int64_t> cents;
    };
    for (const Written& w : std::vector<Written>{{"\u00a3" "23,705", 2370500}, {"(4.50)", -450}, {"12.30-", -1230},
                                                  {"\u20ac 1.005", 101}, {"$ -0.01", -1}, {"1,2,3", std::nullopt},
                                                  {"12,5", std::nullopt}, {"7 apples", std::nullopt}})
        EXPECT_EQ(decimalCellValue(w.text, 2), w.cents) << w.text;
    const int64_t jan15 = daysFromCivil(2024, 1, 15);
    EXPECT_EQ(dateCellValue("2024-01-15", ""), jan15);  // ISO without a format id is read, not NULL
    EXPECT_EQ(dateCellValue("01/15/2024", ""), jan15);
    EXPECT_EQ(dateCellValue("45306", ""), jan15);
    EXPECT_EQ(dateCellValue("15/01/2024", "eu_dmy_slash"), jan15);
    EXPECT_EQ(dateCellValue("nope", ""), std::nullopt);
    EXPECT_EQ(timestampCellValue("2023-03-15 12:00:00", ""), daysFromCivil(2023, 3, 15) * 86400000000LL + 43200000000LL);
    EXPECT_EQ(timestampCellValue("45000.5", ""), timestampCellValue("2023-03-15T12:00:00", ""));
    EXPECT_EQ(timestampCellValue("2024-01-15", ""), jan15 * 86400000000LL);
}

// A number typed with fewer decimals than its text holds loses digits; a double's last-place
// noise, as workbooks store 1234.56, loses none.
TEST(ImportCellValues, DigitsLostToTheDecimalsAreSeen) {
    struct Case {
        const char* text;
        int decimals;
        bool rounds;
    };
    for (const Case& k : std::vector<Case>{{"7.50", 0, true},
                                           {"7.50", 1, false},
                                           {"7.55", 1, true},
                                           {"12", 0, false},
                                           {"1234.5599999999999", 2, false},
                                           {"0.30000000000000004", 2, false},
                                           {"\u00a3" "1,234.567", 2, true},
                                           {"(4.505)", 2, true},
                                           {"1.5E-3", 2, true},
                                           {"1.5E-3", 4, false},
                                           {"12345678901234.56", 0, true},
                                           {"n/a", 0, false}})
        EXPECT_EQ(decimalCellRounds(k.text, k.decimals), k.rounds) << k.text << " to " << k.decimals;
}

class ExcelImport : public ::testing::Test {
protected:
    void SetUp() override {
        manager_.openProject((dir_ / "p.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
        path_ = (dir_ / "ledger.xlsx").string();
        writeLedger(path_);
    }
    void TearDown() override { manager_.closeProject(); }
    std::string rows(const std::string& query) { return testing::queryText(manager_, query); }
    ExcelImportConfig ledgerConfig() const {
        ExcelImportConfig config = ExcelImportConfig::make({"Id", "Amount", "Booked", "Note"},
                                                           {"numeric", "numeric", "date", "string"}, path_, 0,
                                                           "Ledger", "ledger", true);
        config.columnDecimals = {0, 2, 0, 0};
        return config;
    }
    TempDir dir_;
    DuckDbManager manager_;
    std::string path_;
};

TEST_F(ExcelImport, TableEqualsTheSheetWithItsBlankRowKept) {
    const int64_t count = ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, ledgerConfig(), "excel_import");
    EXPECT_EQ(count, 4);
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
    ConversionCheck check;
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import", std::nullopt, std::nullopt,
                                                             true, &check),
              4);
    // "£7" is a text cell as people write an amount: it reads as 7.
    EXPECT_EQ(rows("SELECT * FROM odd"), "1|NULL|2024-01-15\nNULL|NULL|NULL\n2|7.25|NULL\n3|7.00|2024-02-29\n");
    EXPECT_EQ(conversionCheckSummary(check),
              "2 values did not convert:\nAmount: 1 became empty (row 1 \"n/a\")\n"
              "Booked: 1 became empty (row 3 \"someday\")");
}

// Types are proposed from the first rows; a cell further down that does not fit is counted,
// whether it becomes empty or loses digits to the decimals, and every other value is the sheet's.
TEST_F(ExcelImport, CellsPastThePreviewThatDoNotFitTheirTypeAreCounted) {
    const std::string path = (dir_ / "long.xlsx").string();
    std::string cells = row(1, c("A1", "Id", " t=\"str\"") + c("B1", "Amount", " t=\"str\""));
    std::string expected;
    for (int i = 1; i <= 60; ++i) {
        const std::string r = std::to_string(i + 1);
        std::string amount = std::to_string(i) + ".5";
        std::string attrs;
        std::string table = amount;
        if (i == 54) amount = "7.55", table = "7.6";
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
              "2 values did not convert:\nAmount: 1 became empty, 1 was rounded (row 54 \"7.55\", row 57 \"pending\")");
    EXPECT_NE(rows("SELECT result_summary FROM qxj_meta.command_log WHERE source = 'excel_import'")
                  .find("Amount: 1 became empty, 1 was rounded"),
              std::string::npos);
}

// A workbook edited after the import was set up: a lost or an added column stops the import
// with the mismatch, and the table of the earlier run stays as it was.
TEST_F(ExcelImport, AWorkbookWhoseColumnsChangedIsRefused) {
    const std::string path = (dir_ / "edited.xlsx").string();
    const auto writeSheet = [&](const std::vector<std::string>& header, const std::vector<std::string>& values) {
        std::string first;
        std::string second;
        for (std::size_t i = 0; i < header.size(); ++i) {
            const std::string letter(1, static_cast<char>('A' + i));
            first += c(letter + "1", header[i], " t=\"str\"");
            second += c(letter + "2", values[i]);
        }
        XlsxTestWriter().sheet({"Ledger", row(1, first) + row(2, second)}).write(path);
    };
    const ExcelImportConfig config = ExcelImportConfig::make({"Id", "Amount", "Tax"}, {"numeric", "numeric", "numeric"},
                                                             path, 0, "Ledger", "edited", true);
    writeSheet({"Id", "Amount", "Tax"}, {"1", "10", "2"});
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"), 1);
    const std::string before = rows("SELECT * FROM edited");
    EXPECT_EQ(before, "1.00|10.00|2.00\n");
    struct Case {
        std::vector<std::string> header;
        std::vector<std::string> values;
        int fileColumns;
    };
    const std::vector<Case> cases = {{{"Id", "Tax"}, {"2", "3"}, 2}, {{"Id", "Amount", "Tax", "Net"}, {"2", "20", "4", "16"}, 4}};
    for (const Case& edit : cases) {
        SCOPED_TRACE(edit.fileColumns);
        writeSheet(edit.header, edit.values);
        try {
            ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import");
            ADD_FAILURE() << "imported a sheet of " << edit.fileColumns << " columns";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), "Excel import column mismatch for \"edited\": file has " +
                                                     std::to_string(edit.fileColumns) +
                                                     " columns after skip/header options, task expects 3.");
        }
        EXPECT_EQ(rows("SELECT * FROM edited"), before);
    }
}

TEST_F(ExcelImport, SkippedRowsIgnoredColumnsAndNoHeader) {
    ExcelImportConfig config = ExcelImportConfig::make({"A", "B", "C", "D"}, {"string", "ignore", "ignore", "string"},
                                                       path_, 2, "Ledger", "tail", false);
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"), 3);
    EXPECT_EQ(rows("SELECT * FROM tail"), "2|x y\nNULL|NULL\n3|TRUE\n");
    config.columnTypes = {"ignore", "ignore", "ignore", "ignore"};
    EXPECT_THROW(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"), std::exception);
}

TEST_F(ExcelImport, AFailedImportLeavesTheOldTableUntouched) {
    manager_.execute("CREATE TABLE ledger AS SELECT 42 AS old");
    // A sheet that breaks off into malformed markup after its first rows.
    const std::string broken = (dir_ / "broken.xlsx").string();
    std::string good;
    for (int r = 1; r <= 3000; ++r) good += row(r, c("A" + std::to_string(r), std::to_string(r)));
    XlsxTestWriter()
        .sheet({"Ledger", good})
        .part("xl/worksheets/sheet1.xml",
              "<worksheet><sheetData>" + good + "<row r=\"3001\"><c r=\"A3001\"><v>1</x></row></sheetData></worksheet>")
        .write(broken);
    ExcelImportConfig config = ledgerConfig();
    config.filePath = broken;
    EXPECT_ANY_THROW(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"));
    EXPECT_EQ(rows("SELECT * FROM ledger"), "42\n");
    EXPECT_EQ(rows("SELECT count(*) FROM information_schema.tables WHERE table_name LIKE '__fernhollow_import_%'"), "0\n");
    config.sheetName = "Missing";
    config.filePath = path_;
    EXPECT_THROW(
        try { ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"); } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Sheet not found: Missing");
            throw;
        },
        std::exception);
    EXPECT_EQ(rows("SELECT * FROM ledger"), "42\n");
}

// A sheet whose part breaks off half way (a workbook cut short while it was written or copied) is an
// error naming the file, never the rows before the cut; the old table stays.
TEST_F(ExcelImport, ASheetCutShortIsAnErrorNotAPartialTable) {
    manager_.execute("CREATE TABLE ledger AS SELECT 42 AS old");
    std::string rows3000;
    for (int r = 1; r <= 3000; ++r) rows3000 += row(r, c("A" + std::to_string(r), std::to_string(r)));
    const std::string whole = "<worksheet><sheetData>" + rows3000 + "</sheetData></worksheet>";
    const std::string cut = (dir_ / "cut.xlsx").string();
    XlsxTestWriter().sheet({"Ledger", ""}).part("xl/worksheets/sheet1.xml", whole.substr(0, whole.size() / 2)).write(cut);
    const ExcelImportConfig config = ExcelImportConfig::make({"Id"}, {"numeric"}, cut, 0, "Ledger", "ledger", false);
    try {
        ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import");
        ADD_FAILURE() << "a cut sheet imported";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()).rfind(cut + ": The workbook is cut short or damaged: xl/worksheets/sheet1.xml: ", 0),
                  0u)
            << error.what();
    }
    EXPECT_EQ(rows("SELECT * FROM ledger"), "42\n");
    // The whole sheet imports every row.
    XlsxTestWriter().sheet({"Ledger", ""}).part("xl/worksheets/sheet1.xml", whole).write(cut);
    EXPECT_EQ(ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, config, "excel_import"), 3000);
}

// Two dates and a date-time among three samples are no 70% majority of either kind: text.
TEST_F(ExcelImport, OlderSheetFormNamesAndTypesColumnsFromTheSheet) {
    const int64_t count = ExcelDuckDbImporter::importExcelPseudoSqlToDuckDb(manager_, path_, 0, "SQL Script", std::nullopt,
                                                                           std::nullopt, "Ledger", "old_form", true);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(rows("SELECT column_name || ':' || data_type FROM information_schema.columns WHERE table_name = 'old_form' "
                   "ORDER BY ordinal_position"),
              "Id:DECIMAL(18,2)\nAmount:DECIMAL(18,2)\nBooked:VARCHAR\nNote:VARCHAR\n");
}

}  // namespace
}  // namespace fernhollow
