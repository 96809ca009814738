/*
 * Compares the ACL script text of tasks that bring data in, send it out or add plain script lines:
 * delimited, Excel and print-report imports, exports to Excel and delimited files, variables,
 * script calls and comments. The import tests build a single task and call generateImportDataCode,
 * or call the generators of the import lines with bare values. The export and script tests use the
 * case tables of expectAclCases, which also resolve the upstream task. Print-report code reaches
 * the import generator as ready text, and a separate test covers how such texts are collected by
 * task id from report files.
 */
#include <gtest/gtest.h>

#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/acl_generators/csv_acl_import_generator.h"
#include "core/acl_generators/excel_acl_import_generator.h"
#include "core/acl_generators/print_report_acl_code.h"
#include "core/sql_generators/csv_import_sql.h"
#include "generator_case.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// The fixtures and case tables of generator_case.h.
using namespace fernhollow::testing;


// The last argument, std::nullopt, is the print-report code. A print report sent through this
// helper therefore ends in the error text; the test that supplies the code calls the generator
// itself.
std::string importText(const AnalyticsTaskModel& task, const std::string& level = "high",
                       const std::string& path = testing::kAclProjectPath) {
    return acl::generateImportDataCode(task, path, level, std::nullopt);
}

// With an empty output name the table takes its name from the file or from the Excel
// configuration; a given name wins over both.
AnalyticsTaskModel importTask(const std::string& inputData, const std::string& outputTableName = "") {
    return testing::makeTask({"I", TaskType::importData, inputData, {}, 0, 0, "Task001", outputTableName});
}

// The table name comes from the file name without its extension, made fit for ACL: vendors
// 2024.csv becomes vendors_2024. The FROM path keeps its blank.
TEST(AclImportGenerators, DelimitedFile) {
    testing::TempDir dir;
    const std::string file = (dir / "vendors 2024.csv").string();
    // The file has to exist, because a missing CSV file gives an error comment instead of the
    // import command.
    testing::writeFile(file, "Id;Name\n1;A\n");
    // The 2 is the number of rows to skip. ACL counts lines from 1, so it becomes STARTLINE 3;
    // with 0 the command says STARTLINE 1 and the comment on ignored rows is absent, as the second
    // check expects.
    const std::string configuration = encodeCsvImportTaskInputData(file, ";", 2);
    EXPECT_EQ(importText(importTask(configuration)),
              "COMMENT Task: Task001 - Import Data\n"
              "COMMENT Importing delimited file: " + file + "\n"
              "COMMENT Target table: vendors_2024\n"
              "COMMENT Delimiter: ;\n"
              "COMMENT Ignore first rows: 2\n"
              "CLOSE SECONDARY\n"
              "IMPORT DELIMITED TO vendors_2024 \"vendors_2024.fil\" FROM \"" + file +
                  "\" 0 SEPARATOR \";\" QUALIFIER '\"' CONSECUTIVE STARTLINE 3 KEEPTITLE ALLFIELDS OPEN\n" +
                  echoLine("Task001"));
    // The user's output name is the table; a tab is named; no status line without a project folder.
    EXPECT_EQ(importText(importTask(encodeCsvImportTaskInputData(file, "\t", 0), "Vendor List"), "high", "Audit.ACL"),
              "COMMENT Task: Task001 - Import Data\n"
              "COMMENT Importing delimited file: " + file + "\n"
              "COMMENT Target table: Vendor_List\n"
              "COMMENT Delimiter: tab\n"
              "CLOSE SECONDARY\n"
              "IMPORT DELIMITED TO Vendor_List \"Vendor_List.fil\" FROM \"" + file +
                  "\" 0 SEPARATOR TAB QUALIFIER '\"' CONSECUTIVE STARTLINE 1 KEEPTITLE ALLFIELDS OPEN\n");
    // A native project path still gets the status line.
    EXPECT_TRUE(importText(importTask(file), "medium", "/home/aud/Audit.ACL")
                    .ends_with("'cmd /c echo Status Task001  Complete >> \"/home/aud/QXJ_Status.log\"' ASYNC\n"));
}

// Each error comment is the whole text, with no status line after it, so an import that did not
// run is not logged as complete.
TEST(AclImportGenerators, SourcesWithoutAnAclForm) {
    // Holds a built task and not just its configuration text, since one row needs printReportJson,
    // a field importTask does not set.
    struct Case {
        const char* label;
        AnalyticsTaskModel task;
        std::string expected;
    };
    // The input data stays empty, so the report JSON alone marks the task as a print report.
    // Without it the task would fall into the row for nothing configured.
    AnalyticsTaskModel withReportJson = importTask("");
    withReportJson.printReportJson = "{\"import\":{}}";
    // REST API and Parquet sources get the same message as an empty configuration. The code word
    // PRINT_REPORT is recognized with blanks around it.
    for (const Case& c : std::vector<Case>{
             {"nothing configured", importTask(""), "COMMENT ERROR: No import source configured for Import Data task\n"},
             {"REST API", importTask("REST_API"), "COMMENT ERROR: No import source configured for Import Data task\n"},
             {"Parquet", importTask("PARQUET|/data/x.parquet"),
              "COMMENT ERROR: No import source configured for Import Data task\n"},
             {"missing file", importTask("CSV|/no/such/file.csv|,"),
              "COMMENT ERROR: CSV file does not exist: /no/such/file.csv\n"},
             {"print report without its code", withReportJson,
              "COMMENT ERROR: Print report ACL was not generated (check report file path and wizard config)\n"},
             {"print report code word", importTask(" PRINT_REPORT "),
              "COMMENT ERROR: Print report ACL was not generated (check report file path and wizard config)\n"},
             {"Excel without its configuration", importTask("EXCEL"), "COMMENT ERROR: Excel import is not configured\n"},
         }) {
        EXPECT_EQ(importText(c.task, "medium"), c.expected) << c.label;
    }
    AnalyticsTaskModel broken = importTask("EXCEL");
    broken.excelImportJson = "{not json";
    // Only the start is compared, because the rest of the line is the detail of the failure and
    // may change with the JSON parser.
    EXPECT_TRUE(importText(broken, "medium").starts_with("COMMENT ERROR: Failed to generate Excel import ACL: "));
    // Looks for the name of the log file, which appears in every status line built by echoLine;
    // finding it would mean that the failed import had been reported.
    EXPECT_EQ(importText(broken, "medium").find("QXJ_Status"), std::string::npos);
}

TEST(AclImportGenerators, PrintReportCode) {
    AnalyticsTaskModel report = importTask("PRINT_REPORT");
    // The code is passed without a line end and the generator adds one. Otherwise the status
    // command would run on in the same line as the IMPORT command.
    EXPECT_EQ(acl::generateImportDataCode(report, testing::kAclProjectPath, "high", "IMPORT PRINT TO Rep \"x\" 0"),
              "COMMENT Task: Task001 - Import Data\nCOMMENT Importing print report\nIMPORT PRINT TO Rep \"x\" 0\n" +
                  echoLine("Task001"));
}

// The quotes and backslashes in the path exercise both conversions of the command line:
// backslashes become slashes and each quote is doubled. The COMMENT line shows the path as it was
// given.
ExcelImportConfig excelConfig(const std::string& sheet, bool header, int ignore) {
    return ExcelImportConfig::make({"Id"}, {"text"}, "C:\\Data\\Q1 \"final\".xlsx", ignore, sheet, "Q1 Sales", header);
}

// The comment names the target table as configured, Q1 Sales, while the command uses the converted
// Q1_Sales for the table and its .fil file.
TEST(AclImportGenerators, ExcelImport) {
    AnalyticsTaskModel excel = importTask("EXCEL");
    // The configuration travels as JSON text, so the way through the parser is covered here; the
    // loop further down hands the object straight to the line generator.
    excel.excelImportJson = excelConfig("Sales", true, 0).toJsonString();
    const std::string lines =
        "CLOSE SECONDARY\n"
        "IMPORT EXCEL TO Q1_Sales \"Q1_Sales.fil\" FROM \"C:/Data/Q1 \"\"final\"\".xlsx\" TABLE \"Sales$\" KEEPTITLE "
        "STARTLINE 1 ALLFIELDS OPEN\n";
    // The lines are followed by an empty line.
    EXPECT_EQ(importText(excel),
              "COMMENT Task: Task001 - Import Data\n"
              "COMMENT Importing Excel: C:\\Data\\Q1 \"final\".xlsx\n"
              "COMMENT Target table: Q1 Sales\n" +
                  lines + "\n" + echoLine("Task001"));
    // The user's output name replaces the configuration's table.
    excel.outputTableName = "Quarter One";
    // Both the table and its .fil file must follow the new name, which is why the search text
    // covers the two together.
    EXPECT_NE(importText(excel, "medium").find("IMPORT EXCEL TO Quarter_One \"Quarter_One.fil\""), std::string::npos);

    struct Case {
        ExcelImportConfig config;
        std::string tail;
    };
    // A $ is added to the sheet name unless it already ends in one, and a blank name becomes
    // Sheet1$. KEEPTITLE depends on the header alone. STARTLINE appears with a header or with
    // skipped rows, so the first two rows, which have neither, go without it, and 2 skipped rows
    // give STARTLINE 3.
    for (const Case& c : std::vector<Case>{
             {excelConfig("Data$", false, 0), "TABLE \"Data$\" ALLFIELDS OPEN\n"},
             {excelConfig(" ", false, 0), "TABLE \"Sheet1$\" ALLFIELDS OPEN\n"},
             {excelConfig("My \"Q\"", false, 2), "TABLE \"My \"\"Q\"\"$\" STARTLINE 3 ALLFIELDS OPEN\n"},
             {excelConfig("S", true, 2), "TABLE \"S$\" KEEPTITLE STARTLINE 3 ALLFIELDS OPEN\n"},
         }) {
        const std::string text = acl::generateAclImportExcelScriptLines(c.config);
        // The tail includes the line end. These lines close with one of their own, and the whole
        // import text adds another, hence the empty line expected above.
        EXPECT_TRUE(text.ends_with(c.tail)) << text;
    }
}

// The name 2024 sales! becomes _2024_sales: an underscore goes before the leading digit, the blank
// turns into one and the final mark leaves nothing behind.
TEST(AclImportGenerators, DelimitedImportLines) {
    struct Case {
        std::string delimiter;
        int ignore;
        std::string clause;
    };
    // Tab and space are written as words, other separators in quotes. A quote as separator gives
    // four quotes in a row: the outer two enclose the text and the inner two stand for one quote.
    // A negative number of rows counts as 0, so -4 gives STARTLINE 1.
    for (const Case& c : std::vector<Case>{{"\t", 0, "SEPARATOR TAB QUALIFIER '\"' CONSECUTIVE STARTLINE 1"},
                                           {" ", 2, "SEPARATOR SPACE QUALIFIER '\"' CONSECUTIVE STARTLINE 3"},
                                           {"\"", -4, "SEPARATOR \"\"\"\" QUALIFIER '\"' CONSECUTIVE STARTLINE 1"},
                                           {";", 0, "SEPARATOR \";\" QUALIFIER '\"' CONSECUTIVE STARTLINE 1"}}) {
        // This text has no line end after OPEN, unlike the Excel lines, so whoever joins it to
        // more script has to add one.
        EXPECT_EQ(acl::generateAclImportDelimitedScriptLines(c.delimiter, "C:\\In\\a.csv", c.ignore, "2024 sales!"),
                  "CLOSE SECONDARY\nIMPORT DELIMITED TO _2024_sales \"_2024_sales.fil\" FROM \"C:/In/a.csv\" 0 " +
                      c.clause + " KEEPTITLE ALLFIELDS OPEN");
    }
    // A file without a header: its first line is a record, not the fields' names.
    EXPECT_EQ(acl::generateAclImportDelimitedScriptLines(";", "/in/a.csv", 0, "T", false),
              "CLOSE SECONDARY\nIMPORT DELIMITED TO T \"T.fil\" FROM \"/in/a.csv\" 0 SEPARATOR \";\" QUALIFIER '\"' "
              "CONSECUTIVE STARTLINE 1 ALLFIELDS OPEN");
}

// The parts are the file name, the fields, the word datetime for a stamped name and the worksheet.
// An empty field list means ALL.
TEST(AclExportGenerators, ExportToExcel) {
    // Without a configured worksheet the name comes from the input table and stops at the dot:
    // Sales.2024 gives Sales.
    const TaskSpec dotted{"O", TaskType::openTable, "Sales.2024", {"T"}, 0, 0, "Task001"};
    // The blank in this name becomes an underscore when it serves as worksheet name, My_Table,
    // while OPEN keeps it.
    const TaskSpec blank{"O", TaskType::openTable, "My Table", {"T"}, 0, 0, "Task001"};
    // include(...) keeps only the digits, so a time like 14:05:09 becomes 140509; colons and
    // slashes are not allowed in Windows file names. Both variables must be set before v_FileName,
    // whose %v_date% and %v_time% insert their values. Parts that are present but blank give
    // export.xlsx, whereas an entirely empty configuration writes no v_FileName line at all.
    expectAclCases({
        {"stamped file name, chosen fields, worksheet from the table", {dotted, task(TaskType::exportToExcel, "Vendors|Name,Amount|datetime|")},
         "T", "medium",
         "OPEN Sales.2024\n"
         "v_time = include(TIME(),\"1234567890\")\n"
         "v_date = include(DATE(),\"1234567890\")\n"
         "v_FileName = \"Vendors on %v_date% at %v_time%.xlsx\"\n"
         "EXPORT FIELDS Name Amount XLSX TO \"%v_FileName%\" WORKSHEET Sales\n" +
             echoLine("Task002")},
        {"default file, the first sheet", {blank, task(TaskType::exportToExcel, "|||sheet1")}, "T", "high",
         "COMMENT Task: Task002 - Export to Excel\nCOMMENT This task uses data from: Task001\nOPEN My Table\n"
         "v_FileName = \"export.xlsx\"\nEXPORT FIELDS ALL XLSX TO \"%v_FileName%\" WORKSHEET Sheet1\n" +
             echoLine("Task002")},
        {"worksheet made of letters and digits", {blank, task(TaskType::exportToExcel, "Out")}, "T", "medium",
         "OPEN My Table\nv_FileName = \"Out.xlsx\"\nEXPORT FIELDS ALL XLSX TO \"%v_FileName%\" WORKSHEET My_Table\n" +
             echoLine("Task002")},
        {"empty configuration: no file-name line", {kSales, task(TaskType::exportToExcel, "")}, "T", "medium",
         kOpenSales + "EXPORT FIELDS ALL XLSX TO \"%v_FileName%\" WORKSHEET Sales\n" + echoLine("Task002")},
    });
}

// The parts are file name, fields, stamp, separator and qualifier; the default separator is a
// comma and the default qualifier a double quote.
TEST(AclExportGenerators, ExportToDelimited) {
    // The qualifier decides how the command quotes its texts. A double quote inside double quotes
    // would end the text early, so single quotes are used around it, and a single quote as
    // qualifier gets double quotes. The two blanks after SEPARATOR and QUALIFIER belong to the
    // expected text.
    expectAclCases({
        {"empty configuration: single quotes", {kSales, task(TaskType::exportToDelimited, "")}, "T", "medium",
         kOpenSales + "EXPORT FIELDS ALL DELIMITED TO '%v_FileName%' KEEPTITLE SEPARATOR  ',' QUALIFIER  '\"'\n" +
             echoLine("Task002")},
        {"another qualifier: double quotes", {kSales, task(TaskType::exportToDelimited, "Out|A,B||;|'")}, "T", "medium",
         kOpenSales +
             "v_FileName = \"Out.del\"\n"
             "EXPORT FIELDS A B DELIMITED TO \"%v_FileName%\" KEEPTITLE SEPARATOR  \";\" QUALIFIER  \"'\"\n" +
             echoLine("Task002")},
        {"stamped", {kSales, task(TaskType::exportToDelimited, "Out||datetime")}, "T", "high",
         "COMMENT Task: Task002 - Export to Delimited\nCOMMENT This task uses data from: Task001\n" + kOpenSales +
             "v_time = include(TIME(),\"1234567890\")\nv_date = include(DATE(),\"1234567890\")\n"
             "v_FileName = \"Out on %v_date% at %v_time%.del\"\n"
             "EXPORT FIELDS ALL DELIMITED TO '%v_FileName%' KEEPTITLE SEPARATOR  ',' QUALIFIER  '\"'\n" +
             echoLine("Task002")},
    });
}

TEST(AclScriptGenerators, SetVariableDoScriptAndComments) {
    // Values are written as they stand: 500 stays a number, and North is a text only because its
    // value carries its own quotes. The entry v_empty has a blank value and is skipped entirely,
    // comment included.
    const std::string json = R"([{"name":"v_limit","value":"500"},{"name":"v_region","value":"\"North\""},)"
                             R"({"name":"v_empty","value":" "}])";
    // The text form splits at the first bar only, so v_x|a|b sets v_x to a|b. The lines after DO
    // SCRIPT put the session back in a known state, as the called script may have left tables open
    // or changed the settings. In the comments row the \r stays at the end of its line, before the
    // line end that the generator adds.
    expectAclCases({
        {"complete entries, high", {task(TaskType::setVariable, json)}, "T", "high",
         "COMMENT Task: Task002 - Set variable\nCOMMENT Setting variable: v_limit\nv_limit = 500\n"
         "COMMENT Setting variable: v_region\nv_region = \"North\"\n" +
             echoLine("Task002")},
        {"text form", {task(TaskType::setVariable, "v_x|a|b")}, "T", "medium", "v_x = a|b\n" + echoLine("Task002")},
        {"no complete entry", {task(TaskType::setVariable, "v_x|")}, "T", "medium",
         "COMMENT No variable configuration specified\n"
         "COMMENT Please configure the variable name and value in the task settings\n" +
             echoLine("Task002")},
        {"do script", {kSales, task(TaskType::doScript, "Cleanup")}, "T", "high",
         "COMMENT Task: Task002 - Do Script Cleanup\nDO SCRIPT Cleanup\nCLOSE PRIMARY SECONDARY\nSET SAFETY OFF\n"
         "SET FOLDER /Fernhollow\n" +
             echoLine("Task002")},
        {"comments: blank lines skipped, lines unchanged", {task(TaskType::comments, "First\n\n  Second\r")}, "T",
         "high",
         "COMMENT Task: Task002 - Add comments to script\nCOMMENT First\nCOMMENT   Second\r\n" + echoLine("Task002")},
        {"no comment text", {task(TaskType::comments, "")}, "T", "medium",
         "COMMENT No comment text specified\nCOMMENT Please enter the comment text in the task configuration\n" +
             echoLine("Task002")},
    });
    // These kinds report their status even with an empty configuration, so a project path without
    // a folder makes each of them throw.
    for (TaskType type : {TaskType::exportToExcel, TaskType::exportToDelimited, TaskType::setVariable,
                          TaskType::doScript, TaskType::comments}) {
        EXPECT_THROW(testing::aclTaskText(testing::makeFlow({kSales, task(type, "")}), "T", "medium", std::nullopt,
                                          "Audit.ACL"),
                     acl::AclGenerationException)
            << TaskTypeInfo::toString(type);
    }
}

// Stands in for the print-report reader: the report file's first line as the command.
class FirstLineReportSource : public acl::PrintReportAclCodeSource {
public:
    // This source treats the JSON text as the path of the report file. A failure of readFile
    // passes through it unhandled, which is what the row with the missing file relies on.
    std::string aclImportCode(const std::string& reportJson, const acl::ReportFileReader& readFile) const override {
        const std::string text = readFile(reportJson);
        // If the text has no line end, find returns npos and substr takes the whole text.
        return "IMPORT PRINT FROM " + text.substr(0, text.find('\n'));
    }
};

// Of four tasks only a gets an entry: b names a missing file, c has blank JSON and d is not an
// import. The missing file must not stop the others, so no exception may leave the function that
// builds the map.
TEST(AclImportGenerators, PrintReportCodeMap) {
    testing::TempDir dir;
    const std::string latin1 = (dir / "caf.txt").string();
    // The byte E9 is é in Latin-1 and not valid UTF-8 before a blank. The result is expected in
    // UTF-8, as the two bytes C3 A9. The blank after the escape also ends it; a hex digit there
    // would be read as part of the number.
    testing::writeFile(latin1, "Caf\xE9 report\nline 2\n");
    auto canvasTask = [](const std::string& id, const std::string& type, std::optional<std::string> json) {
        AnalyticsTask task(id, type, "", 0, "Task " + id, Point{});
        task.printReportJson = std::move(json);
        return task;
    };
    const std::vector<AnalyticsTask> tasks = {canvasTask("a", "Import Data", latin1),
                                              canvasTask("b", "Import Data", (dir / "missing.txt").string()),
                                              canvasTask("c", "Import Data", std::string("  ")),
                                              canvasTask("d", "Open Table", latin1)};
    const acl::PrintReportCodeMap codes = acl::buildPrintReportAclCodeByTaskId(tasks, FirstLineReportSource());
    EXPECT_EQ(codes, (acl::PrintReportCodeMap{{"a", "IMPORT PRINT FROM Caf\xC3\xA9 report"}}));
    // Reading the file directly does throw, unlike building the map. The try block is there to
    // compare the message, and FAIL catches the case where nothing is thrown.
    try {
        acl::readReportFileText((dir / "missing.txt").string());
        FAIL() << "no failure";
    } catch (const acl::AclGenerationException& error) {
        EXPECT_EQ(std::string(error.what()), "Report file not found: " + (dir / "missing.txt").string());
    }
}

}  // namespace
}  // namespace fernhollow
