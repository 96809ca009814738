/*
 * Pins the import command that generatePrintReportAclCode writes from the state of a
 * ReportReaderController, mostly by comparing the whole text. The tests load or name a report, add
 * line filters and fields, generate, and compare; findPrintReportAclFieldClause then finds a
 * field's part in the generated text. Columns are zero-based with an exclusive end in the
 * controller and one-based with a size in the command, so expected numbers differ from the
 * arguments by one. The last test starts from a JSON definition instead and takes the report
 * through a callback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/print_report/print_report_acl_generator.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

TEST(PrintReportAclCode, AFreshReaderGivesOnlyTheHead) {
    ReportReaderController controller;
    // With no report loaded and no fields, the table and file names are the reader's defaults and
    // no RECORD follows the head.
    EXPECT_EQ(generatePrintReportAclCode(controller),
              "IMPORT PRINT TO i_Report \"C:/ACL/i_Report.FIL\" FROM \"Report.txt\" 0");
}

TEST(PrintReportAclCode, OneNumberFieldWritesTheDetailRecordWithItsDefaultTest) {
    ReportReaderController controller;
    // Columns 40 up to but not including 52 become AT 1,41 SIZE 12. With no filter the record
    // tests for a "." in the field's last column, 52 counted from one, and a number without
    // decimals is written with DEC 2.
    controller.createField("Amount", 40, 52, LineType::data, std::nullopt, std::nullopt, std::nullopt, "Number");
    EXPECT_EQ(generatePrintReportAclCode(controller),
              "IMPORT PRINT TO i_Report \"C:/ACL/i_Report.FIL\" FROM \"Report.txt\" 0 "
              "RECORD \"Detail\" 0 1 0 TEST 0 0 AT 1,52,52 7 \".\" "
              "FIELD \"Amount\" N AT 1,41 SIZE 12,1 DEC 2 WID 12  PIC \"\" AS \"\"");
}

TEST(PrintReportAclCode, RecordsComeDetailHeaderFooterWithTheirFiltersOrDefaults) {
    ReportReaderController controller;
    // The table name comes from the file name without its extension, and the backslashes of the
    // path are written as slashes.
    controller.loadReportFromText("x\n", "C:\\Reports\\aged.txt");
    controller.createField("Class", 0, 6, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String");
    controller.createField("Due", 10, 20, LineType::data, std::string("us_mdy_slash"), std::nullopt, std::nullopt, "Date");
    // Twelve decimals are asked for and DEC 8 is written: the command's decimals are capped.
    controller.createField("Rate", 20, 26, LineType::data, std::nullopt, std::nullopt, 12, "Number");
    controller.createField("Total", 30, 40, LineType::footer, std::nullopt, std::nullopt, std::nullopt, "Boolean");
    // This filter replaces the default "." test of the detail record: column 4 becomes 5 and the
    // empty literal stays empty. Header and footer have no filter, so their tests use the fixed
    // texts "Product Class:" and "Class Totals:" at the first column of their field, 1 and 31.
    controller.addFilter({LineType::data, 4, "", MatchType::blank});
    EXPECT_EQ(generatePrintReportAclCode(controller),
              "IMPORT PRINT TO aged \"C:/ACL/aged.FIL\" FROM \"C:/Reports/aged.txt\" 0 "
              "RECORD \"Detail\" 0 1 0 TEST 0 0 AT 1,5,5 7 \"\" "
              "FIELD \"Due\" D AT 1,11 SIZE 10,1 DEC 0 WID 10  PIC \"\" AS \"\" "
              "FIELD \"Rate\" N AT 1,21 SIZE 6,1 DEC 8 WID 6  PIC \"\" AS \"\" "
              "RECORD \"Header1\" 1 1 0 TEST 0 0 AT 1,1,0 7 \"Product Class:\" "
              "FIELD \"Class\" C AT 1,1 SIZE 6,1 DEC 0 WID 6  PIC \"\" AS \"\" "
              "RECORD \"Footer1\" 2 1 0 TEST 0 0 AT 1,31,0 7 \"Class Totals:\" "
              "FIELD \"Total\" L AT 1,31 SIZE 10,1 DEC 0 WID 10  PIC \"\" AS \"\"");
}

// A quote or a line break in a name, a test literal, the path or the table name would end the
// quoted text and start a command of its own in the script.
TEST(PrintReportAclCode, QuotesAndLineBreaksCannotAddCommands) {
    ReportReaderController controller;
    controller.loadReportFromText("x\n", "/r/a\"b.txt");
    // The table name also stands unquoted in the command, so doubling quotes cannot help there:
    // the line break and the spaces turn into underscores.
    controller.setTableName("Out\nDELETE ALL OK");
    controller.createField("Na\"me\nDELETE x", 0, 4, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    controller.addFilter({LineType::data, 0, "A\"\rQUIT", MatchType::exact});
    const std::string code = generatePrintReportAclCode(controller);
    EXPECT_EQ(code.find('\n'), std::string::npos) << code;
    EXPECT_EQ(code.find('\r'), std::string::npos) << code;
    // rfind with start 0 compares the beginning of the text alone. The quote in the path is
    // doubled, not removed, so the path keeps its characters.
    EXPECT_EQ(code.rfind("IMPORT PRINT TO Out_DELETE_ALL_OK \"C:/ACL/Out_DELETE_ALL_OK.FIL\" FROM \"/r/a\"\"b.txt\" 0 ", 0),
              0u)
        << code;
    // Inside quoted text a line break becomes a space and a quote is doubled, in the test literal
    // and in the field name alike.
    EXPECT_NE(code.find("7 \"A\"\" QUIT\" FIELD \"Na\"\"me DELETE x\" C"), std::string::npos) << code;
}

// The clause of a field is found by its name as written, whatever characters the name holds,
// and not by another name the same pattern would match.
TEST(PrintReportAclCode, AFieldsClauseIsFoundByItsNameAlone) {
    ReportReaderController controller;
    // Created before "A.B" on purpose: a search that took the dot as a wildcard would stop at this
    // clause and give column 1 instead of 5.
    controller.createField("AxB", 0, 4, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    controller.createField("A.B", 4, 8, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    controller.createField("Amt[1]+(x)", 8, 20, LineType::data, std::nullopt, std::nullopt, 2, "Number");
    // The name is looked up as the user typed it, while the command holds it with doubled quotes,
    // so the search has to double them too.
    controller.createField("Say \"hi\"", 0, 6, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String");
    controller.createField("Total", 30, 40, LineType::footer, std::nullopt, std::nullopt, std::nullopt, "Boolean");
    const std::string code = generatePrintReportAclCode(controller);
    const struct {
        std::string name;
        std::string clause;
    } cases[] = {
        {"AxB", "FIELD \"AxB\" C AT 1,1 SIZE 4,1 DEC 0 WID 4  PIC \"\" AS \"\""},
        {"A.B", "FIELD \"A.B\" C AT 1,5 SIZE 4,1 DEC 0 WID 4  PIC \"\" AS \"\""},
        {"Amt[1]+(x)", "FIELD \"Amt[1]+(x)\" N AT 1,9 SIZE 12,1 DEC 2 WID 12  PIC \"\" AS \"\""},
        {"Say \"hi\"", "FIELD \"Say \"\"hi\"\"\" C AT 1,1 SIZE 6,1 DEC 0 WID 6  PIC \"\" AS \"\""},
        {"Total", "FIELD \"Total\" L AT 1,31 SIZE 10,1 DEC 0 WID 10  PIC \"\" AS \"\""},
    };
    for (const auto& c : cases) {
        const auto found = findPrintReportAclFieldClause(code, c.name);
        ASSERT_TRUE(found) << c.name;
        // The clause runs from FIELD through the closing AS "" and leaves out the space before the
        // next one, so it can be cut out or marked by offset and length.
        EXPECT_EQ(code.substr(found->offset, found->length), c.clause) << c.name;
    }
    // The empty name, beginnings of existing names and a keyword of the command all give no
    // result: a name has to match in full.
    for (const char* absent : {"", "A", "Tota", "RECORD"}) EXPECT_FALSE(findPrintReportAclFieldClause(code, absent)) << absent;
}

// Warehouse, vendor and candy headings over items, each heading's value at column 12.
const char* kStockReport = "WAREHOUSE: W1\nVENDOR:    V10\nCANDY:     C01\n  1001  Fudge\nCANDY:     C02\n  1002  Toffee\n";

// The record's number and texts vary; the rest is fixed by the report: the test sits at column 1,
// and the three-character value at zero-based column 11 is written as AT 1,12 SIZE 3.
std::string headingClause(const char* record, const char* literal, const char* field) {
    return std::string("RECORD \"") + record + "\" 1 1 0 TEST 0 0 AT 1,1,0 7 \"" + literal + "\" FIELD \"" + field +
           "\" C AT 1,12 SIZE 3,1 DEC 0 WID 3  PIC \"\" AS \"\"";
}

// Heading fields marked on three kinds of heading line write a record per heading test, each
// with its own field, as the definition names them; where the fields take any heading line (a
// definition saved before, all under Header1) the one record's test is the first, and a comment
// line names the fields and the tests the command leaves out, as it does for a second detail test.
TEST(PrintReportAclCode, EveryHeadingTestIsARecordOrTheFieldsItLeavesOutAreNamed) {
    const std::string head = "IMPORT PRINT TO stock \"C:/ACL/stock.FIL\" FROM \"/r/stock.txt\" 0 "
                             "RECORD \"Detail\" 0 1 0 TEST 0 0 AT 1,3,3 7 \"    \" "
                             "FIELD \"Item\" C AT 1,3 SIZE 4,1 DEC 0 WID 4  PIC \"\" AS \"\" ";
    // The same reader twice, differing in whether the heading fields carry a test. The filters
    // must be added before the fields, because typingFilter(line) can give only a filter the
    // reader already holds. Their order also decides which heading becomes Header1, Header2 and
    // Header3.
    const auto reader = [](bool marked) {
        ReportReaderController controller;
        controller.loadReportFromText(kStockReport, "/r/stock.txt");
        for (const char* heading : {"WAREHOUSE:", "VENDOR:", "CANDY:"})
            controller.addFilter({LineType::header, 0, heading, MatchType::exact});
        controller.addFilter({LineType::data, 2, "    ", MatchType::numeric});
        for (const auto& [name, line] : {std::pair("Warehouse", 0), std::pair("Vendor", 1), std::pair("Candy", 2)})
            controller.createField(name, 11, 14, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String", false,
                                   marked ? controller.typingFilter(line) : std::nullopt);
        controller.createField("Item", 2, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
        return controller;
    };
    EXPECT_EQ(generatePrintReportAclCode(reader(true)),
              head + headingClause("Header1", "WAREHOUSE:", "Warehouse") + " " + headingClause("Header2", "VENDOR:", "Vendor") +
                  " " + headingClause("Header3", "CANDY:", "Candy"));

    // Without tests of their own the three fields land in one record, although they all read the
    // same columns.
    const std::string older = generatePrintReportAclCode(reader(false));
    EXPECT_EQ(older,
              "COMMENT Heading fields \"Warehouse\", \"Vendor\", \"Candy\" are read here only from the lines of the test "
              "Position 0: \"WAREHOUSE:\", the report reader reads them also from the lines of Position 0: \"VENDOR:\"; "
              "Position 0: \"CANDY:\": one test to a record, the command leaves those lines out.\n" +
                  head + "RECORD \"Header1\" 1 1 0 TEST 0 0 AT 1,1,0 7 \"WAREHOUSE:\" " +
                  "FIELD \"Warehouse\" C AT 1,12 SIZE 3,1 DEC 0 WID 3  PIC \"\" AS \"\" "
                  "FIELD \"Vendor\" C AT 1,12 SIZE 3,1 DEC 0 WID 3  PIC \"\" AS \"\" "
                  "FIELD \"Candy\" C AT 1,12 SIZE 3,1 DEC 0 WID 3  PIC \"\" AS \"\"");
    ASSERT_TRUE(findPrintReportAclFieldClause(older, "Vendor"));
    // The comment line names "Vendor" in quotes too, so the search must pass over it and find the
    // clause inside the command.
    EXPECT_GT(findPrintReportAclFieldClause(older, "Vendor")->offset, older.find("IMPORT PRINT"));

    // A second detail test, a name with a line break: the comment stays one line of its own.
    ReportReaderController detail;
    detail.loadReportFromText("  1001\nX 1002\n", "/r/d.txt");
    detail.addFilter({LineType::data, 2, "    ", MatchType::numeric});
    // The line break in the literal, like the one in the field name below, has to become a space,
    // or the rest of the comment would stand in the script as a line of its own.
    detail.addFilter({LineType::data, 0, "X\nQUIT", MatchType::exact});
    detail.createField("It\nDELETE", 2, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    const std::string code = generatePrintReportAclCode(detail);
    EXPECT_EQ(code.substr(0, code.find("\nIMPORT PRINT")),
              "COMMENT Detail fields \"It DELETE\" are read here only from the lines of the test Position 2: \"    \" "
              "(numeric), the report reader reads them also from the lines of Position 0: \"X QUIT\": one test to a "
              "record, the command leaves those lines out.");
    // The one line break left is the one between the comment and the command.
    EXPECT_EQ(std::count(code.begin(), code.end(), '\n'), 1) << code;
}

TEST(PrintReportAclCode, TheScriptSourceLoadsTheDefinitionWithItsReport) {
    testing::TempDir dir;
    const std::string report = (dir / "r.txt").string();
    std::ofstream(report, std::ios::binary) << "D 12.50\n";
    const std::string definition = R"({"import": {"fromFile": ")" + report +
                                   R"("}, "recordTypes": [{"name": "Detail", "match": {"type": "literalAt", "col": 1,
        "literal": "D"}, "fields": [{"name": "Amt", "dataType": "number", "location": {"col": 3}, "width": 5}]}]})";
    const PrintReportAclCodeGenerator generator;
    std::vector<std::string> read;
    // The callback stands in for the file read and records the path, which shows that the
    // generator fetches the report through it once, under the definition's fromFile.
    const std::string code = generator.aclImportCode(definition, [&](const std::string& path) {
        read.push_back(path);
        return std::string("D 12.50\n");
    });
    EXPECT_EQ(read, std::vector<std::string>{report});
    // The definition already counts columns from one, so col 1 and col 3 come out unchanged after
    // the trip through the zero-based reader.
    EXPECT_NE(code.find("RECORD \"Detail\" 0 1 0 TEST 0 0 AT 1,1,1 7 \"D\" FIELD \"Amt\" N AT 1,3 SIZE 5,1 DEC 2"),
              std::string::npos)
        << code;
}

}  // namespace
}  // namespace fernhollow
