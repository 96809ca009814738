// Small workflows converted, stored and run as the page does it; their tables are compared with
// the rows the workflow itself gives.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "core/alteryx_import/alteryx_text_input_table.h"
#include "core/alteryx_import/alteryx_to_qxj_converter.h"
#include "core/page/flow_document_loader.h"
#include "core/page/workflow_import_validator.h"
#include "core/run_control/flow_run_job.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/sql_executor/executor_project_fixture.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using TableLines = std::vector<std::string>;
using ::testing::HasSubstr;

std::string runTool(const std::string& id, const std::string& plugin, const std::string& configuration) {
    return R"(<Node ToolID=")" + id + R"("><GuiSettings Plugin=")" + plugin +
           R"("><Position x="0" y="0"/></GuiSettings><Properties><Configuration>)" + configuration +
           "</Configuration></Properties></Node>";
}

std::string textInput(const std::string& id, const std::vector<std::string>& fields, const std::string& data) {
    std::string xml = "<Fields>";
    for (const auto& field : fields) xml += R"(<Field name=")" + field + R"("/>)";
    return runTool(id, "AlteryxBasePluginsGui.TextInput.TextInput", xml + "</Fields><Data>" + data + "</Data>");
}

std::string runLink(const std::string& from, const std::string& to, const std::string& port = "Output",
                    const std::string& into = "Input") {
    return R"(<Connection><Origin ToolID=")" + from + R"(" Connection=")" + port + R"("/><Destination ToolID=")" +
           to + R"(" Connection=")" + into + R"("/></Connection>)";
}

std::string runWorkflow(const std::string& nodes, const std::string& connections) {
    return "<?xml version=\"1.0\"?>\n<AlteryxDocument yxmdVer=\"2023.1\"><Nodes>" + nodes +
           "</Nodes><Connections>" + connections + "</Connections></AlteryxDocument>";
}

std::string sortBy(const std::string& id, const std::string& field, const std::string& order = "Ascending") {
    return runTool(id, "AlteryxBasePluginsGui.Sort.Sort",
                   R"(<SortInfo><Field field=")" + field + R"(" order=")" + order + R"("/></SortInfo>)");
}

class AlteryxConvertedFlowRunTest : public ::testing::Test {
protected:
    // Converts, scopes, checks, creates the Text Input tables and runs the whole flow.
    AlteryxToQxjResult importAndRun(const std::string& xml) {
        AlteryxToQxjResult result = AlteryxToQxjWorkflowConverter::convertXml(xml, "x");
        Json flow = result.flow;
        flow["workflowName"] = "Run";
        applyFlowScopedTextInputTableNames(flow, "Run");
        const auto checked = WorkflowImportValidator::validateAndSanitize(flow, ImportSource::assistant);
        EXPECT_TRUE(checked.isValid()) << ::testing::PrintToString(checked.errors);
        for (const auto& statement : textInputCreateStatements(checked.document)) {
            project.manager().execute(statement.sql);
        }
        LoadedFlow loaded = FlowDocumentLoader::loadDocument(checked.document);
        FlowRunSnapshot snapshot;
        snapshot.tasks = loaded.tasks;
        snapshot.connections = loaded.connectors;
        snapshot.projectDatabasePath = project.path();
        snapshot.flowId = "F1";
        PageRunControl control;
        const auto request = control.beginRun();
        EXPECT_TRUE(request);
        if (!request) return result;
        FlowRunJob job(snapshot, *request);
        const FlowRunReport report = job.run(project.manager(), [](const std::string&, TaskStatus) {},
                                             [](const std::string&) {});
        control.endRun();
        EXPECT_EQ(report.outcome, RunOutcome::success) << report.message;
        return result;
    }

    // Every row of the table as "a|b|c", NULL as "∅", in the table's order; a task's table by the
    // name the flow gives it.
    TableLines rowsOf(const std::string& table) {
        TableLines out;
        for (const auto& row : project.manager().query("SELECT * FROM \"" + flowTaskTableName(table, "F1") + "\"")) {
            std::string line;
            for (std::size_t i = 0; i < row.size(); ++i) {
                const auto& value = row.value(i);
                line += (i ? "|" : "") + (isNull(value) ? std::string("∅") : dbValueText(value));
            }
            out.push_back(line);
        }
        return out;
    }

    testing::ExecutorProject project;
};

TEST_F(AlteryxConvertedFlowRunTest, TextInputEmptyCellsStayInTheirColumnsAndNumbersSortAsNumbers) {
    const std::string xml = runWorkflow(
        textInput("1", {"Vendor", "Amount", "Note"},
                  "<r><c>Acme</c><c>120</c><c/></r><r><c/><c>80</c><c>late</c></r>"
                  "<r><c>Zed</c><c>9</c><c>x</c></r><r><c>Nil</c><c/><c/></r>") +
            sortBy("2", "Amount", "Descending"),
        runLink("1", "2"));
    importAndRun(xml);
    EXPECT_EQ(rowsOf("Task001_Run"), (TableLines{"Acme|120|", "|80|late", "Zed|9|x", "Nil|∅|"}));
    EXPECT_EQ(project.scalar("SELECT typeof(\"Amount\") FROM \"Task001_Run\" LIMIT 1"), "BIGINT");
    EXPECT_EQ(project.scalar("SELECT string_agg(coalesce(CAST(\"Amount\" AS VARCHAR), '∅'), ',') FROM \"" + flowTaskTableName("Task002", "F1") + "\" "
                             "WHERE \"Amount\" IS NOT NULL"),
              "120,80,9");
}

TEST(AlteryxConvertedFlowTest, TextInputValuesBeyondTheColumnsAreCounted) {
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(
        runWorkflow(textInput("1", {"A"}, "<r><c>1</c><c>extra</c></r><r><c>2</c><c>x</c><c>y</c></r>"), ""), "x");
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].note, "Text Input → Open Table (DuckDB). Confirm table contents after import. "
                                   "3 values beyond the named columns are not imported.");
}

TEST_F(AlteryxConvertedFlowRunTest, FilterFalseRowsLeaveByTheirOwnTask) {
    const std::string xml = runWorkflow(
        textInput("1", {"Vendor", "Amount"},
                  "<r><c>A</c><c>150</c></r><r><c>B</c><c>50</c></r><r><c>C</c><c/></r><r><c>D</c><c>101</c></r>") +
            runTool("2", "AlteryxBasePluginsGui.Filter.Filter", "<Expression>[Amount] &gt; 100</Expression>") +
            sortBy("3", "Vendor") + sortBy("4", "Vendor"),
        runLink("1", "2") + runLink("2", "3", "True") + runLink("2", "4", "False"));
    const auto result = importAndRun(xml);
    EXPECT_EQ(rowsOf("Task003"), (TableLines{"A|150", "D|101"}));
    EXPECT_EQ(rowsOf("Task004"), (TableLines{"B|50", "C|∅"}));
    ASSERT_EQ(result.rows.size(), 4u);
    EXPECT_EQ(result.rows[1].taskLabel, "Task002 · Extract Data + Task002_False · Extract Data");
}

TEST_F(AlteryxConvertedFlowRunTest, JoinUnjoinedOutputsAreNotWiredAsJoinedRows) {
    const std::string xml = runWorkflow(
        textInput("1", {"Id", "Name"}, "<r><c>1</c><c>a</c></r><r><c>2</c><c>b</c></r>") +
            textInput("2", {"Key", "Score"}, "<r><c>1</c><c>10</c></r><r><c>3</c><c>30</c></r>") +
            runTool("3", "AlteryxBasePluginsGui.Join.Join",
                    R"(<JoinInfo connection="Left"><Field field="Id"/></JoinInfo>)"
                    R"(<JoinInfo connection="Right"><Field field="Key"/></JoinInfo>)") +
            sortBy("4", "Id") + sortBy("5", "Id") + sortBy("6", "Key"),
        runLink("1", "3", "Output", "Left") + runLink("2", "3", "Output", "Right") + runLink("3", "4", "Join") +
            runLink("3", "5", "Left") + runLink("3", "6", "Right"));
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(xml, "x");
    std::vector<std::string> fromJoin;
    for (const auto& connection : result.flow["connections"]) {
        if (connection["sourceTaskId"] == "Task003") fromJoin.push_back(connection["targetTaskId"]);
    }
    EXPECT_EQ(fromJoin, (std::vector<std::string>{"Task004"}));
    const auto& join = result.rows[2];
    EXPECT_EQ(join.toolId, "3");
    EXPECT_EQ(join.outcome, AlteryxImportOutcome::needsAttention);
    EXPECT_THAT(join.note, HasSubstr("Left → ToolID 5, Right → ToolID 6"));
}

TEST_F(AlteryxConvertedFlowRunTest, ByteOrderMarkAndRepeatedToolIdsImportEveryTool) {
    const std::string xml =
        "\xEF\xBB\xBF" + runWorkflow(textInput("1", {"A"}, "<r><c>x</c></r>") +
                                         textInput("1", {"B"}, "<r><c>y</c></r>") +
                                         sortBy("2", "A"),
                                     runLink("1", "2"));
    const auto result = importAndRun(xml);
    EXPECT_EQ(rowsOf("Task001_Run"), (TableLines{"x"}));
    EXPECT_EQ(rowsOf("Task003_Run"), (TableLines{"y"}));
    EXPECT_EQ(rowsOf("Task002"), (TableLines{"x"}));
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_EQ(result.rows[1].toolId, "3");
    EXPECT_EQ(result.rows[1].outcome, AlteryxImportOutcome::needsAttention);
    EXPECT_THAT(result.rows[1].note, HasSubstr("ToolID 1 is used by more than one tool"));
}

std::string formula(const std::string& id, const std::string& field, const std::string& expression) {
    return runTool(id, "AlteryxBasePluginsGui.Formula.Formula",
                   R"(<FormulaFields><FormulaField field=")" + field + R"(" expression=")" + expression +
                       R"(" size="20" type="V_WString"/></FormulaFields>)");
}

TEST_F(AlteryxConvertedFlowRunTest, ExpressionsComputeWhatTheWorkflowComputes) {
    const std::string xml = runWorkflow(
        textInput("1", {"Group", "First", "Amount"},
                  "<r><c>a</c><c>Ann</c><c>5</c></r><r><c>b</c><c>Bob</c><c>50</c></r>"
                  "<r><c>x!</c><c>Cy</c><c>500</c></r><r><c>a</c><c>Di</c><c>20</c></r>") +
            runTool("2", "AlteryxBasePluginsGui.Filter.Filter",
                    "<Expression>[Group] != &quot;x!&quot; and [First] != 'not me'</Expression>") +
            formula("3", "Size",
                    "IF [Amount] &gt; 100 THEN &quot;big&quot; ELSEIF [Amount] &gt; 10 THEN &quot;mid&quot; "
                    "ELSE &quot;small&quot; ENDIF") +
            formula("4", "Tag", "IIF([Group] = &quot;a&quot;, [First] + &quot;!&quot;, &quot;-&quot;)") +
            runTool("5", "AlteryxBasePluginsGui.Filter.Filter",
                    "<Mode>Simple</Mode><Simple><Operator>&gt;</Operator><Field>Amount</Field>"
                    "<Operands><Operand>10</Operand></Operands></Simple>") +
            sortBy("6", "First"),
        runLink("1", "2") + runLink("2", "3", "True") + runLink("3", "4") + runLink("4", "5") +
            runLink("5", "6", "True"));
    const auto result = importAndRun(xml);
    // Each Define Field writes its own table: the rows it reads plus its field; the table read is left as it is.
    EXPECT_EQ(rowsOf("Task002"), (TableLines{"a|Ann|5", "b|Bob|50", "a|Di|20"}));
    EXPECT_EQ(rowsOf("Task004"), (TableLines{"a|Ann|5|small|Ann!", "b|Bob|50|mid|-", "a|Di|20|mid|Di!"}));
    EXPECT_EQ(rowsOf("Task006"), (TableLines{"b|Bob|50|mid|-", "a|Di|20|mid|Di!"}));
    for (const auto& row : result.rows) {
        EXPECT_NE(row.outcome, AlteryxImportOutcome::cannotMap) << row.toolId;
    }
}

TEST(AlteryxConvertedFlowTest, AnUnreadableSimpleFilterIsNotItsAnnotation) {
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(
        runWorkflow(R"(<Node ToolID="5"><GuiSettings Plugin="AlteryxBasePluginsGui.Filter.Filter"/><Properties>)"
                    "<Configuration><Mode>Simple</Mode><Simple><Operator>Between</Operator><Field>Amount</Field>"
                    "</Simple></Configuration><Annotation><DefaultAnnotationText>Amount above ten"
                    "</DefaultAnnotationText></Annotation></Properties></Node>",
                    ""),
        "x");
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.flow["tasks"][0]["filter"], "");
    EXPECT_EQ(result.rows[0].outcome, AlteryxImportOutcome::needsAttention);
    EXPECT_EQ(result.rows[0].note, "Filter condition could not be read — every row would pass; set the condition.");
}

std::string selectTypes(const std::string& id, const std::string& entries) {
    return runTool(id, "AlteryxBasePluginsGui.AlteryxSelect.AlteryxSelect",
                   "<SelectFields>" + entries + R"(<SelectField field="*Unknown" selected="True"/></SelectFields>)");
}

const AlteryxImportMappingRow* rowOfTool(const AlteryxToQxjResult& result, const std::string& toolId) {
    for (const auto& row : result.rows) {
        if (row.toolId == toolId) return &row;
    }
    return nullptr;
}

TEST_F(AlteryxConvertedFlowRunTest, PlusJoinsTextWhereTheFieldTypesSayText) {
    // N1 becomes text in the Select; N2 stays a number; First and Last are text columns.
    const std::string xml = runWorkflow(
        textInput("1", {"First", "Last", "N1", "N2"},
                  "<r><c>Bob</c><c>Ray</c><c>10</c><c>20</c></r><r><c>Ann</c><c>Lee</c><c>1</c><c>2</c></r>") +
            selectTypes("2", R"(<SelectField field="N1" selected="True" type="V_String" size="10"/>)") +
            formula("3", "Code", "[N1] + [Last]") + formula("4", "Name", "[First] + [Last]") +
            formula("5", "Twice", "[N2] + [N2]") + sortBy("6", "First"),
        runLink("1", "2") + runLink("2", "3") + runLink("3", "4") + runLink("4", "5") + runLink("5", "6"));
    const auto result = importAndRun(xml);
    EXPECT_EQ(rowsOf("Task006"), (TableLines{"Ann|Lee|1|2|1Lee|AnnLee|4", "Bob|Ray|10|20|10Ray|BobRay|40"}));
    for (const char* id : {"3", "4", "5"}) {
        ASSERT_NE(rowOfTool(result, id), nullptr);
        EXPECT_EQ(rowOfTool(result, id)->outcome, AlteryxImportOutcome::mappedDirect) << id;
    }
}

TEST(AlteryxConvertedFlowTest, PlusBetweenFieldsOfUnknownTypeIsReviewed) {
    // An input without field declarations: nothing says whether A and B are text.
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(
        runWorkflow(runTool("1", "AlteryxBasePluginsGui.DbFileInput.DbFileInput", "<File>in.csv</File>") +
                        formula("2", "Both", "[A] + [B]") +
                        runTool("3", "AlteryxBasePluginsGui.Filter.Filter", "<Expression>[A] + 1 &gt; 2</Expression>"),
                    runLink("1", "2") + runLink("2", "3", "Output")),
        "x");
    const AlteryxImportMappingRow* both = rowOfTool(result, "2");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->outcome, AlteryxImportOutcome::needsAttention);
    EXPECT_EQ(both->note, "The field types are not known for A + B: \"+\" is kept as addition; write || instead "
                          "where the fields are text.");
    // A field plus a number is an addition whatever the field is.
    ASSERT_NE(rowOfTool(result, "3"), nullptr);
    EXPECT_EQ(rowOfTool(result, "3")->outcome, AlteryxImportOutcome::mappedDirect);
}

TEST_F(AlteryxConvertedFlowRunTest, InterfaceToolsStayOffTheDataPath) {
    // A question whose action would change the formula, and a macro output after it.
    const std::string xml = runWorkflow(
        textInput("1", {"Id"}, "<r><c>1</c></r><r><c>2</c></r>") + formula("2", "Next", "[Id] + 10") +
            runTool("3", "AlteryxGuiToolkit.Questions.TextBox.TextBox", "<Default>x</Default>") +
            runTool("4", "AlteryxGuiToolkit.Action.Action", "<Mode>Update</Mode>") + sortBy("5", "Id", "Descending") +
            runTool("6", "AlteryxBasePluginsGui.MacroOutput.MacroOutput", "<Name>Output</Name>"),
        runLink("1", "2") + runLink("3", "4", "Question", "Question") + runLink("4", "2", "Action", "Action") +
            runLink("2", "5") + runLink("5", "6"));
    const auto result = importAndRun(xml);
    EXPECT_EQ(rowsOf("Task005"), (TableLines{"2|12", "1|11"}));
    std::vector<std::string> ids;
    for (const auto& task : result.flow["tasks"]) ids.push_back(task["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"Task001", "Task002", "Task005"}));
    EXPECT_EQ(result.flow["connections"].size(), 2u);
    EXPECT_EQ(result.commentCount, 0);
    const std::pair<const char*, std::string> lost[] = {
        {"3", "Interface tool — the question the app or macro asks when it runs, and the settings its answer "
              "changes, are not converted; the tools keep the values saved in the workflow. Its connections to "
              "ToolID 4 are left out."},
        {"4", "Interface tool — the question the app or macro asks when it runs, and the settings its answer "
              "changes, are not converted; the tools keep the values saved in the workflow. Its connections to "
              "ToolID 3, 2 are left out."},
        {"6", "Macro Output — the rows a macro hands back are not converted; they stay in the table of the tool "
              "that fed it. Its connections to ToolID 5 are left out."},
    };
    for (const auto& [id, note] : lost) {
        const AlteryxImportMappingRow* row = rowOfTool(result, id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->outcome, AlteryxImportOutcome::cannotMap) << id;
        EXPECT_FALSE(row->taskId) << id;
        EXPECT_EQ(row->note, note) << id;
    }
}

TEST(AlteryxConvertedFlowTest, AMacroInputFeedsNothingAndSaysSo) {
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(
        runWorkflow(runTool("1", "AlteryxBasePluginsGui.MacroInput.MacroInput", "<Name>Input</Name>") + sortBy("2", "A"),
                    runLink("1", "2")),
        "x");
    ASSERT_EQ(result.flow["tasks"].size(), 1u);
    EXPECT_EQ(result.flow["tasks"][0]["id"], "Task002");
    EXPECT_TRUE(result.flow["connections"].empty());
    const AlteryxImportMappingRow* row = rowOfTool(result, "1");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->outcome, AlteryxImportOutcome::cannotMap);
    EXPECT_THAT(row->note, HasSubstr("Macro Input — the rows a macro is given when it runs are not converted"));
    EXPECT_THAT(row->note, HasSubstr("Its connections to ToolID 2 are left out."));
}

TEST(AlteryxConvertedFlowTest, TheReviewCountsFollowWhatWasConvertedFaithfully) {
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(
        runWorkflow(textInput("1", {"First", "Last", "Amount"}, "<r><c>a</c><c>b</c><c>5</c></r>") +
                        runTool("2", "AlteryxBasePluginsGui.Filter.Filter", "<Expression>[Amount] &gt; 1</Expression>") +
                        formula("3", "Full", "[First] + [Last]") + sortBy("4", "Full") +
                        runTool("5", "AlteryxBasePluginsGui.DbFileInput.DbFileInput", "<File>in.csv</File>") +
                        formula("6", "Both", "[A] + [B]") +
                        runTool("7", "AlteryxBasePluginsGui.MacroOutput.MacroOutput", "") +
                        runTool("8", "AlteryxGuiToolkit.Questions.DropDown.DropDown", "") +
                        runTool("9", "AlteryxGuiToolkit.Action.Action", "") +
                        runTool("10", "AlteryxGuiToolkit.TextBox.TextBox", ""),
                    runLink("1", "2") + runLink("2", "3", "True") + runLink("3", "4") + runLink("5", "6") +
                        runLink("4", "7") + runLink("8", "9", "Question", "Question") +
                        runLink("9", "2", "Action", "Action")),
        "x");
    const std::pair<const char*, AlteryxImportOutcome> outcomes[] = {
        {"1", AlteryxImportOutcome::needsAttention}, {"2", AlteryxImportOutcome::mappedDirect},
        {"3", AlteryxImportOutcome::mappedDirect},   {"4", AlteryxImportOutcome::mappedDirect},
        {"5", AlteryxImportOutcome::needsAttention}, {"6", AlteryxImportOutcome::needsAttention},
        {"7", AlteryxImportOutcome::cannotMap},      {"8", AlteryxImportOutcome::cannotMap},
        {"9", AlteryxImportOutcome::cannotMap},      {"10", AlteryxImportOutcome::ignored},
    };
    ASSERT_EQ(result.rows.size(), std::size(outcomes));
    for (const auto& [id, outcome] : outcomes) {
        ASSERT_NE(rowOfTool(result, id), nullptr) << id;
        EXPECT_EQ(rowOfTool(result, id)->outcome, outcome) << id << ": " << rowOfTool(result, id)->note;
    }
    const auto stats = AlteryxImportSummaryStats::fromRows(result.rows);
    EXPECT_EQ(stats.mappedDirectCount, 3u);
    EXPECT_EQ(stats.reviewCount(), 7u);
    EXPECT_EQ(stats.cannotMapCount, 3u);
    // Six tasks are placed; none is a Comment stub.
    EXPECT_EQ(result.taskCount, 6);
    EXPECT_EQ(result.commentCount, 0);
}

}  // namespace
}  // namespace fernhollow
