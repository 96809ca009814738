/*
 * Runs whole workflow documents through the converter and checks its two products: the flow, with
 * tasks and connectors, and the review rows that tell the user what became of the tools. The
 * helpers build the XML as text from nodes and links. convertXml takes that text and a name;
 * convertFile reads a file, names the flow after it and resolves relative input paths against its
 * folder. The last test checks the removal of credentials on its own.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "core/alteryx_import/alteryx_credential_scrub.h"
#include "core/alteryx_import/alteryx_to_qxj_converter.h"
#include "core/alteryx_import/alteryx_workflow_error.h"
#include "core/page/workflow_import_validator.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using O = AlteryxImportOutcome;
using ::testing::HasSubstr;

// Arguments go into the XML as they are, so the caller must escape characters such as the
// greater-than sign. Without properties the tool has an empty Properties element, as an
// unconfigured one.
std::string tool(const std::string& id, const std::string& plugin, int x, int y, const std::string& properties = "") {
    return R"(<Node ToolID=")" + id + R"("><GuiSettings Plugin=")" + plugin + R"("><Position x=")" + std::to_string(x) +
           R"(" y=")" + std::to_string(y) + R"("/></GuiSettings><Properties>)" + properties + "</Properties></Node>";
}

// The port is the anchor the link leaves from, which is how the two outputs of a filter are told
// apart.
std::string converterLink(const std::string& from, const std::string& to, const std::string& port = "Output") {
    return R"(<Connection><Origin ToolID=")" + from + R"(" Connection=")" + port + R"("/><Destination ToolID=")" + to +
           R"(" Connection="Input"/></Connection>)";
}

std::string workflow(const std::string& nodes, const std::string& connections) {
    return "<AlteryxDocument yxmdVer=\"2022.1\"><Nodes>" + nodes + "</Nodes><Connections>" + connections +
           "</Connections></AlteryxDocument>";
}

// A small audit workflow: a typed-in list and a workbook feed a filter, sorted, made unique and
// written out; a tool without a counterpart stays as a comment, view-only tools are left out.
const std::string kLongConfiguration = "<Configuration><Note>" + std::string(5000, 'x') + "</Note></Configuration>";

// Copies kLongConfiguration, so the two must not change places: objects at namespace scope in one
// file are initialised in the order they are written. Tool 10 stands second, which shows that
// tasks follow the document and not the tool number. Three links have an end that gets no task: 5
// to 6, 8 to 2, and 2 to 99, which is no tool of this workflow. Tool 11 has no link at all, unlike
// tool 9, which has no counterpart either.
const std::string kWorkflow = workflow(
    tool("1", "AlteryxBasePluginsGui.TextInput.TextInput", 0, 0,
         R"(<Configuration><Fields><Field name="Vendor"/><Field name="Amount"/></Fields>)"
         R"(<Data><r><c>Acme</c><c>120</c></r><r><c>O'Neil</c><c>80</c></r></Data></Configuration>)") +
        tool("10", "AlteryxBasePluginsGui.DbFileInput.DbFileInput", 0, 120,
             R"(<Configuration><File>C:\data\Sales.xlsx|||`Q1$`</File></Configuration>)"
             R"(<MetaInfo connection="Output"><RecordInfo><Field name="Vendor" source="File: C:\data\Sales.xlsx|||`Q1$`" type="V_WString"/>)"
             R"(<Field name="Amount" source="File: C:\data\Sales.xlsx|||`Q1$`" type="Double"/></RecordInfo></MetaInfo>)") +
        tool("2", "AlteryxBasePluginsGui.Filter.Filter", 80, 0,
             R"(<Configuration><Expression>[Amount] &gt; 100 and !IsNull([Vendor])</Expression></Configuration>)") +
        tool("3", "AlteryxBasePluginsGui.Sort.Sort", 160, 0,
             R"(<Configuration><SortInfo><Field field="Vendor" order="Descending"/><Field field="Amount" order="Ascending"/></SortInfo></Configuration>)") +
        tool("5", "AlteryxBasePluginsGui.Unique.Unique", 240, 0,
             R"(<Configuration><UniqueFields><Field field="Vendor"/></UniqueFields></Configuration>)") +
        tool("6", "AlteryxBasePluginsGui.BrowseV2.BrowseV2", 320, 0) +
        tool("7", "AlteryxBasePluginsGui.Formula.Formula", 240, 120,
             R"(<Configuration><FormulaFields><FormulaField field="Tax" expression="[Amount]*0.2"/></FormulaFields></Configuration>)"
             R"(<Annotation><Name>Add tax</Name></Annotation>)") +
        tool("4", "AlteryxBasePluginsGui.DbFileOutput.DbFileOutput", 320, 120,
             R"(<Configuration><File FileFormat="0">/reports/vendors.csv</File></Configuration>)") +
        tool("8", "AlteryxGuiToolkit.TextBox.TextBox", 400, 0) +
        tool("9", "SomeVendor.Fancy.Fancy", 400, 120, kLongConfiguration) + tool("11", "SomeVendor.Other.Other", 480, 120),
    converterLink("1", "2") + converterLink("10", "2") + converterLink("2", "3", "True") + converterLink("2", "3", "False") + converterLink("3", "5") +
        converterLink("5", "6", "Unique") + converterLink("3", "7") + converterLink("7", "9") + converterLink("9", "4") + converterLink("8", "2") + converterLink("2", "99"));

TEST(AlteryxToQxjConverterTest, ConvertsASmallWorkflowIntoTheFlowAndItsReviewRows) {
    const AlteryxToQxjResult result = AlteryxToQxjWorkflowConverter::convertXml(kWorkflow, "  Vendor review ");
    const Json& flow = result.flow;
    EXPECT_EQ(flow["workflowName"], "Vendor review");
    // One above the highest number among the placed tasks, here Task010; tool 11 gets no task and
    // does not count.
    EXPECT_EQ(flow["taskCounter"], 11);

    struct ExpectedTask {
        std::string id;
        std::string type;
        std::string inputData;
        std::string filter;
        double x;
        double y;
    };
    // Positions are the tool's own shifted by 58 and 74, so (80, 0) becomes (138, 74). Where a
    // tool needs two tasks they stand 40 apart, the import above its Open Table and the False
    // filter below the True one. The False filter needs coalesce: for a NULL amount with a vendor
    // the condition is NULL, and NOT NULL would lose the row from both filters, while NOT
    // coalesce(NULL, false) is true and keeps it.
    const ExpectedTask tasks[] = {
        {"Task001", "Open Table", "Task001_Flow", "", 58, 74},
        {"Task010_Import", "Import Data", "EXCEL", "", 58, 154},
        {"Task010", "Open Table", "Sales", "", 58, 194},
        {"Task002", "Extract Data", "", "Amount > 100 AND (Vendor) IS NOT NULL", 138, 74},
        {"Task002_False", "Extract Data", "", "NOT coalesce((Amount > 100 AND (Vendor) IS NOT NULL), false)", 138, 114},
        {"Task003", "Sort Data", "Vendor DESC,Amount ASC", "", 218, 74},
        {"Task005", "Unique", "Vendor|unique", "", 298, 74},
        {"Task007", "Define Field", "Tax|Amount*0.2", "", 298, 194},
        // The task adds ".csv" itself.
        {"Task004", "Export to Delimited", "/reports/vendors|||,|\"", "", 378, 194},
        {"Task009", "Comments", "", "", 458, 194},
    };
    ASSERT_EQ(flow["tasks"].size(), std::size(tasks)) << flow["tasks"].dump(1);
    for (std::size_t i = 0; i < std::size(tasks); ++i) {
        const Json& task = flow["tasks"][i];
        EXPECT_EQ(task["id"], tasks[i].id);
        EXPECT_EQ(task["name"], tasks[i].id);
        EXPECT_EQ(task["type"], tasks[i].type) << tasks[i].id;
        if (tasks[i].type != "Comments") { EXPECT_EQ(task["inputData"], tasks[i].inputData) << tasks[i].id; }
        EXPECT_EQ(task["filter"], tasks[i].filter) << tasks[i].id;
        EXPECT_EQ(task["position"], (Json{{"x", tasks[i].x}, {"y", tasks[i].y}})) << tasks[i].id;
    }
    const Json& textInput = flow["tasks"][0];
    EXPECT_EQ(textInput["outputTableName"], "Task001_Flow");
    EXPECT_EQ(textInput["alteryxTextInputJson"], R"({"columns":["Vendor","Amount"],"rows":[["Acme","120"],["O'Neil","80"]]})");
    EXPECT_EQ(textInput["outputFieldList"].size(), 2u);
    // The settings are JSON kept in a string, so they need a parse of their own. The backticks and
    // the dollar sign around the sheet name are gone after conversion.
    const Json excel = Json::parse(flow["tasks"][1]["excelImportJson"].get<std::string>());
    EXPECT_EQ(excel["filePath"], "C:\\data\\Sales.xlsx");
    EXPECT_EQ(excel["sheetName"], "Q1");
    // Must equal the inputData of Task010, which opens the table that the import writes.
    EXPECT_EQ(excel["tableName"], "Sales");
    // A Double arrives whole, not rounded to two decimals.
    EXPECT_EQ(excel["columnDecimals"], (Json{0, 15}));
    // value() returns the default when the key is absent, so a sort task may leave the file name
    // out or write it empty.
    EXPECT_EQ(flow["tasks"][5].value("exportFilename", ""), "");
    EXPECT_EQ(flow["tasks"][8]["exportFilename"], "/reports/vendors.csv");
    // The 1200 characters are counted from the opening Configuration tag, not from the note inside
    // it, and the ellipsis marks the cut.
    EXPECT_EQ(flow["tasks"][9]["inputData"], "Imported from Alteryx (no direct QXJ task).\nToolID: 9\n"
                                            "Plugin: SomeVendor.Fancy.Fancy\nConfiguration:\n" +
                                                kLongConfiguration.substr(0, 1200) + "…");

    // One connector per pair of tasks; the ends without a task (browse, text box, a missing
    // tool) are dropped. The False anchor leaves from a task of its own, fed like the filter.
    EXPECT_EQ(flow["connections"], Json::parse(R"([
        {"sourceTaskId":"Task010_Import","targetTaskId":"Task010"},
        {"sourceTaskId":"Task001","targetTaskId":"Task002"},
        {"sourceTaskId":"Task010","targetTaskId":"Task002"},
        {"sourceTaskId":"Task002","targetTaskId":"Task003"},
        {"sourceTaskId":"Task002_False","targetTaskId":"Task003"},
        {"sourceTaskId":"Task003","targetTaskId":"Task005"},
        {"sourceTaskId":"Task003","targetTaskId":"Task007"},
        {"sourceTaskId":"Task007","targetTaskId":"Task009"},
        {"sourceTaskId":"Task009","targetTaskId":"Task004"},
        {"sourceTaskId":"Task001","targetTaskId":"Task002_False"},
        {"sourceTaskId":"Task010","targetTaskId":"Task002_False"}])"));

    struct ExpectedRow {
        std::string toolId;
        std::string taskLabel;
        std::optional<std::string> taskId;
        O outcome;
        std::string note;
    };
    // One row per tool in document order, placed or not, so 11 rows face 10 tasks. A tool with two
    // tasks has both in the label and the first in taskId. Tool 5's only link leaves by the Unique
    // anchor, which its note names although the browse behind it is dropped. Tool 9 stays as a
    // comment so that the chain from 7 to 4 holds together; tool 11 has no chain to keep.
    const ExpectedRow rows[] = {
        {"1", "Task001 · Open Table", "Task001", O::needsAttention,
         "Text Input → Open Table (DuckDB). Confirm table contents after import."},
        {"10", "Task010_Import · Import Data + Task010 · Open Table", "Task010_Import", O::needsAttention,
         "Excel path/sheet from MetaInfo — confirm file path and run Import."},
        {"2", "Task002 · Extract Data + Task002_False · Extract Data", "Task002", O::mappedDirect, "Nothing to do."},
        {"3", "Task003 · Sort Data", "Task003", O::mappedDirect, "Nothing to do."},
        {"5", "Task005 · Unique", "Task005", O::mappedDirect, "Unique → Unique (Unique Only) from Alteryx Unique port."},
        {"6", "— (not placed)", std::nullopt, O::ignored, "Browse is view-only — use QXJ table viewer."},
        {"7", "Task007 · Define Field", "Task007", O::mappedDirect, "Nothing to do."},
        // Written from what reaches the tool that is not converted, and the review says so.
        {"4", "Task004 · Export to Delimited", "Task004", O::needsAttention,
         "Export path imported. Its input comes through Tool 9 Fancy, not converted: the task computes from what "
         "reaches that tool, not from what Tool 9 Fancy would have filled."},
        {"8", "— (not placed)", std::nullopt, O::ignored, "Canvas TextBox — ignored."},
        {"9", "Task009 · Comments", "Task009", O::cannotMap,
         "No QXJ equivalent — Comment stub kept to preserve connections. The run stops here until this comment is "
         "changed."},
        {"11", "— (not placed)", std::nullopt, O::cannotMap,
         "No QXJ equivalent and not connected — not placed. Recreate manually if needed."},
    };
    // Stops the test on a wrong count, since the loop below indexes both lists together.
    ASSERT_EQ(result.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(result.rows[i].toolId, rows[i].toolId);
        EXPECT_EQ(result.rows[i].taskLabel, rows[i].taskLabel) << rows[i].toolId;
        EXPECT_EQ(result.rows[i].taskId, rows[i].taskId) << rows[i].toolId;
        EXPECT_EQ(result.rows[i].outcome, rows[i].outcome) << rows[i].toolId;
        EXPECT_EQ(result.rows[i].note, rows[i].note) << rows[i].toolId;
    }
    EXPECT_EQ(result.rows[6].toolLabel, "Tool 7 Formula — Add tax");
    // Ten tasks less the one comment; both tasks of a split tool count.
    EXPECT_EQ(result.taskCount, 9);
    EXPECT_EQ(result.commentCount, 1);

    // The page validates the converted flow as it stands.
    const auto validation = WorkflowImportValidator::validateAndSanitize(flow);
    EXPECT_TRUE(validation.isValid()) << ::testing::PrintToString(validation.errors);
}

TEST(AlteryxToQxjConverterTest, EmptyWorkflowsAndDefaultNames) {
    // A name of blanks counts as none and gives the default. With no task to count above, the
    // counter stands at 1.
    const auto result = AlteryxToQxjWorkflowConverter::convertXml("<AlteryxDocument><Nodes/></AlteryxDocument>", " ");
    EXPECT_EQ(result.flow.dump(),
              R"({"workflowName":"Imported Alteryx Flow","taskCounter":1,"tasks":[],"connections":[]})");
    EXPECT_TRUE(result.rows.empty());
}

TEST(AlteryxToQxjConverterTest, TaskIdsAndCanvasFit) {
    // The first id is trimmed and padded to three digits; the one that is not a number keeps its
    // letters, with the hyphen replaced. The container gets no task, and its id 5000 does not
    // reach the counter either.
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(
        workflow(tool(" 7 ", "Sort", 0, 0) + tool("12", "Sort", 2000, 100) + tool("abc-1", "Sort", 1000, 50) +
                     tool("5000", "AlteryxGuiToolkit.ToolContainer.ToolContainer", 9000, 9000),
                 ""),
        "x");
    const Json& tasks = result.flow["tasks"];
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0]["id"], "Task007");
    EXPECT_EQ(tasks[1]["id"], "Task012");
    EXPECT_EQ(tasks[2]["id"], "Task_abc_1");
    EXPECT_EQ(tasks[0]["position"], (Json{{"x", 58.0}, {"y", 74.0}}));
    // The layout is squeezed: tool positions 0 and 2000 land at 58 and 1018. That 2000 is the
    // right end shows that the container at 9000 takes no part in the scale.
    EXPECT_EQ(tasks[1]["position"]["x"], 1018.0);
    EXPECT_EQ(tasks[1]["inputData"], "Imported from Alteryx Sort — configure fields in QXJ.");
    EXPECT_EQ(result.rows[1].note, "Sort fields missing — configure in QXJ.");
    // Twelve plus one, as Task_abc_1 has no number to compare.
    EXPECT_EQ(result.flow["taskCounter"], 13);
}

TEST(AlteryxToQxjConverterTest, UnreadableFilesFailWithTheirName) {
    const testing::TempDir dir;
    const auto missing = dir.path() / "missing.yxmd";
    const auto binary = dir.path() / "binary.yxmd";
    // The bytes FF and FE occur in no UTF-8 text. The stream is a temporary that closes, and so
    // flushes, at the end of the statement; the file is complete before it is read.
    std::ofstream(binary, std::ios::binary) << "<AlteryxDocument>\xff\xfe</AlteryxDocument>";
    const auto good = dir.path() / "Q1 Close.yxmd";
    std::ofstream(good) << "<AlteryxDocument><Nodes>" << tool("1", "Sort", 0, 0) << "</Nodes></AlteryxDocument>";
    for (const auto& [path, message] : {std::pair{missing, std::string("Cannot open")},
                                        std::pair{binary, std::string("is not UTF-8 text")}}) {
        try {
            AlteryxToQxjWorkflowConverter::convertFile(path);
            // Reached only if convertFile returns; without this line a failure that is not raised
            // would pass unnoticed.
            ADD_FAILURE() << path;
        } catch (const AlteryxWorkflowError& error) {
            EXPECT_THAT(error.what(), HasSubstr(message));
            EXPECT_THAT(error.what(), HasSubstr(path.filename().string()));
        }
    }
    EXPECT_EQ(AlteryxToQxjWorkflowConverter::convertFile(good).flow["workflowName"], "Q1 Close");
}

// Alteryx reads a relative file setting from the workflow's folder; the field declarations keep
// the absolute path of the machine the workflow last ran on.
TEST(AlteryxToQxjConverterTest, RelativeInputPathsAreReadFromTheWorkflowFolder) {
    const testing::TempDir dir;
    std::filesystem::create_directories(dir / "flows");
    std::filesystem::create_directories(dir / "data");
    const auto file = dir / "flows" / "Sales.yxmd";
    // Three kinds of input: a workbook in a sibling folder, whose field list names an absolute
    // path from elsewhere; a CSV file in a folder that does not exist yet; and a database
    // connection, where there is no file to look for.
    std::ofstream(file) << workflow(
        tool("1", "AlteryxBasePluginsGui.DbFileInput.DbFileInput", 0, 0,
             R"(<Configuration><File>..\data\Sales.xlsx|||`Q1$`</File></Configuration>)"
             R"(<MetaInfo connection="Output"><RecordInfo><Field name="Vendor" source="File: C:\Users\ann\data\Sales.xlsx|||`Q1$`" type="V_WString"/>)"
             R"(</RecordInfo></MetaInfo>)") +
            tool("2", "AlteryxBasePluginsGui.DbFileInput.DbFileInput", 0, 120,
                 R"(<Configuration><File>in/vendors.csv</File></Configuration>)") +
            tool("3", "AlteryxBasePluginsGui.DbFileInput.DbFileInput", 0, 240,
                 R"(<Configuration><File>odbc:DSN=Ledger</File></Configuration>)"),
        "");
    // The expected spelling is exact: flows/../data collapses to data, and separators are forward
    // slashes although the setting uses backslashes. The path comes from the setting, while the
    // field declaration's drive path must not show up.
    const std::string workbook = (dir.path() / "data" / "Sales.xlsx").lexically_normal().generic_string();
    const std::string csv = (dir.path() / "flows" / "in" / "vendors.csv").lexically_normal().generic_string();
    const auto first = AlteryxToQxjWorkflowConverter::convertFile(file);
    const Json excel = Json::parse(first.flow["tasks"][0]["excelImportJson"].get<std::string>());
    EXPECT_EQ(excel["filePath"], workbook);
    EXPECT_EQ(excel["sheetName"], "Q1");
    ASSERT_EQ(first.rows.size(), 3u);
    EXPECT_EQ(first.rows[0].note, "Excel path/sheet from MetaInfo — confirm file path and run Import. The file " +
                                      workbook + " is not there; put it there or change the path.");
    EXPECT_EQ(first.rows[1].note, "No xlsx lineage — Open Table only; create/load the table manually. The file " + csv +
                                      " is not there; put it there or change the path.");
    // Names the kind of connection, odbc, but nothing of the text behind it, and says nothing
    // about a file that is not there.
    EXPECT_EQ(first.rows[2].note, "Reads from a database connection (odbc): import the table through the database "
                                  "import, then point the Open Table at it. The connection text and any login in it "
                                  "are not stored.");
    // Index 3 belongs to tool 3, because the workbook takes two tasks. The task gets a general
    // table name instead of the connection text.
    EXPECT_EQ(first.flow["tasks"][3]["inputData"], "Alteryx_Input");

    // Once the files are where the workflow expects them, nothing is reported missing.
    std::ofstream(dir / "data" / "Sales.xlsx") << "x";
    // This folder was absent until now, so the first conversion could not find the CSV. A single x
    // as content is enough for both files, since the notes depend on whether a file exists and not
    // on what it holds.
    std::filesystem::create_directories(dir / "flows" / "in");
    std::ofstream(dir / "flows" / "in" / "vendors.csv") << "x";
    const auto second = AlteryxToQxjWorkflowConverter::convertFile(file);
    EXPECT_EQ(second.rows[0].note, "Excel path/sheet from MetaInfo — confirm file path and run Import.");
    EXPECT_EQ(second.rows[1].note, "No xlsx lineage — Open Table only; create/load the table manually.");
    // Without a folder the setting stays as written and nothing is looked up.
    std::stringstream text;
    // The same workflow as text: convertXml is given no folder, so the path keeps its dots and
    // backslashes.
    text << std::ifstream(file).rdbuf();
    const auto unplaced = AlteryxToQxjWorkflowConverter::convertXml(text.str(), "x");
    EXPECT_EQ(Json::parse(unplaced.flow["tasks"][0]["excelImportJson"].get<std::string>())["filePath"],
              "..\\data\\Sales.xlsx");
    EXPECT_EQ(unplaced.rows[0].note, "Excel path/sheet from MetaInfo — confirm file path and run Import.");
}

// A credential leaves the stored text in whatever form the tool keeps it; words that only look
// like a scheme stay.
TEST(AlteryxCredentialScrubTest, AnAuthorizationValueGoesWhereverItStands) {
    // A JSON value and a token setting keep the scheme word and lose what follows, while a header
    // line loses both. The last text has the word Basic in an ordinary sentence and comes back
    // unchanged. The first expected text needs a raw-string delimiter of its own, because it
    // contains a closing bracket followed by a quote, which would end a plain one.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<Payload>{"Authorization":"Basic dXNlcjpwYXNzMTIz"}</Payload>)",
         R"x(<Payload>{"Authorization":"Basic (left out)"}</Payload>)x"},
        {"<Headers>Authorization: Bearer eyJhbGciOi.x</Headers>", "<Headers>Authorization: (left out)</Headers>"},
        {"<Value>token=Bearer abcDEFghiJKL</Value>", "<Value>token=Bearer (left out)</Value>"},
        {"<Note>Basic information about the ledger</Note>", "<Note>Basic information about the ledger</Note>"},
    };
    for (const auto& [text, expected] : cases) {
        const AlteryxScrubbedText scrubbed = AlteryxCredentialScrub::scrub(text);
        EXPECT_EQ(scrubbed.text, expected) << text;
        // The list of dropped items must be filled exactly when the text changed, so a removal
        // cannot go unreported.
        EXPECT_EQ(scrubbed.dropped.empty(), text == expected) << text;
    }
}

}  // namespace
}  // namespace fernhollow
