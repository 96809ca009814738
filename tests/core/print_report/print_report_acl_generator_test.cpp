#include <gtest/gtest.h>

#include <fstream>

#include "core/print_report/print_report_acl_generator.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

TEST(PrintReportAclCode, AFreshReaderGivesOnlyTheHead) {
    ReportReaderController controller;
    EXPECT_EQ(generatePrintReportAclCode(controller),
              "IMPORT PRINT TO i_Report \"C:/ACL/i_Report.FIL\" FROM \"Report.txt\" 0");
}

TEST(PrintReportAclCode, OneNumberFieldWritesTheDetailRecordWithItsDefaultTest) {
    ReportReaderController controller;
    controller.createField("Amount", 40, 52, LineType::data, std::nullopt, std::nullopt, std::nullopt, "Number");
    EXPECT_EQ(generatePrintReportAclCode(controller),
              "IMPORT PRINT TO i_Report \"C:/ACL/i_Report.FIL\" FROM \"Report.txt\" 0 "
              "RECORD \"Detail\" 0 1 0 TEST 0 0 AT 1,52,52 7 \".\" "
              "FIELD \"Amount\" N AT 1,41 SIZE 12,1 DEC 2 WID 12  PIC \"\" AS \"\"");
}

TEST(PrintReportAclCode, RecordsComeDetailHeaderFooterWithTheirFiltersOrDefaults) {
    ReportReaderController controller;
    controller.loadReportFromText("x\n", "C:\\Reports\\aged.txt");
    controller.createField("Class", 0, 6, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String");
    controller.createField("Due", 10, 20, LineType::data, std::string("us_mdy_slash"), std::nullopt, std::nullopt, "Date");
    controller.createField("Rate", 20, 26, LineType::data, std::nullopt, std::nullopt, 12, "Number");
    controller.createField("Total", 30, 40, LineType::footer, std::nullopt, std::nullopt, std::nullopt, "Boolean");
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
    controller.setTableName("Out\nDELETE ALL OK");
    controller.createField("Na\"me\nDELETE x", 0, 4, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    controller.addFilter({LineType::data, 0, "A\"\rQUIT", MatchType::exact});
    const std::string code = generatePrintReportAclCode(controller);
    EXPECT_EQ(code.find('\n'), std::string::npos) << code;
    EXPECT_EQ(code.find('\r'), std::string::npos) << code;
    EXPECT_EQ(code.rfind("IMPORT PRINT TO Out_DELETE_ALL_OK \"C:/ACL/Out_DELETE_ALL_OK.FIL\" FROM \"/r/a\"\"b.txt\" 0 ", 0),
              0u)
        << code;
    EXPECT_NE(code.find("7 \"A\"\" QUIT\" FIELD \"Na\"\"me DELETE x\" C"), std::string::npos) << code;
}

// The clause of a field is found by its name as written, whatever characters the name holds,
// and not by another name the same pattern would match.
TEST(PrintReportAclCode, AFieldsClauseIsFoundByItsNameAlone) {
    ReportReaderController controller;
    controller.createField("AxB", 0, 4, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    controller.createField("A.B", 4, 8, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    controller.createField("Amt[1]+(x)", 8, 20, LineType::data, std::nullopt, std::nullopt, 2, "Number");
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
        EXPECT_EQ(code.substr(found->offset, found->length), c.clause) << c.name;
    }
    for (const char* absent : {"", "A", "Tota", "RECORD"}) EXPECT_FALSE(findPrintReportAclFieldClause(code, absent)) << absent;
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
    const std::string code = generator.aclImportCode(definition, [&](const std::string& path) {
        read.push_back(path);
        return std::string("D 12.50\n");
    });
    EXPECT_EQ(read, std::vector<std::string>{report});
    EXPECT_NE(code.find("RECORD \"Detail\" 0 1 0 TEST 0 0 AT 1,1,1 7 \"D\" FIELD \"Amt\" N AT 1,3 SIZE 5,1 DEC 2"),
              std::string::npos)
        << code;
}

}  // namespace
}  // namespace fernhollow
