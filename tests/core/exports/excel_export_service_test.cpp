/*
 * Excel exports run here for real: the fixture opens a project in a temporary folder and fills one
 * awkward table, ExcelExportService writes a workbook, and the tests open the result again. Cell
 * values come back through the sheet reader, while layout and styles are searched for in the raw
 * XML of the archive, since values alone cannot show them. The naming, range, width and grouping
 * rules are also checked directly, with no database. The last test goes in through the script
 * interpreter, the path on which variables are filled into the file name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core/duckdb/duckdb_manager.h"
#include "core/exports/excel_export_rules.h"
#include "core/exports/excel_export_service.h"
#include "core/exports/export_registration.h"
#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_workbook_parts.h"
#include "core/qxj/export_excel_qxj_command.h"
#include "core/sql_executor/sql_executor.h"
#include "support/test_support.h"
#include "support/xlsx_test_reading.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::vector<std::vector<std::string>> readSheet(const fs::path& path) { return testing::readFirstSheet(path); }

// Returns the raw XML of the part, so that panes, filters, column widths and style attributes can
// be asserted by text search.
std::string sheetXml(const fs::path& path) {
    return XlsxArchive::openFile(path.string()).readText("xl/worksheets/sheet1.xml");
}

std::string sheetName(const fs::path& path) {
    return XlsxWorkbookIndex::read(XlsxArchive::openFile(path.string())).sheetNames.front();
}

// Each test gets a fresh folder and project. A test starts from options() and changes only what it
// is about, so everything else runs on the defaults of ExportExcelOptions.
class ExcelExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.openProject((dir / "p.qxj").string());
        // Each row has its own purpose: plain values, then an apostrophe, a date before 1900 and a
        // NULL, then an id of 2^53 + 1 with NULL in every other column. The space in the table
        // name means that it has to be quoted in SQL.
        manager.execute(
            "CREATE TABLE \"Sales 2024\" AS SELECT * FROM (VALUES "
            "(1, 'North', 12.50::DECIMAL(12,2), DATE '2024-03-07', TIMESTAMP '2024-03-07 09:05:03', true), "
            "(2, 'O''Brien', 1234567.89::DECIMAL(12,2), DATE '1850-01-01', NULL, false), "
            "(9007199254740993, NULL, NULL, NULL, NULL, NULL)) t(id, name, amount, booked, posted, ok)");
    }
    ExportExcelOptions options(const std::string& file) const {
        ExportExcelOptions o;
        o.sourceTableName = "Sales 2024";
        // Two folder levels that do not exist yet, so an export through these options also has to
        // create them.
        o.outputFolder = (dir / "out" / "nested").string();
        o.fileName = file;
        return o;
    }
    // Declared before manager and therefore destroyed after it: the project file lies in this
    // folder, and the database has to let go of it first.
    TempDir dir;
    DuckDbManager manager;
};

TEST_F(ExcelExportTest, WritesEveryValueAsItsTypedCellInTableOrder) {
    // The upper-case extension is deliberate: the file must come out as Q1.xlsx, neither Q1.XLSX
    // nor Q1.XLSX.xlsx.
    const fs::path written = ExcelExportService::execute(options("Q1.XLSX"), manager);
    EXPECT_EQ(written, dir / "out" / "nested" / "Q1.xlsx");  // the missing folders are made
    const auto rows = readSheet(written);
    // One header row plus three data rows. It is an ASSERT because the lines below index up to
    // rows[3], which would be out of range in a shorter sheet.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "name", "amount", "booked", "posted", "ok"}));
    // The amount is stored as 12.50 but reads back as 12.5: a number cell keeps the value, not the
    // trailing zero of the DECIMAL.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "North", "12.5", "2024-03-07", "2024-03-07 09:05:03", "TRUE"}));
    // A date before Excel's first year stays readable as text; an empty cell is an empty text.
    EXPECT_EQ(rows[2][1], "O'Brien");
    EXPECT_EQ(rows[2][2], "1234567.89");
    EXPECT_EQ(rows[2][3], "1850-01-01");
    EXPECT_EQ(rows[2][5], "FALSE");
    // Beyond 2^53 a number cell would lose the last digit: the digits are kept as text.
    EXPECT_EQ(rows[3][0], "9007199254740993");
    // With the default options the sheet takes the name of the table; the next test switches that
    // off and gets Sheet1.
    EXPECT_EQ(sheetName(written), "Sales 2024");
    // No layout asked for: no frozen pane, no filter, no widths.
    const std::string xml = sheetXml(written);
    EXPECT_EQ(xml.find("<pane"), std::string::npos);
    EXPECT_EQ(xml.find("<autoFilter"), std::string::npos);
    EXPECT_EQ(xml.find("<cols>"), std::string::npos);
}

TEST_F(ExcelExportTest, ChosenColumnsFrozenHeaderFilterAndWidths) {
    ExportExcelOptions o = options("Layout");
    o.includeAllFields = false;
    // The reverse of the table's order, where id comes first. The sheet must follow the selection,
    // not the table.
    o.selectedFieldNames = {"name", "id"};
    o.freezeTopRow = true;
    o.autoFilterHeaderRow = true;
    o.autoColumnWidths = true;
    o.worksheetNameFromTable = false;
    const fs::path written = ExcelExportService::execute(o, manager);
    const auto rows = readSheet(written);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"name", "id"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"North", "1"}));
    EXPECT_EQ(sheetName(written), "Sheet1");
    const std::string xml = sheetXml(written);
    EXPECT_NE(xml.find("state=\"frozen\""), std::string::npos);
    // A2 is the first cell below the frozen header, so exactly one row stays in place when
    // scrolling.
    EXPECT_NE(xml.find("topLeftCell=\"A2\""), std::string::npos);
    // Two chosen columns reach to B, and the header plus three data rows reach to row 4, hence
    // A1:B4.
    EXPECT_NE(xml.find("<autoFilter ref=\"A1:B4\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<cols>"), std::string::npos);
    // The bold grey header style exists only because the top row is frozen.
    const std::string styles = XlsxArchive::openFile(written.string()).readText("xl/styles.xml");
    EXPECT_NE(styles.find("FFBDBDBD"), std::string::npos);
    EXPECT_NE(styles.find("<b/>"), std::string::npos);
}

TEST_F(ExcelExportTest, AlternatingGroupsShadeEveryOtherRunOfEqualValues) {
    // Equal grp values are kept apart on purpose: 5 belongs to ids 1 and 4, 7 to ids 2 and 6, NULL
    // to ids 3 and 7. Shading in table order would see seven runs of one row, so the expected
    // result appears only if the export sorts by the group field.
    manager.execute("CREATE TABLE g AS SELECT * FROM (VALUES (1, 5), (2, 7), (3, NULL), (4, 5), (5, 9), (6, 7), "
                    "(7, NULL)) t(id, grp)");
    ExportExcelOptions o = options("Groups");
    o.sourceTableName = "g";
    o.groupingMode = ExportGroupingMode::alternatingGroups;
    o.groupField = " GRP ";  // trimmed, and matched ignoring case
    const fs::path written = ExcelExportService::execute(o, manager);
    const std::string xml = sheetXml(written);
    // Sorted 5, 5, 7, 7, 9, empty, empty: off, off, on, on, off, on, on.
    std::vector<bool> shaded;
    // Matches the cells of column A. Group 1 is the row number and group 2 the optional style
    // attribute. The ids are plain integers that need no number format, so a style on such a cell
    // can be read as shading.
    const std::regex cell(R"re(<c r="A(\d+)"( s="(\d+)")?)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator(); ++it) {
        // Row 1 is the header and belongs to no group.
        if ((*it)[1] == "1") continue;
        shaded.push_back((*it)[2].matched);
    }
    // Four runs come out of the seven rows: 5, 7, 9 and the empty values. The two empty rows count
    // as one run, so both carry the shade that the run of 9 before them lacks.
    EXPECT_EQ(shaded, (std::vector<bool>{false, false, true, true, false, true, true}));
    const std::string styles = XlsxArchive::openFile(written.string()).readText("xl/styles.xml");
    EXPECT_NE(styles.find("FFE0E0E0"), std::string::npos);
}

TEST_F(ExcelExportTest, FailuresSayWhatAndLeaveTheOldFileAlone) {
    // The same path that options("Keep") leads to, so every export below would replace this file
    // if it got through.
    const fs::path target = dir / "out" / "nested" / "Keep.xlsx";
    fs::create_directories(target.parent_path());
    testing::writeFile(target, "the old export");
    // change spoils one thing in otherwise valid options; message is a part of the expected error
    // text, not the whole of it.
    struct Case {
        std::function<void(ExportExcelOptions&)> change;
        std::string message;
    };
    // The first case groups by a field that is not among the chosen ones, so the rows could not be
    // shaded by it. The last shows that a file name of blanks counts as empty.
    const std::vector<Case> cases = {
        {[](ExportExcelOptions& o) { o.groupingMode = ExportGroupingMode::alternatingGroups; o.groupField = "region";
                                      o.includeAllFields = false; o.selectedFieldNames = {"id"}; },
         "Alternating row groups requires \"region\" to be included in the exported fields."},
        {[](ExportExcelOptions& o) { o.sourceTableName = "missing"; }, "Table with name missing does not exist"},
        {[](ExportExcelOptions& o) { o.includeAllFields = false; o.selectedFieldNames = {"nope"}; }, "nope"},
        {[](ExportExcelOptions& o) { o.fileName = " "; }, "fileName must not be empty"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that one case's change does not carry over into the next.
        ExportExcelOptions o = options("Keep");
        c.change(o);
        try {
            ExcelExportService::execute(o, manager);
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        // Checked after every case, so a failure that had already touched the target is pinned to
        // the case that caused it.
        EXPECT_EQ(testing::readFile(target), "the old export");
    }
    // A text too long for a cell stops the export with the cell named, and no half file remains.
    manager.execute("CREATE TABLE long_text AS SELECT repeat('x', 40000) AS body");
    // An Excel cell holds at most 32,767 characters, so 40,000 cannot fit. Unlike the cases above,
    // the options are valid and only the data is at fault, so the error comes from a value and not
    // from a setting.
    ExportExcelOptions o = options("Keep");
    o.sourceTableName = "long_text";
    try {
        ExcelExportService::execute(o, manager);
        ADD_FAILURE() << "a 40,000-character value was written";
    } catch (const std::exception& error) {
        // Rows are counted as in the sheet: the header is row 1, so the first data row is row 2.
        EXPECT_NE(std::string(error.what()).find("row 2, column 1"), std::string::npos) << error.what();
    }
    EXPECT_EQ(testing::readFile(target), "the old export");
    // Lists the whole folder, so that a partly written file under another name would show up too.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, (std::vector<std::string>{"Keep.xlsx"}));
}

TEST(ExcelExportRules, NamesRangesWidthsAndGroups) {
    ExportExcelOptions o;
    // Characters that Excel forbids in sheet names each become an underscore: the slash, the colon
    // and both brackets here.
    o.sourceTableName = "a/b:c[1]";
    EXPECT_EQ(excel_export::sheetName(o), "a_b_c_1_");
    // Excel allows 31 characters in a sheet name, so 40 are cut to the first 31.
    o.sourceTableName = std::string(40, 'n');
    EXPECT_EQ(excel_export::sheetName(o), std::string(31, 'n'));
    // A quoted name with nothing between the quotes leaves no text, and the fallback is Sheet1.
    o.sourceTableName = "\"\"";
    EXPECT_EQ(excel_export::sheetName(o), "Sheet1");
    // A flow's task table is named as the user sees it, without the flow's tag.
    o.sourceTableName = "\"Task003_F1734400000123\"";
    EXPECT_EQ(excel_export::sheetName(o), "Task003");
    // _Final also begins with _F but is no tag, as no digits follow. Stripping it would rename a
    // user's own table.
    o.sourceTableName = "Task003_Final";
    EXPECT_EQ(excel_export::sheetName(o), "Task003_Final");

    const LocalDateTime at{2025, 3, 7, 9, 5, 3};
    o.fileName = " Sales.XLSX ";
    // Blanks around the name are dropped, and the extension is recognised in any case and written
    // in lower case.
    EXPECT_EQ(excel_export::outputFileName(o, at), "Sales.xlsx");
    o.includeDateTime = true;
    // The time stamp goes before the extension. The time is written with hyphens because Windows
    // does not allow colons in file names.
    EXPECT_EQ(excel_export::outputFileName(o, at), "Sales on 2025-03-07 at 09-05-03.xlsx");

    // The arguments are the column count and the number of data rows; the header adds one row. Ten
    // rows in three columns thus end at C11, 28 columns without data end at AB1 (26 + 2), and
    // without columns the range shrinks to A1.
    EXPECT_EQ(excel_export::dataRangeRef(0, 5), "A1");
    EXPECT_EQ(excel_export::dataRangeRef(3, 10), "A1:C11");
    EXPECT_EQ(excel_export::dataRangeRef(28, 0), "A1:AB1");

    // Ten characters give about 11.29, a little more than the text itself. Length 0 still gets
    // 8.43, and 200 characters stop at 84.3 so that a long text does not stretch the sheet.
    EXPECT_DOUBLE_EQ(excel_export::columnWidth(10), 2889.0 / 256);
    EXPECT_DOUBLE_EQ(excel_export::columnWidth(0), 8.43);
    EXPECT_DOUBLE_EQ(excel_export::columnWidth(200), 84.3);
    EXPECT_EQ(excel_export::headerWidthText("amount", true), 10u);  // ceil(6 x 1.15) + 3

    // Two empty values are equal, which keeps empty rows in one shaded run, but empty is not zero.
    // Numbers compare by value across types, and the text 1 equals the number 1. Text is
    // case-sensitive, unlike the name of the group field.
    EXPECT_TRUE(excel_export::sameGroupValue(DbValue{}, DbValue{}));
    EXPECT_FALSE(excel_export::sameGroupValue(DbValue{}, DbValue{int64_t{0}}));
    EXPECT_TRUE(excel_export::sameGroupValue(DbValue{int64_t{1}}, DbValue{1.0}));
    EXPECT_TRUE(excel_export::sameGroupValue(DbValue{std::string("1")}, DbValue{int64_t{1}}));
    EXPECT_FALSE(excel_export::sameGroupValue(DbValue{std::string("a")}, DbValue{std::string("A")}));
}

// The command as a flow or script runs it: through the interpreter, with its variables.
TEST_F(ExcelExportTest, TheExportCommandRunsAndRefusesVariablesThatLeaveTheFolder) {
    // Done before any script runs, as the command is reached through the interpreter here and not
    // by a direct call.
    registerFileExports();
    const std::string folder = (dir / "cmd").string();
    manager.execute("SET VARIABLE part = 'March'");
    manager.execute("SET VARIABLE escape = '../elsewhere'");
    auto command = [&](const std::string& fileName) {
        ExportExcelOptions o = options(fileName);
        o.outputFolder = folder;
        return buildExportExcelCommand(o);
    };
    auto ok = SqlExecutor::executeSqlCodeUnified(command("Sales {{part}}"), manager, "SQL Script");
    // The interpreter reports errors in its result instead of throwing, so these checks look at
    // hasError and firstError where the earlier tests catch exceptions.
    EXPECT_FALSE(ok.hasError) << ok.firstError.value_or("");
    // The file is found under the name with March filled in, and its four rows show that the full
    // table went into it.
    EXPECT_EQ(readSheet(fs::path(folder) / "Sales March.xlsx").size(), 4u);

    // Taken literally, the value would turn the target into cmd/../elsewhere.xlsx, which is
    // elsewhere.xlsx beside the chosen folder. The last check looks at exactly that place.
    auto refused = SqlExecutor::executeSqlCodeUnified(command("{{escape}}"), manager, "SQL Script");
    EXPECT_TRUE(refused.hasError);
    EXPECT_NE(refused.firstError.value_or("").find("The value of the variable escape cannot be part of an export file name"),
              std::string::npos)
        << refused.firstError.value_or("");
    EXPECT_FALSE(fs::exists(dir / "elsewhere.xlsx"));
}

}  // namespace
}  // namespace fernhollow
