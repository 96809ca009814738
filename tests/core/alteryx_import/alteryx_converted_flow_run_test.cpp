// Small workflows converted, stored and run as the page does it; their tables are compared with
// the rows the workflow itself gives.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_function_table.h"
#include "core/alteryx_import/alteryx_text_input_table.h"
#include "core/alteryx_import/alteryx_to_qxj_converter.h"
#include "core/cli/batch_workflow_loader.h"
#include "core/duckdb/flow_document.h"
#include "core/field_propagation/field_propagation_error_manager.h"
#include "core/stored_flow/flow_document_loader.h"
#include "core/page/workflow_import_validator.h"
#include "core/run_control/flow_run_job.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/sql_executor/executor_project_fixture.h"
#include "core/utils/config_text.h"
#include "core/importers/file_importer_registration.h"
#include "core/importers/xlsx_test_writer.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using TableLines = std::vector<std::string>;
using ::testing::HasSubstr;
using ::testing::Not;

// The configuration is put in as it is, so callers must pass finished XML with characters such as
// < and > escaped. The plugin name tells the converter which tool it has. All nodes sit at 0,0, so
// nothing in these tests can rest on the canvas position.
std::string runTool(const std::string& id, const std::string& plugin, const std::string& configuration) {
    return R"(<Node ToolID=")" + id + R"("><GuiSettings Plugin=")" + plugin +
           R"("><Position x="0" y="0"/></GuiSettings><Properties><Configuration>)" + configuration +
           "</Configuration></Properties></Node>";
}

// The cells of a row belong to the fields by position, which is why an empty cell is written as
// <c/> and not left out. The data is given as ready-made <r> and <c> elements.
std::string textInput(const std::string& id, const std::vector<std::string>& fields, const std::string& data) {
    std::string xml = "<Fields>";
    for (const auto& field : fields) xml += R"(<Field name=")" + field + R"("/>)";
    return runTool(id, "AlteryxBasePluginsGui.TextInput.TextInput", xml + "</Fields><Data>" + data + "</Data>");
}

// The defaults fit a tool with one output and one input. Tools with several anchors need them
// named: a Filter gives "True" and "False", a Join takes "Left" and "Right" and gives "Join",
// "Left" and "Right".
std::string runLink(const std::string& from, const std::string& to, const std::string& port = "Output",
                    const std::string& into = "Input") {
    return R"(<Connection><Origin ToolID=")" + from + R"(" Connection=")" + port + R"("/><Destination ToolID=")" +
           to + R"(" Connection=")" + into + R"("/></Connection>)";
}

// The XML declaration has to be the first thing in the text, so the document is put together here
// in one piece. Passing an empty string for the connections gives a workflow of unconnected tools.
std::string runWorkflow(const std::string& nodes, const std::string& connections) {
    return "<?xml version=\"1.0\"?>\n<AlteryxDocument yxmdVer=\"2023.1\"><Nodes>" + nodes +
           "</Nodes><Connections>" + connections + "</Connections></AlteryxDocument>";
}

// Many flows below end in a Sort, because the tests compare tables line by line and the Sort
// settles the order of the rows. It also gives an output a table of its own that can be read
// afterwards.
std::string sortBy(const std::string& id, const std::string& field, const std::string& order = "Ascending") {
    return runTool(id, "AlteryxBasePluginsGui.Sort.Sort",
                   R"(<SortInfo><Field field=")" + field + R"(" order=")" + order + R"("/></SortInfo>)");
}

// Holds one project database per test and the flow last loaded. importAndRun goes all the way and
// expects success; loadAsStored only prepares the flow, so that a test can watch a run stop,
// change settings and then run again. Text Input tables are created at import, not by the run, so
// a test that imports a second workflow into the same project drops the old Task..._Run tables
// first.
class AlteryxConvertedFlowRunTest : public ::testing::Test {
protected:
    // Converts, scopes, checks, creates the Text Input tables and runs the whole flow.
    AlteryxToQxjResult importAndRun(const std::string& xml,
                                    const std::optional<std::filesystem::path>& workflowFolder = std::nullopt) {
        // The result is kept as the converter gave it, and the scoping below works on a copy of
        // its flow. Tests can therefore look at unscoped task data in the returned value.
        AlteryxToQxjResult result = AlteryxToQxjWorkflowConverter::convertXml(xml, "x", workflowFolder);
        Json flow = result.flow;
        flow["workflowName"] = "Run";
        // Scoping has to come before the create statements and the loading: both read the checked
        // document, so the created table and the Open Table task agree on a name such as
        // Task001_Run.
        applyFlowScopedTextInputTableNames(flow, "Run");
        const auto checked = WorkflowImportValidator::validateAndSanitize(flow, ImportSource::assistant);
        // A function that returns a value cannot use the ASSERT macros, so a failed check is
        // recorded here and the import goes on.
        EXPECT_TRUE(checked.isValid()) << ::testing::PrintToString(checked.errors);
        for (const auto& statement : textInputCreateStatements(checked.document)) {
            project.manager().execute(statement.sql);
        }
        LoadedFlow loaded = FlowDocumentLoader::loadDocument(checked.document);
        snapshot_ = FlowRunSnapshot{};
        snapshot_.tasks = loaded.tasks;
        snapshot_.connections = loaded.connectors;
        snapshot_.projectDatabasePath = project.path();
        snapshot_.flowId = "F1";
        runAgain();
        return result;
    }

    // The converted flow scoped, checked, its Text Input tables created, then stored and read back
    // as a saved flow is, ready to run.
    void loadAsStored(const AlteryxToQxjResult& result) {
        // Unlike importAndRun, this sends the flow through its stored text form before loading it,
        // so a setting lost in saving would show up in the run. Nothing is run here. A failed
        // ASSERT leaves only this function, and the calling test continues.
        Json flow = result.flow;
        applyFlowScopedTextInputTableNames(flow, "Run");
        const auto checked = WorkflowImportValidator::validateAndSanitize(flow, ImportSource::assistant);
        ASSERT_TRUE(checked.isValid());
        for (const auto& statement : textInputCreateStatements(checked.document)) {
            project.manager().execute(statement.sql);
        }
        const LoadedFlow imported = FlowDocumentLoader::loadDocument(checked.document);
        // Build, serialize, decode and load again: from here on the snapshot holds only what the
        // stored document carried.
        LoadedFlow loaded = FlowDocumentLoader::loadDocument(FlowDocument::decode(
            FlowDocument::serialize(FlowDocument::build(imported.tasks, imported.connectors, 4, std::nullopt))));
        snapshot_ = FlowRunSnapshot{};
        snapshot_.tasks = loaded.tasks;
        snapshot_.connections = loaded.connectors;
        snapshot_.projectDatabasePath = project.path();
        snapshot_.flowId = "F1";
    }

    // The imported flow run once more, over its tables as they are now.
    void runAgain() {
        // Uses the snapshot as it stands, so rows changed in the input tables or settings edited
        // in the snapshot take effect. The report is kept for tests that look at its message or
        // its warnings.
        lastReport_ = runOnce();
        EXPECT_EQ(lastReport_.outcome, RunOutcome::success) << lastReport_.message;
    }

    // Runs the snapshot without judging the outcome, which makes it the call for runs that are
    // meant to stop. Each call has its own run control, and the run has to be begun before the job
    // exists because the job takes the request. Without a request an empty report comes back and
    // nothing is run.
    FlowRunReport runOnce() {
        PageRunControl control;
        const auto request = control.beginRun();
        EXPECT_TRUE(request);
        if (!request) return {};
        FlowRunJob job(snapshot_, *request);
        FlowRunReport report = job.run(project.manager(), [](const std::string&, TaskStatus) {},
                                       [](const std::string&) {});
        control.endRun();
        return report;
    }

    // Every row of the table as "a|b|c", NULL as "∅", in the table's order; a task's table by the
    // name the flow gives it.
    TableLines rowsOf(const std::string& table) {
        TableLines out;
        // The query has no ORDER BY, so the lines show the order in which the rows lie in the
        // table. The "F1" must be the flowId set in the snapshot, or the name would point to
        // another flow's table.
        for (const auto& row : project.manager().query("SELECT * FROM \"" + flowTaskTableName(table, "F1") + "\"")) {
            std::string line;
            for (std::size_t i = 0; i < row.size(); ++i) {
                const auto& value = row.value(i);
                if (i) line += '|';
                // NULL and empty text have to look different: "Nil|∅|" is a row with a NULL in the
                // second column and empty text in the third.
                line += isNull(value) ? std::string("∅") : dbValueText(value);
            }
            out.push_back(line);
        }
        return out;
    }

    testing::ExecutorProject project;
    // The flow that runOnce runs. Tests play the part of the user by changing a task's inputData
    // here between two runs.
    FlowRunSnapshot snapshot_;
    FlowRunReport lastReport_;
};

TEST_F(AlteryxConvertedFlowRunTest, TextInputEmptyCellsStayInTheirColumnsAndNumbersSortAsNumbers) {
    const std::string xml = runWorkflow(
        textInput("1", {"Vendor", "Amount", "Note"},
                  "<r><c>Acme</c><c>120</c><c/></r><r><c/><c>80</c><c>late</c></r>"
                  "<r><c>Zed</c><c>9</c><c>x</c></r><r><c>Nil</c><c/><c/></r>") +
            sortBy("2", "Amount", "Descending"),
        runLink("1", "2"));
    importAndRun(xml);
    // An empty cell follows the type of its column: in the text columns Vendor and Note it becomes
    // empty text, in the numeric column Amount it becomes NULL.
    EXPECT_EQ(rowsOf("Task001_Run"), (TableLines{"Acme|120|", "|80|late", "Zed|9|x", "Nil|∅|"}));
    EXPECT_EQ(project.scalar("SELECT typeof(\"Amount\") FROM \"Task001_Run\" LIMIT 1"), "BIGINT");
    // The values are joined in table order. Sorted downwards as numbers they give 120, 80, 9;
    // sorted as text they would give 9, 80, 120.
    EXPECT_EQ(project.scalar("SELECT string_agg(coalesce(CAST(\"Amount\" AS VARCHAR), '∅'), ',') FROM \"" + flowTaskTableName("Task002", "F1") + "\" "
                             "WHERE \"Amount\" IS NOT NULL"),
              "120,80,9");
}

TEST(AlteryxConvertedFlowTest, TextInputValuesBeyondTheColumnsAreCounted) {
    // One column is named. The first row has one cell too many and the second has two, which makes
    // the three values the review counts.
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
    // The row with the empty amount goes with the False rows. In SQL, NULL > 100 is NULL and so is
    // its negation, so a condition that merely negates the first would lose row C from both
    // outputs.
    EXPECT_EQ(rowsOf("Task003"), (TableLines{"A|150", "D|101"}));
    EXPECT_EQ(rowsOf("Task004"), (TableLines{"B|50", "C|∅"}));
    ASSERT_EQ(result.rows.size(), 4u);
    // A Filter with both outputs in use becomes two tasks, Task002 and Task002_False, but keeps
    // one review row. That is why there are four rows for five tasks.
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
    // Only the conversion is of interest here, so nothing is run. The workflow connects all three
    // outputs of the Join, and the test looks at which of them turn into connections of the flow.
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(xml, "x");
    std::vector<std::string> fromJoin;
    for (const auto& connection : result.flow["connections"]) {
        if (connection["sourceTaskId"] == "Task003") fromJoin.push_back(connection["targetTaskId"]);
    }
    // Only the Sort on the "Join" output is wired. Wiring the other two as well would hand them
    // the joined rows as if these were the unjoined ones.
    EXPECT_EQ(fromJoin, (std::vector<std::string>{"Task004"}));
    // The review rows follow the order of the tools in the workflow, so index 2 is tool 3.
    const auto& join = result.rows[2];
    EXPECT_EQ(join.toolId, "3");
    EXPECT_EQ(join.outcome, AlteryxImportOutcome::needsAttention);
    EXPECT_THAT(join.note, HasSubstr("Left → ToolID 5, Right → ToolID 6"));
}

TEST_F(AlteryxConvertedFlowRunTest, ByteOrderMarkAndRepeatedToolIdsImportEveryTool) {
    // The byte order mark stands before the XML declaration. Two tools carry the id 1, while the
    // connection names only "1" as its origin.
    const std::string xml =
        "\xEF\xBB\xBF" + runWorkflow(textInput("1", {"A"}, "<r><c>x</c></r>") +
                                         textInput("1", {"B"}, "<r><c>y</c></r>") +
                                         sortBy("2", "A"),
                                     runLink("1", "2"));
    const auto result = importAndRun(xml);
    EXPECT_EQ(rowsOf("Task001_Run"), (TableLines{"x"}));
    // The second tool with id 1 gets the free number 3, as 2 is taken. The connection from "1"
    // stays with the first one, so Task002 reads "x" and not "y".
    EXPECT_EQ(rowsOf("Task003_Run"), (TableLines{"y"}));
    EXPECT_EQ(rowsOf("Task002"), (TableLines{"x"}));
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_EQ(result.rows[1].toolId, "3");
    EXPECT_EQ(result.rows[1].outcome, AlteryxImportOutcome::needsAttention);
    EXPECT_THAT(result.rows[1].note, HasSubstr("ToolID 1 is used by more than one tool"));
}

// A tool with no counterpart becomes a Comments stub that keeps its connections. When nothing feeds
// it, the tasks after it have no table to read: their run stops there and says so, and never reads
// a table of the same name from another flow or of the user's; the field errors name why.
TEST_F(AlteryxConvertedFlowRunTest, TasksAfterAnUnmappedSourceToolReadNoTableOfAnotherFlow) {
    const std::string xml = runWorkflow(
        textInput("1", {"Vendor"}, "<r><c>b</c></r><r><c>a</c></r>") + sortBy("2", "Vendor") +
            runTool("3", "AlteryxConnectorGui.Warehouse.Warehouse", "<Query>SELECT 1</Query>") + sortBy("4", "Vendor"),
        runLink("1", "2") + runLink("3", "4"));
    // The steps of importAndRun are written out here because the two decoy tables must exist
    // before the run, the fields are refreshed from the database, and the run is expected to fail.
    AlteryxToQxjResult result = AlteryxToQxjWorkflowConverter::convertXml(xml, "x");
    ASSERT_EQ(result.rows.size(), 4u);
    ASSERT_EQ(result.rows[2].taskLabel, "Task003 · Comments");
    // Tables by the names a reader of the stub could meet: its bare name, and its task in another flow.
    project.manager().execute("CREATE TABLE \"Task003\" AS SELECT 'user' AS \"Vendor\"");
    // The same task name under flow F2 gives a table whose name differs from this flow's only in
    // the flow's part. A reader that searched by the beginning of the name would find it.
    project.manager().execute("CREATE TABLE \"" + flowTaskTableName("Task003", "F2") + "\" AS SELECT 'other' AS \"Vendor\"");
    Json flow = result.flow;
    applyFlowScopedTextInputTableNames(flow, "Run");
    const auto checked = WorkflowImportValidator::validateAndSanitize(flow, ImportSource::assistant);
    ASSERT_TRUE(checked.isValid());
    for (const auto& statement : textInputCreateStatements(checked.document)) project.manager().execute(statement.sql);
    LoadedFlow loaded = FlowDocumentLoader::loadDocument(checked.document);
    // The callback fills in the fields of a table-reading task from the table that its inputData
    // names. The field errors checked below depend on the refresh having passed those fields on
    // along the connectors.
    FlowDocumentLoader::refreshFields(loaded.tasks, loaded.connectors, [this](AnalyticsTask& task) {
        task.setOutputFields(BatchWorkflowLoader::loadTableFields(project.manager(), task.inputData));
    });
    std::vector<std::string> errors;
    for (const auto& item : FieldPropagationErrorManager::fieldErrors(loaded.tasks)) {
        errors.push_back(item.taskId + ": " + item.reason);
    }
    EXPECT_THAT(errors, ::testing::Contains("Task004: no fields reach it from Task003 (Comments)"));
    // Task002 has a real source, so it must not be reported along with Task004.
    EXPECT_THAT(errors, ::testing::Not(::testing::Contains(::testing::StartsWith("Task002"))));

    snapshot_.tasks = loaded.tasks;
    snapshot_.connections = loaded.connectors;
    snapshot_.projectDatabasePath = project.path();
    snapshot_.flowId = "F1";
    const FlowRunReport report = runOnce();
    EXPECT_EQ(report.outcome, RunOutcome::error);
    EXPECT_EQ(report.result.failedTaskName, std::optional<std::string>("Task004"));
    ASSERT_TRUE(report.result.firstError);
    EXPECT_THAT(*report.result.firstError,
                HasSubstr("Task Task004 has no table to read: Task003 (Comments) has no input, so no rows reach it."));
    // The message must not offer the other flow's table either. The count below shows that Task004
    // made no table of its own before the run stopped.
    EXPECT_THAT(*report.result.firstError, ::testing::Not(HasSubstr("_F2")));
    EXPECT_EQ(project.scalar("SELECT count(*) FROM duckdb_tables() WHERE table_name = '" +
                             flowTaskTableName("Task004", "F1") + "'"),
              "0");
}

// The expression goes into an XML attribute, so a quote in it has to be written as &quot; and a
// comparison as &gt; or &lt;. Each field is declared as V_WString, also where the expression gives
// a number.
std::string formula(const std::string& id, const std::string& field, const std::string& expression) {
    return runTool(id, "AlteryxBasePluginsGui.Formula.Formula",
                   R"(<FormulaFields><FormulaField field=")" + field + R"(" expression=")" + expression +
                       R"(" size="20" type="V_WString"/></FormulaFields>)");
}

TEST_F(AlteryxConvertedFlowRunTest, ExpressionsComputeWhatTheWorkflowComputes) {
    // The quoted texts are chosen to look like code: "x!" holds an operator sign and 'not me' a
    // keyword. Both kinds of quotes appear, and what is inside them must come through the
    // translation unchanged.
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
    // The simple filter keeps amounts above 10: Ann with 5 goes, Bob with 50 and Di with 20 stay.
    // 20 also lies above the 10 of the ELSEIF and not above 100, hence "mid".
    EXPECT_EQ(rowsOf("Task006"), (TableLines{"b|Bob|50|mid|-", "a|Di|20|mid|Di!"}));
    for (const auto& row : result.rows) {
        EXPECT_NE(row.outcome, AlteryxImportOutcome::cannotMap) << row.toolId;
    }
}

TEST(AlteryxConvertedFlowTest, AnUnreadableSimpleFilterIsNotItsAnnotation) {
    // The operator Between comes without operands, so no condition can be formed. The annotation
    // reads like one, but it is free text and must not end up as the filter.
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(
        runWorkflow(R"(<Node ToolID="5"><GuiSettings Plugin="AlteryxBasePluginsGui.Filter.Filter"/><Properties>)"
                    "<Configuration><Mode>Simple</Mode><Simple><Operator>Between</Operator><Field>Amount</Field>"
                    "</Simple></Configuration><Annotation><DefaultAnnotationText>Amount above ten"
                    "</DefaultAnnotationText></Annotation></Properties></Node>",
                    ""),
        "x");
    ASSERT_EQ(result.rows.size(), 1u);
    // The empty filter lets every row pass, which is why the review has to ask for attention.
    EXPECT_EQ(result.flow["tasks"][0]["filter"], "");
    EXPECT_EQ(result.rows[0].outcome, AlteryxImportOutcome::needsAttention);
    EXPECT_EQ(result.rows[0].note, "Filter condition could not be read — every row would pass; set the condition.");
}

// The "*Unknown" entry, when selected, lets fields through that the list does not name. Callers
// therefore only list the fields whose type they change.
std::string selectTypes(const std::string& id, const std::string& entries) {
    return runTool(id, "AlteryxBasePluginsGui.AlteryxSelect.AlteryxSelect",
                   "<SelectFields>" + entries + R"(<SelectField field="*Unknown" selected="True"/></SelectFields>)");
}

// Gives a pointer into result.rows, so the result has to outlive it; do not pass a temporary. A
// tool without a review row gives null, which a caller has to check before reading the row.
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
    // Each "+" follows the types: N1 is text by now, so "1" and "Lee" give "1Lee", while N2 is
    // still a number and 2 + 2 gives 4. The same holds on Bob's row with 10Ray and 40.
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
    // The "+" between A and B could be an addition or a joining of text. The converter keeps the
    // addition and asks the user, so the tool cannot count as mapped directly.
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
    // The run itself shows that the interface tools are out of the way: with the action still
    // wired into the Formula, tool 2 would have a second input beside the Text Input.
    const auto result = importAndRun(xml);
    EXPECT_EQ(rowsOf("Task005"), (TableLines{"2|12", "1|11"}));
    std::vector<std::string> ids;
    for (const auto& task : result.flow["tasks"]) ids.push_back(task["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"Task001", "Task002", "Task005"}));
    // Five connections go in and two come out, from 1 to 2 and from 2 to 5. The three that touch
    // tools 3, 4 or 6 are left out, and no Comments stub takes the place of those tools.
    EXPECT_EQ(result.flow["connections"].size(), 2u);
    EXPECT_EQ(result.commentCount, 0);
    // Each note lists the tools at the other end of the lost connections in the order the workflow
    // gives them. Tool 4 is first reached from 3 and then leads to 2, hence "3, 2".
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
    // The macro input gets no task, so the Sort is the only one and has nothing before it. The
    // review row of the macro input names the lost connection.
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
    // Tools 8 and 10 are both from the interface kit but end differently: the plugin with
    // "Questions" in its name cannot be mapped, the plain TextBox is ignored. Tool 6 adds two
    // fields of unknown type and needs attention, while tool 3 joins two known text fields and
    // does not.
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
    // Whatever is not mapped directly counts for the review: three that need attention (1, 5, 6),
    // three that cannot be mapped (7, 8, 9) and the ignored one (10) make seven of the ten.
    EXPECT_EQ(stats.reviewCount(), 7u);
    EXPECT_EQ(stats.cannotMapCount, 3u);
    // Six tasks are placed; none is a Comment stub.
    EXPECT_EQ(result.taskCount, 6);
    EXPECT_EQ(result.commentCount, 0);
}

TEST_F(AlteryxConvertedFlowRunTest, CleanseRemovePunctuationRemovesPunctuationAndKeepsTheSpaces) {
    // The macro's boxes: 15 trims the ends, 70 removes punctuation; the others are off.
    std::string boxes = R"x(<Value name="List Box (11)">"Text"</Value>)x";
    // The boxes that are off are written out as "False" because the macro stores each box, on or
    // off. A reader that took the mere presence of a box as a yes would switch all of these on.
    for (const char* box : {"84", "117", "109", "122", "53", "58", "77"}) {
        boxes += std::string(R"x(<Value name="Check Box ()x") + box + R"x()">False</Value>)x";
    }
    boxes += R"x(<Value name="Check Box (15)">True</Value><Value name="Check Box (70)">True</Value>)x";
    // The plugin name is "Unknown", so the tool can only be recognised by the boxes in its
    // configuration.
    const std::string xml = runWorkflow(
        textInput("1", {"Id", "Text"},
                  "<r><c>1</c><c>  I used to love X. Until, all these!</c></r><r><c>2</c><c>a-b (c)</c></r>") +
            runTool("2", "Unknown", boxes) + sortBy("3", "Id"),
        runLink("1", "2") + runLink("2", "3"));
    const auto result = importAndRun(xml);
    // Punctuation goes without leaving a blank: "a-b" becomes "ab", while the space before "(c)"
    // was there already and stays. The two blanks at the start of the first text are removed by
    // the trimming.
    EXPECT_EQ(rowsOf("Task003"), (TableLines{"1|I used to love X Until all these", "2|ab c"}));
    ASSERT_NE(rowOfTool(result, "2"), nullptr);
    EXPECT_EQ(rowOfTool(result, "2")->outcome, AlteryxImportOutcome::mappedDirect);
}

TEST_F(AlteryxConvertedFlowRunTest, SplitToRowsMakesOneRowPerPiece) {
    const std::string xml = runWorkflow(
        textInput("1", {"Id", "Words"},
                  "<r><c>1</c><c>a|b|c</c></r><r><c>2</c><c>x</c></r><r><c>3</c><c/></r><r><c>4</c><c>p||q</c></r>") +
            runTool("2", "AlteryxBasePluginsGui.TextToColumns.TextToColumns",
                    R"(<Field>Words</Field><Delimeters value="|"/><NumFields value="1"/><SplitToRows value="True"/>)") +
            sortBy("3", "Id"),
        runLink("1", "2") + runLink("2", "3"));
    const auto result = importAndRun(xml);
    // An empty cell still gives one row, and "p||q" gives three, the middle one empty. The pieces
    // keep their order within a record after the Sort by Id.
    EXPECT_EQ(rowsOf("Task003"), (TableLines{"1|a", "1|b", "1|c", "2|x", "3|", "4|p", "4|", "4|q"}));
    // The input table is changed between two runs to show that the split is worked out anew by
    // each run and not fixed at import.
    project.manager().execute("UPDATE \"Task001_Run\" SET \"Words\" = 'y|z' WHERE \"Id\" = 2");
    project.manager().execute("INSERT INTO \"Task001_Run\" (\"Id\", \"Words\") VALUES (0, NULL)");
    runAgain();
    // The record with a NULL text keeps its one row, now with a NULL piece. Id 2 now gives two
    // rows in place of one.
    EXPECT_EQ(rowsOf("Task003"), (TableLines{"0|∅", "1|a", "1|b", "1|c", "2|y", "2|z", "3|", "4|p", "4|", "4|q"}));
    ASSERT_NE(rowOfTool(result, "2"), nullptr);
    EXPECT_EQ(rowOfTool(result, "2")->outcome, AlteryxImportOutcome::mappedDirect);
}

// The older form of a split to rows (no SplitToRows, one field, no root): a row per word, as the
// workflow writes them.
TEST_F(AlteryxConvertedFlowRunTest, AnOlderSplitToRowsFormMakesOneRowPerWord) {
    // The delimiter reaches the converter as the two characters backslash and s, since the string
    // is raw, and it splits at blanks. The three records hold 3, 1 and 2 words, which makes six
    // rows.
    const std::string xml = runWorkflow(
        textInput("1", {"Id", "text"}, "<r><c>1</c><c>the cat sat</c></r><r><c>2</c><c>on</c></r><r><c>3</c><c>a mat</c></r>") +
            runTool("2", "AlteryxBasePluginsGui.TextToColumns.TextToColumns",
                    R"(<Field>text</Field><Delimeters value="\s" /> <NumFields value="1" /> <Flags value="0" />)") +
            sortBy("3", "Id"),
        runLink("1", "2") + runLink("2", "3"));
    const auto result = importAndRun(xml);
    EXPECT_EQ(rowsOf("Task003"), (TableLines{"1|the", "1|cat", "1|sat", "2|on", "3|a", "3|mat"}));
    ASSERT_NE(rowOfTool(result, "2"), nullptr);
    EXPECT_EQ(rowOfTool(result, "2")->outcome, AlteryxImportOutcome::mappedDirect);
}

// A Union that sets its output order stacks its inputs in that order, named by the connections,
// whatever order the workflow lists the connections in.
TEST_F(AlteryxConvertedFlowRunTest, AUnionStacksItsInputsInItsOutputOrder) {
    // The name attribute is what the Union's output order refers to. runLink writes connections
    // without it, so this test needs its own helper.
    const auto named = [](const std::string& name, const std::string& from) {
        return R"(<Connection name=")" + name + R"("><Origin ToolID=")" + from +
               R"(" Connection="Output"/><Destination ToolID="4" Connection="Input"/></Connection>)";
    };
    // The connections are listed as #1, #3, #2. Stacking them as listed would put FOOTER before F1
    // and F2.
    const std::string xml = runWorkflow(
        textInput("1", {"Line"}, "<r><c>HEADER</c></r>") + textInput("2", {"Line"}, "<r><c>F1</c></r><r><c>F2</c></r>") +
            textInput("3", {"Line"}, "<r><c>FOOTER</c></r>") +
            runTool("4", "AlteryxBasePluginsGui.Union.Union",
                    R"(<ByName_ErrorMode>Warning</ByName_ErrorMode><Mode>ByName</Mode><SetOutputOrder value="True" />)"
                    "<OutputOrder><Connection>#1</Connection><Connection>#2</Connection><Connection>#3</Connection>"
                    "</OutputOrder>"),
        named("#1", "1") + named("#3", "3") + named("#2", "2"));
    const auto result = importAndRun(xml);
    // The Union's own table is read, with no Sort behind it, because a Sort would hide the order
    // this test is about.
    EXPECT_EQ(rowsOf("Task004"), (TableLines{"HEADER", "F1", "F2", "FOOTER"}));
    ASSERT_NE(rowOfTool(result, "4"), nullptr);
    EXPECT_THAT(rowOfTool(result, "4")->note, HasSubstr("inputs stacked in the tool's output order"));
}

// A task that cannot compute what the tool computes (a Cross Tab or a Summarize without groups
// would copy their input) stops the run with the review's words, until its settings are set.
TEST_F(AlteryxConvertedFlowRunTest, ToolsWithoutGroupsStopTheRunUntilTheirSettingsAreSet) {
    struct Case {
        const char* plugin;
        const char* configuration;
        const char* message;
        const char* settings;  // what the user sets
        TableLines rows;       // what the workflow gives
    };
    // For the Cross Tab, region S has no sale in February and gets NULL there. For the Summarize,
    // the last column is the number of rows: N has 3 + 4 = 7 from two rows, S has 10 from one.
    const Case cases[] = {
        {"AlteryxBasePluginsGui.CrossTab.CrossTab",
         R"(<HeaderField field="Month"/><DataField field="Sales"/><Methods><Method method="Sum"/></Methods>)",
         "Task Task002: No group fields were read; set them before running.", "Region|Month|Sales:sum",
         {"N|4|3", "S|∅|10"}},  // the months as columns, Feb before Jan
        {"AlteryxSpatialPluginsGui.Summarize.Summarize",
         R"(<SummarizeFields><SummarizeField field="Sales" action="Sum"/></SummarizeFields>)",
         "Task Task002: Without a Group By field the Summarize task copies its input, where Alteryx writes one row "
         "of totals: set the Group By fields before running.",
         "Region|Sales||1", {"N|7|2", "S|10|1"}},
    };
    for (const auto& c : cases) {
        const std::string xml = runWorkflow(
            textInput("1", {"Region", "Month", "Sales"},
                      "<r><c>N</c><c>Jan</c><c>3</c></r><r><c>N</c><c>Feb</c><c>4</c></r>"
                      "<r><c>S</c><c>Jan</c><c>10</c></r>") +
                runTool("2", c.plugin, c.configuration) + sortBy("3", "Region"),
            runLink("1", "2") + runLink("2", "3"));
        AlteryxToQxjResult result = AlteryxToQxjWorkflowConverter::convertXml(xml, "x");
        // The flow goes through its stored form before the first run, so the stop has to survive
        // saving and loading.
        loadAsStored(result);
        const FlowRunReport stopped = runOnce();
        EXPECT_EQ(stopped.outcome, RunOutcome::error) << c.plugin;
        EXPECT_EQ(stopped.result.failedTaskName, std::optional<std::string>("Task002")) << c.plugin;
        ASSERT_TRUE(stopped.result.firstError) << c.plugin;
        EXPECT_THAT(*stopped.result.firstError, HasSubstr(c.message));
        ASSERT_NE(rowOfTool(result, "2"), nullptr);
        // The note holds the message without the prefix "Task Task002: ". That prefix is 14
        // characters long; cutting 15 also drops the first letter, so the comparison does not
        // depend on whether it is a capital.
        EXPECT_THAT(rowOfTool(result, "2")->note, HasSubstr(std::string(c.message).substr(15)));

        // Filling in the groups is all the user does. The same snapshot then runs through without
        // another conversion.
        for (auto& task : snapshot_.tasks) {
            if (task.id == "Task002") task.inputData = c.settings;
        }
        runAgain();
        EXPECT_EQ(rowsOf("Task003"), c.rows) << c.plugin;
        // The next case creates Task001_Run again at import, so the table has to go before it.
        project.manager().execute("DROP TABLE \"Task001_Run\"");
    }
}

// A letter substitution: each letter is replaced once, never a letter a pair already wrote (E->R
// then R->A leave "R" for an "E"), and a word no pair matches stays as it is. The review says so.
TEST_F(AlteryxConvertedFlowRunTest, FindReplaceOfManyPairsReplacesEachPlaceOnce) {
    // The pairs are picked so that the result of one is the search text of another: L gives W, and
    // W gives J. In the tool, the input "Targets" brings the texts and "Source" brings the table
    // of pairs.
    const std::string xml = runWorkflow(
        textInput("1", {"Id", "Word"},
                  "<r><c>1</c><c>HELLO WORLD</c></r><r><c>2</c><c>ZOO</c></r><r><c>3</c><c>quay</c></r>") +
            textInput("2", {"Find", "Repl"},
                      "<r><c>H</c><c>S</c></r><r><c>E</c><c>R</c></r><r><c>L</c><c>W</c></r>"
                      "<r><c>O</c><c>X</c></r><r><c>W</c><c>J</c></r><r><c>R</c><c>A</c></r>") +
            runTool("3", "AlteryxBasePluginsGui.FindReplace.FindReplace",
                    "<FieldFind>Word</FieldFind><FieldSearch>Find</FieldSearch><ReplaceFoundField>Repl"
                    "</ReplaceFoundField><FindMode>FindAny</FindMode><ReplaceMode>Replace</ReplaceMode>"
                    R"(<ReplaceMultipleFound value="True"/>)") +
            sortBy("4", "Id"),
        runLink("1", "3", "Output", "Targets") + runLink("2", "3", "Output", "Source") + runLink("3", "4"));
    const auto result = importAndRun(xml);
    // Letter by letter HELLO becomes S, R, W, W, X. Applying the pairs one after the other over
    // the whole word would turn the new W into J and the new R into A and give SAJJX.
    EXPECT_EQ(rowsOf("Task004"), (TableLines{"1|SRWWX JXAWD", "2|ZXX", "3|quay"}));
    ASSERT_NE(rowOfTool(result, "3"), nullptr);
    EXPECT_THAT(rowOfTool(result, "3")->note, HasSubstr("Multiple found items are replaced in one pass, as the tool does"));
}

// An output beside the workflow, with the workflow's delimiter; an ending the task cannot write is
// reviewed, not "mapped directly".
TEST_F(AlteryxConvertedFlowRunTest, OutputsWriteBesideTheWorkflowWithItsDelimiter) {
    // The paths in the two outputs are relative, so they are resolved against this folder, which
    // importAndRun passes on as the workflow's place. The folder "out" is created beforehand.
    const std::filesystem::path folder = project.dir() / "workflows";
    std::filesystem::create_directories(folder / "out");
    auto output = [](const std::string& id, const std::string& file, const std::string& delimiter) {
        return runTool(id, "AlteryxBasePluginsGui.DbFileOutput.DbFileOutput",
                       R"(<File value=")" + file + R"("/><FormatSpecificOptions><Delimeter>)" + delimiter +
                           "</Delimeter></FormatSpecificOptions>");
    };
    // One path is written with a backslash and the other with a slash; both have to lead into
    // "out".
    const std::string xml = runWorkflow(textInput("1", {"Id", "Name"}, "<r><c>1</c><c>a,b</c></r>") +
                                            output("2", R"(out\ledger.csv)", "|") + output("3", "out/notes.txt", ","),
                                        runLink("1", "2") + runLink("1", "3"));
    const auto result = importAndRun(xml, folder);
    std::ifstream written(folder / "out" / "ledger.csv");
    std::stringstream text;
    text << written.rdbuf();
    // With "|" as the delimiter the comma in "a,b" is ordinary text, so the value is written
    // without quotes.
    EXPECT_EQ(text.str(), "Id|Name\n1|a,b\n");
    ASSERT_NE(rowOfTool(result, "2"), nullptr);
    EXPECT_EQ(rowOfTool(result, "2")->outcome, AlteryxImportOutcome::mappedDirect);
    ASSERT_NE(rowOfTool(result, "3"), nullptr);
    // An ending of .txt cannot be written by the task, which makes notes.csv instead. The change
    // of name is enough to ask for a review.
    EXPECT_EQ(rowOfTool(result, "3")->outcome, AlteryxImportOutcome::needsAttention);
    EXPECT_THAT(rowOfTool(result, "3")->note, HasSubstr("the converted task writes notes.csv"));
}

// A flat file written after a Select: the review says which file the run writes and every way it
// differs from the tool's, and the run writes that file.
TEST_F(AlteryxConvertedFlowRunTest, AFlatFileOutputNamesTheFileWrittenAndEveryDifference) {
    const std::filesystem::path folder = project.dir() / "workflows";
    std::filesystem::create_directories(folder);
    // The workflow writes to ..\DATA, so the target lies beside the workflow's folder and not in
    // it.
    std::filesystem::create_directories(project.dir() / "DATA");
    const std::string xml = runWorkflow(
        textInput("1", {"Line", "A", "B", "C", "D"},
                  "<r><c>HDR 2026</c><c>1</c><c>2</c><c>3</c><c>4</c></r><r><c>TRL 1</c><c>5</c><c>6</c><c>7</c><c>8</c></r>") +
            runTool("2", "AlteryxBasePluginsGui.AlteryxSelect.AlteryxSelect",
                    R"(<OrderChanged value="False"/><SelectFields><SelectField field="Line" selected="True"/>)"
                    R"(<SelectField field="A" selected="False"/><SelectField field="B" selected="False"/>)"
                    R"(<SelectField field="C" selected="False"/><SelectField field="D" selected="False"/>)"
                    R"(<SelectField field="*Unknown" selected="True"/></SelectFields>)") +
            runTool("3", "AlteryxBasePluginsGui.DbFileOutput.DbFileOutput",
                    R"(<File FileFormat="0">..\DATA\GeneratedFlatFile.flat</File><Passwords/><FormatSpecificOptions>)"
                    "<LineEndStyle>CRLF</LineEndStyle><Delimeter>\\0</Delimeter><ForceQuotes>False</ForceQuotes>"
                    "<HeaderRow>False</HeaderRow><CodePage>28591</CodePage></FormatSpecificOptions>"),
        runLink("1", "2") + runLink("2", "3"));
    const auto result = importAndRun(xml, folder);
    // The expected path has no ".." and uses forward slashes, the form in which both the run
    // message and the review write it.
    const std::string written = (project.dir() / "DATA" / "GeneratedFlatFile.csv").lexically_normal().generic_string();
    EXPECT_THAT(lastReport_.message, HasSubstr(" Written: " + written + "."));
    const AlteryxImportMappingRow* row = rowOfTool(result, "3");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->outcome, AlteryxImportOutcome::needsAttention);
    // The parts are looked for one by one, so the test fixes that each difference is named but not
    // how they are strung together.
    for (const std::string& part :
         {"Alteryx writes a .flat file here (GeneratedFlatFile.flat); the converted task writes delimited text to " +
              written + ".",
          std::string("each record as one field without a delimiter, the task separates the fields by commas"),
          std::string("Alteryx writes no header row, the task writes one"),
          std::string("Alteryx writes code page 28591, the task UTF-8"),
          std::string("Alteryx ends lines with CRLF, the task with LF"),
          std::string("The Select before it (ToolID 2) drops A, B, C, D, which the converted Select keeps")}) {
        EXPECT_THAT(row->note, HasSubstr(part));
    }
    // The workflow does not force quotes, which is no difference from the task, so the review must
    // not mention them.
    EXPECT_THAT(row->note, ::testing::Not(HasSubstr("quotes")));
    // The file the review names, as the review says it is written.
    std::ifstream file(written, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // The columns A to D are in the file although the workflow drops them, just as the note on the
    // Select says. The header row and the commas match the other notes.
    EXPECT_EQ(text.str(), "Line,A,B,C,D\nHDR 2026,1,2,3,4\nTRL 1,5,6,7,8\n");
}

// Alteryx declares every workbook number a Double: each such column keeps 15 decimals whatever the
// workbook at hand holds, whole numbers, fractions or no number at all, so the next period's
// workbook loses no fraction. The review says nothing of whole-number columns.
TEST_F(AlteryxConvertedFlowRunTest, WorkbookDoubleColumnsKeepTheirDecimalsWhateverTheWorkbookHolds) {
    registerFileImporters();  // as the application does at its start
    const std::filesystem::path folder = project.dir() / "workflows";
    std::filesystem::create_directories(folder);
    // With the attribute t="s" the value is an index into the shared strings; without it the cell
    // holds the number itself.
    const auto cell = [](const std::string& ref, const std::string& value, const std::string& attrs = "") {
        return "<c r=\"" + ref + "\"" + attrs + "><v>" + value + "</v></c>";
    };
    // Writes the same file again with another value in A2. Column D has a header, the shared
    // string 5, but no cell below it, so it is the column without numbers.
    const auto writeWorkbook = [&](const std::string& code) {
        testing::XlsxTestWriter()
            .sharedStrings({"<t>Code</t>", "<t>Rate</t>", "<t>Name</t>", "<t>a</t>", "<t>b</t>", "<t>Spare</t>"})
            .sheet({"Sheet1",
                    "<row r=\"1\">" + cell("A1", "0", " t=\"s\"") + cell("B1", "1", " t=\"s\"") + cell("C1", "2", " t=\"s\"") +
                        cell("D1", "5", " t=\"s\"") + "</row><row r=\"2\">" + cell("A2", code) + cell("B2", "1.5") +
                        cell("C2", "3", " t=\"s\"") + "</row><row r=\"3\">" + cell("A3", "4") + cell("B3", "2") +
                        cell("C3", "4", " t=\"s\"") + "</row>",
                    "", "A1:D3"})
            .write((folder / "Sales.xlsx").string());
    };
    writeWorkbook("100");
    // Each declared field repeats the file and sheet as its source, which marks it as a column of
    // the workbook.
    const std::string source = "File: " + (folder / "Sales.xlsx").string() + "|||`Sheet1$`";
    const std::string input =
        R"(<Node ToolID="1"><GuiSettings Plugin="AlteryxBasePluginsGui.DbFileInput.DbFileInput"><Position x="0" y="0"/>)"
        "</GuiSettings><Properties><Configuration><File>Sales.xlsx|||`Sheet1$`</File></Configuration>"
        R"(<MetaInfo connection="Output"><RecordInfo><Field name="Code" source=")" + source +
        R"(" type="Double"/><Field name="Rate" source=")" + source + R"(" type="Double"/><Field name="Name" )"
        R"(size="255" source=")" + source + R"(" type="V_WString"/><Field name="Spare" source=")" + source +
        R"(" type="Double"/></RecordInfo></MetaInfo></Properties></Node>)";
    const auto result = importAndRun(runWorkflow(input + sortBy("2", "Code"), runLink("1", "2")), folder);
    // 4 comes before 100, so the column is sorted as a number. The empty Spare column shows as
    // NULL in both rows.
    EXPECT_EQ(rowsOf("Task002"),
              (TableLines{"4.000000000000000|2.000000000000000|b|∅", "100.000000000000000|1.500000000000000|a|∅"}));
    // The whole-number column and the one without numbers are typed as the fractional one is.
    const auto types = project.manager().query("SELECT count(DISTINCT data_type) FROM information_schema.columns "
                                               "WHERE table_name = '" + flowTaskTableName("Task002", "F1") +
                                               "' AND column_name IN ('Code', 'Rate', 'Spare')");
    // A single distinct type over the three columns means that the whole-number, the fractional
    // and the empty column are all stored alike.
    EXPECT_EQ(dbValueText(types.front().value(0)), "1");
    ASSERT_NE(rowOfTool(result, "1"), nullptr);
    EXPECT_THAT(rowOfTool(result, "1")->note, Not(HasSubstr("without decimals")));

    writeWorkbook("100.5");  // the next period's workbook
    // The import is a task of the flow, so running again reads the changed workbook. A column
    // typed from the first workbook as whole numbers could not hold 100.5 without rounding.
    runAgain();
    EXPECT_EQ(rowsOf("Task002"),
              (TableLines{"4.000000000000000|2.000000000000000|b|∅", "100.500000000000000|1.500000000000000|a|∅"}));
    // Warnings about changed values are filed under the name of the import, Task001_Import.
    EXPECT_THAT(lastReport_.conversionWarnings["Task001_Import"], Not(HasSubstr("rounded")));
}

// One name for a field along the converted flow: the import writes the workbook's columns under
// the names the later tasks read (CORREIO_ELETRÔNICO, Store Number), found by the sheet's own
// headers; FileName, which Alteryx adds to the rows it reads, is no column of the sheet and is left
// out of the import, named in its review and in the review of each task that reads it.
TEST_F(AlteryxConvertedFlowRunTest, WorkbookColumnsKeepOneNameAlongTheFlow) {
    registerFileImporters();
    const std::filesystem::path folder = project.dir() / "workflows";
    std::filesystem::create_directories(folder);
    // Text cells refer to the shared strings by index, number cells carry their value. The headers
    // are the strings 0 to 2 and the addresses 3 to 5.
    const auto text = [](const std::string& ref, int shared) {
        return "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(shared) + "</v></c>";
    };
    const auto number = [](const std::string& ref, const std::string& value) {
        return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
    };
    testing::XlsxTestWriter()
        .sharedStrings({"<t>CORREIO_ELETRÔNICO</t>", "<t>Store Number</t>", "<t>Amount</t>", "<t>a@x.br</t>",
                        "<t>b@x.br</t>", "<t>c@x.br</t>"})
        .sheet({"Sheet1",
                "<row r=\"1\">" + text("A1", 0) + text("B1", 1) + text("C1", 2) + "</row><row r=\"2\">" + text("A2", 3) +
                    number("B2", "7") + number("C2", "10") + "</row><row r=\"3\">" + text("A3", 4) + number("B3", "7") +
                    number("C3", "5") + "</row><row r=\"4\">" + text("A4", 5) + number("B4", "2") + number("C4", "1") +
                    "</row>",
                "", "A1:C4"})
        .write((folder / "Lojas.xlsx").string());
    const std::string source = "File: " + (folder / "Lojas.xlsx").string() + "|||`Sheet1$`";
    // The last argument is the origin of the field. For real columns it names the file and sheet,
    // for FileName it is just "FileName", and that difference marks the field as none of the
    // sheet's.
    const auto declared = [&](const std::string& name, const std::string& type, const std::string& from) {
        return R"(<Field name=")" + name + R"(" source=")" + from + R"(" type=")" + type + R"("/>)";
    };
    const std::string input =
        R"(<Node ToolID="1"><GuiSettings Plugin="AlteryxBasePluginsGui.DbFileInput.DbFileInput"><Position x="0" y="0"/>)"
        "</GuiSettings><Properties><Configuration><File>Lojas.xlsx|||`Sheet1$`</File></Configuration>"
        R"(<MetaInfo connection="Output"><RecordInfo>)" + declared("CORREIO_ELETRÔNICO", "V_WString", source) +
        declared("Store Number", "Int64", source) + declared("Amount", "Int64", source) +
        declared("FileName", "V_WString", "FileName") + "</RecordInfo></MetaInfo></Properties></Node>";
    const std::string summarize = runTool("2", "AlteryxSpatialPluginsGui.Summarize.Summarize",
                                          R"(<SummarizeFields><SummarizeField field="Store Number" action="GroupBy"/>)"
                                          R"(<SummarizeField field="Amount" action="Sum"/></SummarizeFields>)");
    // The Filter names the field with its accent and the Summarize names one with a space, so both
    // kinds of changed name have to be found again by a later task.
    const std::string mail = runTool("3", "AlteryxBasePluginsGui.Filter.Filter",
                                     "<Expression>Contains([CORREIO_ELETRÔNICO], &quot;@x&quot;)</Expression>");
    const auto result = importAndRun(
        runWorkflow(input + summarize + mail + sortBy("4", "Store Number") + sortBy("5", "Amount"),
                    runLink("1", "2") + runLink("2", "4") + runLink("1", "3") + runLink("3", "5", "True")),
        folder);
    // Store 2 has one row with 1, store 7 has 10 + 5 = 15 from two rows. The last column is the
    // row count that the converted Summarize adds.
    EXPECT_EQ(rowsOf("Task004"), (TableLines{"2|1|1", "7|15|2"}));
    EXPECT_EQ(rowsOf("Task005"), (TableLines{"c@x.br|2|1", "b@x.br|7|5", "a@x.br|7|10"}));
    ASSERT_NE(rowOfTool(result, "1"), nullptr);
    EXPECT_THAT(rowOfTool(result, "1")->note,
                HasSubstr("FileName is not a column of the workbook (Alteryx adds it to the rows it reads): the "
                          "import leaves it out."));
    for (const auto& task : result.flow["tasks"]) {
        if (task["id"] != "Task001") continue;
        std::vector<std::string> fields;
        for (const auto& field : task["outputFieldList"]) fields.push_back(field["name"]);
        // Characters outside the plain set become an underscore: the Ô takes two bytes in UTF-8
        // but gives one underscore, and so does the space in Store Number. FileName is missing
        // from the list.
        EXPECT_EQ(fields, (std::vector<std::string>{"CORREIO_ELETR_NICO", "Store_Number", "Amount"}));
    }

    // A task that reads FileName is named before the run.
    const auto named = AlteryxToQxjWorkflowConverter::convertXml(
        runWorkflow(input + formula("6", "Source", "[FileName] + &quot;!&quot;"), runLink("1", "6")), "x", folder);
    ASSERT_NE(rowOfTool(named, "6"), nullptr);
    EXPECT_EQ(rowOfTool(named, "6")->outcome, AlteryxImportOutcome::needsAttention);
    EXPECT_THAT(rowOfTool(named, "6")->note,
                HasSubstr("Reads FileName (added by Alteryx to the rows of ToolID 1; the workbook has no such column)"));
}

// A table the user loads by hand keeps the file's own names ("Store Number"); a rename right after
// its Open Table gives the later tasks the names they read, so the Summarize finds its field.
TEST_F(AlteryxConvertedFlowRunTest, AHandLoadedTableIsNamedAsTheLaterTasksReadIt) {
    // The table carries the file's name with its ending, as the Open Table task looks for it, and
    // its columns keep the names of the file. It must exist before the import because nothing in
    // the flow creates it.
    project.manager().execute("CREATE TABLE \"stores.csv\" AS SELECT * FROM (VALUES (7, 10), (7, 5), (2, 1)) "
                              "AS t(\"Store Number\", \"Amount\")");
    const std::string input =
        R"(<Node ToolID="1"><GuiSettings Plugin="AlteryxBasePluginsGui.DbFileInput.DbFileInput"><Position x="0" y="0"/>)"
        "</GuiSettings><Properties><Configuration><File>stores.csv</File></Configuration>"
        R"(<MetaInfo connection="Output"><RecordInfo><Field name="Store Number" source="File: stores.csv" type="Int64"/>)"
        R"(<Field name="Amount" source="File: stores.csv" type="Int64"/></RecordInfo></MetaInfo></Properties></Node>)";
    const auto result = importAndRun(runWorkflow(
        input + runTool("2", "AlteryxSpatialPluginsGui.Summarize.Summarize",
                        R"(<SummarizeFields><SummarizeField field="Store Number" action="GroupBy"/>)"
                        R"(<SummarizeField field="Amount" action="Sum"/></SummarizeFields>)"),
        runLink("1", "2")));
    // Per store the amounts summed (7: 10 + 5; 2: 1), and the converted Summarize's row count.
    EXPECT_EQ(rowsOf("Task002"), (TableLines{"2|1|1", "7|15|2"}));
    ASSERT_NE(rowOfTool(result, "1"), nullptr);
    // One tool becomes two tasks: one that opens the table and one that renames its fields. Both
    // share the review row of tool 1.
    EXPECT_EQ(rowOfTool(result, "1")->taskLabel, "Task001 · Open Table + Task001_Names · Cleanse Fields");
    EXPECT_THAT(rowOfTool(result, "1")->note,
                HasSubstr("The table keeps the file's own field names; Task001_Names names them as the later tasks "
                          "read them: Store Number → Store_Number."));
}

// A Join keeps the fields its inputs give: names its select list keeps from another tool's fields
// are not asked of the input.
TEST_F(AlteryxConvertedFlowRunTest, AJoinTakesItsFieldsFromItsOwnInputs) {
    // This Sort is written out by hand because it needs a field declaration: it says that only
    // RecordID and Month reach the Join from the left, which contradicts the Join's own select
    // list.
    const std::string sorted =
        R"(<Node ToolID="2"><GuiSettings Plugin="AlteryxBasePluginsGui.Sort.Sort"><Position x="0" y="0"/></GuiSettings>)"
        R"(<Properties><Configuration><SortInfo><Field field="RecordID" order="Ascending"/></SortInfo></Configuration>)"
        R"(<MetaInfo connection="Output"><RecordInfo><Field name="RecordID" type="Int64"/><Field name="Month" )"
        R"(size="9" type="V_String"/></RecordInfo></MetaInfo></Properties></Node>)";
    // The select list asks the left input for P1_Start and P1_End, which in truth come from the
    // right, and for P2_Start and P2_End, which no input has. Taking the list at its word would
    // make the join read columns that do not exist.
    const std::string xml = runWorkflow(
        textInput("1", {"RecordID", "Month"}, "<r><c>2</c><c>Feb</c></r><r><c>1</c><c>Jan</c></r>") + sorted +
            textInput("3", {"Month", "P1_Start", "P1_End"}, "<r><c>Jan</c><c>a</c><c>b</c></r><r><c>Feb</c><c>c</c><c>d</c></r>") +
            runTool("33", "AlteryxBasePluginsGui.Join.Join",
                    R"(<JoinInfo connection="Left"><Field field="Month"/></JoinInfo><JoinInfo connection="Right">)"
                    R"(<Field field="Month"/></JoinInfo><SelectConfiguration><Configuration outputConnection="Join">)"
                    R"(<OrderChanged value="False"/><SelectFields><SelectField field="Left_P1_Start" selected="True"/>)"
                    R"(<SelectField field="Left_P1_End" selected="True"/><SelectField field="Left_P2_Start" selected="True"/>)"
                    R"(<SelectField field="Left_P2_End" selected="True"/><SelectField field="Right_Month" selected="False"/>)"
                    R"(<SelectField field="*Unknown" selected="True"/></SelectFields></Configuration></SelectConfiguration>)") +
            sortBy("34", "RecordID"),
        runLink("1", "2") + runLink("2", "33", "Output", "Left") + runLink("3", "33", "Output", "Right") +
            runLink("33", "34", "Join"));
    importAndRun(xml);
    // Month appears once because the list drops Right_Month. The two P1 fields are filled from the
    // right input, let through by the "*Unknown" entry.
    EXPECT_EQ(rowsOf("Task034"), (TableLines{"1|Jan|a|b", "2|Feb|c|d"}));
}

// A Join's sides take the fields of the task on each anchor as the converted flow computes them,
// where the workflow keeps no field declarations: a Summarize on the left gives its groups and
// totals, not the fields of the Text Input before it.
TEST_F(AlteryxConvertedFlowRunTest, AJoinSideTakesTheFieldsOfTheToolOnItsAnchor) {
    const std::string xml = runWorkflow(
        textInput("10", {"Team", "Week", "Games"},
                  "<r><c>Owls</c><c>1</c><c>2</c></r><r><c>Owls</c><c>2</c><c>1</c></r><r><c>Hawks</c><c>1</c><c>3</c></r>") +
            runTool("29", "AlteryxSpatialPluginsGui.Summarize.Summarize",
                    R"(<SummarizeFields><SummarizeField field="Team" action="GroupBy"/>)"
                    R"(<SummarizeField field="Games" action="Sum"/></SummarizeFields>)") +
            textInput("30", {"Team", "City"}, "<r><c>Owls</c><c>Rome</c></r><r><c>Hawks</c><c>Oslo</c></r>") +
            runTool("33", "AlteryxBasePluginsGui.Join.Join",
                    R"(<JoinInfo connection="Left"><Field field="Team"/></JoinInfo><JoinInfo connection="Right">)"
                    R"(<Field field="Team"/></JoinInfo>)") +
            sortBy("34", "Team"),
        runLink("10", "29") + runLink("29", "33", "Output", "Left") + runLink("30", "33", "Output", "Right") +
            runLink("33", "34", "Join"));
    const auto result = importAndRun(xml);
    for (const auto& task : result.flow["tasks"]) {
        if (task["id"] == "Task033") {
            // The parts are the left key, the right key, the kind of join, the two tasks and then
            // the fields of each side. The left side lists Team, Games and COUNT, the output of
            // the Summarize; Week from the Text Input is gone.
            EXPECT_EQ(task["inputData"], "Team|Team|INNER|Task029|Task030|Team,Games,COUNT|Team,City");
        }
    }
    // Per team the games summed (Owls 2 + 1, Hawks 3), joined to the team's city; the converted
    // Summarize adds its count of rows, as its review says.
    EXPECT_EQ(rowsOf("Task034"), (TableLines{"Hawks|3|1|Hawks|Oslo", "Owls|3|2|Owls|Rome"}));
}

// Writes a formula that makes a new field and looks at most one row away. At most one grouping
// field can be given; an empty string leaves the group list empty, and the whole table then counts
// as one group. otherRows says what a row outside the group reads: "Empty" or "Nearest".
std::string multiRow(const std::string& id, const std::string& field, const std::string& expression,
                     const std::string& groups, const std::string& type = "Double",
                     const std::string& otherRows = "Empty") {
    std::string groupXml = "<GroupByFields>";
    if (!groups.empty()) groupXml += R"(<Field field=")" + groups + R"("/>)";
    return runTool(id, "AlteryxBasePluginsGui.MultiRowFormula.MultiRowFormula",
                   R"(<UpdateField value="False"/><CreateField_Name>)" + field + "</CreateField_Name><CreateField_Type>" +
                       type + "</CreateField_Type><OtherRows>" + otherRows + "</OtherRows><NumRows value=\"1\"/><Expression>" +
                       expression + "</Expression>" + groupXml + "</GroupByFields>");
}

// Fields made by tools without a counterpart are named with the tool that makes them, in its own
// row and in the row of each task that reads one; a field the input already has is not.
TEST(AlteryxConvertedFlowTest, FieldsMadeByToolsWithoutACounterpartAreNamed) {
    struct Case {
        const char* plugin;
        const char* configuration;
        const char* read;  // the field a Summarize after the tool sums
        const char* makes;
    };
    // The names come from different places: Transpose and the JSON parser have fixed ones, the
    // running total puts "RunTot_" before the summed field, and the record id takes the name from
    // its settings.
    const Case cases[] = {
        {"AlteryxBasePluginsGui.Transpose.Transpose", R"(<KeyFields><Field field="Region"/></KeyFields>)", "Value",
         "It makes Name, Value, which no converted task makes."},
        {"AlteryxBasePluginsGui.RunningTotal.RunningTotal",
         R"(<GroupByFields><Field field="Region"/></GroupByFields><RunningTotalFields><Field field="Required"/>)"
         "</RunningTotalFields>",
         "RunTot_Required", "It makes RunTot_Required, which no converted task makes."},
        {"AlteryxBasePluginsGui.JSONParse.JSONParse", "<JSON_Field>Doc</JSON_Field>", "JSON_Name",
         "It makes JSON_Name, JSON_ValueString, JSON_ValueInt, JSON_ValueFloat, JSON_ValueBool, which no converted "
         "task makes."},
        {"AlteryxBasePluginsGui.RecordID.RecordID", "<FieldName>Row</FieldName>", "Row",
         "It makes Row, which no converted task makes."},
    };
    for (const Case& c : cases) {
        // The Summarize groups by Region, which comes in with the rows, and sums the field only
        // the missing tool could make. So one task reads one field of each kind.
        const std::string sums = std::string(R"(<SummarizeFields><SummarizeField field="Region" action="GroupBy"/>)") +
                                 R"(<SummarizeField field=")" + c.read + R"(" action="Sum"/></SummarizeFields>)";
        const auto result = AlteryxToQxjWorkflowConverter::convertXml(
            runWorkflow(textInput("1", {"Region", "Required", "Doc"}, "<r><c>N</c><c>3</c><c>{}</c></r>") +
                            runTool("2", c.plugin, c.configuration) +
                            runTool("3", "AlteryxSpatialPluginsGui.Summarize.Summarize", sums) + sortBy("4", "Region"),
                        runLink("1", "2") + runLink("2", "3") + runLink("3", "4")),
            "x");
        const AlteryxImportMappingRow* maker = rowOfTool(result, "2");
        ASSERT_NE(maker, nullptr) << c.plugin;
        EXPECT_THAT(maker->note, HasSubstr(c.makes)) << c.plugin;
        // The maker and the reader each have to say it, since the user may look at only one of the
        // two rows. The reader's note names the tool id so that the other row can be found.
        const AlteryxImportMappingRow* reader = rowOfTool(result, "3");
        ASSERT_NE(reader, nullptr) << c.plugin;
        EXPECT_EQ(reader->outcome, AlteryxImportOutcome::needsAttention) << c.plugin;
        EXPECT_THAT(reader->note, HasSubstr(std::string("Reads ") + c.read + " (made by ToolID 2), which no converted task makes"))
            << c.plugin;
        // Region came in with the rows: the Sort reads no field that the tool makes.
        const AlteryxImportMappingRow* sorted = rowOfTool(result, "4");
        ASSERT_NE(sorted, nullptr) << c.plugin;
        EXPECT_THAT(sorted->note, Not(HasSubstr("Reads "))) << c.plugin;
    }
}

// Three fill-downs that are not converted stand between the Text Input and a running total per
// region: the run stops at the first of them, and the tasks after them say that they compute from
// what the fill-downs were given. Once the user has changed the comments, the run goes on. A tool
// without a counterpart at the end of the flow feeds nothing and stops nothing.
TEST_F(AlteryxConvertedFlowRunTest, TasksAfterAToolThatIsNotConvertedStopTheRun) {
    // The expression takes the value of the row above when the field is empty. It works on
    // whichever field is current, which has no counterpart in the flow.
    const auto fillDown = [](const std::string& id, const std::string& field) {
        return runTool(id, "AlteryxBasePluginsGui.MultiFieldFormula.MultiFieldFormula",
                       R"(<Fields><Field name=")" + field +
                           R"("/></Fields><Expression>IF IsNull([_CurrentField_]) THEN [Row-1:_CurrentField_] ELSE )"
                           "[_CurrentField_] ENDIF</Expression>");
    };
    // The chain runs 1, 2, 3, 4, 5, 8, 6, 7: the three fill-downs, the running total, a tool that
    // passes its rows on, the Sort, and last a report tool that nothing reads from.
    const std::string xml = runWorkflow(
        textInput("1", {"Region", "Amount"},
                  "<r><c>N</c><c>1</c></r><r><c/><c>2</c></r><r><c>S</c><c>5</c></r><r><c/><c>6</c></r>") +
            fillDown("2", "Region") + fillDown("3", "Region") + fillDown("4", "Region") +
            multiRow("5", "Total", "[Row-1:Total]+[Amount]", "Region") +
            runTool("8", "AlteryxBasePluginsGui.BlockUntilDone.BlockUntilDone", "") + sortBy("6", "Amount") +
            runTool("7", "AlteryxBasePluginsGui.Render.Render", "<OutputFile>r.pdf</OutputFile>"),
        runLink("1", "2") + runLink("2", "3") + runLink("3", "4") + runLink("4", "5") + runLink("5", "8") +
            runLink("8", "6") + runLink("6", "7"));
    AlteryxToQxjResult result = AlteryxToQxjWorkflowConverter::convertXml(xml, "x");
    loadAsStored(result);
    const FlowRunReport stopped = runOnce();
    EXPECT_EQ(stopped.outcome, RunOutcome::error);
    // Only the first of the three is reported, as the run ends there. The count below shows that
    // the running total behind them made no table.
    EXPECT_EQ(stopped.result.failedTaskName, std::optional<std::string>("Task002"));
    ASSERT_TRUE(stopped.result.firstError);
    EXPECT_THAT(*stopped.result.firstError,
                HasSubstr("Task Task002: Tool 2 MultiFieldFormula is not converted: the tasks after it would compute "
                          "from the rows it is given, not from what it would have made of them."));
    EXPECT_EQ(project.scalar("SELECT count(*) FROM duckdb_tables() WHERE table_name = '" +
                             flowTaskTableName("Task005", "F1") + "'"),
              "0");

    // Tool 5 reads the fill-downs directly and tool 6 only through others, yet both notes name all
    // three: the reason is carried along the whole path behind them.
    const std::pair<const char*, std::string> computesFrom[] = {
        {"5", "Its input comes through Tool 2 MultiFieldFormula, Tool 3 MultiFieldFormula, Tool 4 MultiFieldFormula, "
              "not converted: the task computes from what reaches those tools, not from what Tool 2 MultiFieldFormula, "
              "Tool 3 MultiFieldFormula, Tool 4 MultiFieldFormula would have filled."},
        {"6", "not from what Tool 2 MultiFieldFormula, Tool 3 MultiFieldFormula, Tool 4 MultiFieldFormula would have "
              "filled."},
    };
    for (const auto& [id, part] : computesFrom) {
        const AlteryxImportMappingRow* row = rowOfTool(result, id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_NE(row->outcome, AlteryxImportOutcome::mappedDirect) << id;
        EXPECT_THAT(row->note, HasSubstr(part)) << id;
    }
    for (const char* id : {"2", "3", "4"}) {
        EXPECT_THAT(rowOfTool(result, id)->note, HasSubstr("The run stops here until this comment is changed.")) << id;
    }
    // Neither the tool at the end nor one that hands its rows on as they came stops the run.
    for (const char* id : {"7", "8"}) {
        ASSERT_NE(rowOfTool(result, id), nullptr) << id;
        EXPECT_THAT(rowOfTool(result, id)->note, Not(HasSubstr("run stops"))) << id;
    }
    // Tool 8 is not converted either, but it changes no rows, so it must not be listed as
    // something the Sort lacks.
    EXPECT_THAT(rowOfTool(result, "6")->note, Not(HasSubstr("Tool 8")));

    // The user has read the comments and runs on without the fill-downs: the regions stay empty
    // where the workflow filled them, so the two empty ones total together.
    for (auto& task : snapshot_.tasks) {
        // Changing the text of the comment is what lifts the stop. Task008 is left as it was, to
        // show that it never needed that.
        if (task.type == "Comments" && task.id != "Task008") task.inputData += "\nRun on without it.";
    }
    runAgain();
    // The columns are Region, Amount and Total. The two rows with an empty region form one group,
    // so the second of them totals 2 + 6 = 8, while N and S keep to themselves.
    EXPECT_EQ(rowsOf("Task006"), (TableLines{"N|1|1", "|2|2", "S|5|5", "|6|8"}));
}

// A tool that reads a field its input does not have is named before the run; one that reads its
// input's fields, or the field it makes itself, is not.
TEST(AlteryxConvertedFlowTest, AFieldTheInputDoesNotHaveIsNamedBeforeTheRun) {
    struct Case {
        std::string tool;
        const char* lacking;  // none: nothing is said
    };
    // The messages use the converted name, Store_Number, and say "it" for one field and "them" for
    // several. The running sum reads its own new field on the row before, which is no missing
    // field.
    const Case cases[] = {
        {runTool("2", "AlteryxSpatialPluginsGui.Summarize.Summarize",
                 R"(<SummarizeFields><SummarizeField field="Store Number" action="GroupBy"/>)"
                 R"(<SummarizeField field="Sales" action="Sum"/></SummarizeFields>)"),
         "Reads Store_Number, which its input does not have: the run stops on it"},
        {runTool("2", "AlteryxBasePluginsGui.Filter.Filter", "<Expression>[Amount] &gt; 1 AND [Tax] &lt; 2</Expression>"),
         "Reads Amount, Tax, which its input does not have: the run stops on them"},
        {runTool("2", "AlteryxSpatialPluginsGui.Summarize.Summarize",
                 R"(<SummarizeFields><SummarizeField field="Region" action="GroupBy"/>)"
                 R"(<SummarizeField field="Sales" action="Sum"/></SummarizeFields>)"),
         nullptr},
        {multiRow("2", "Running", "[Row-1:Running] + [Sales]", "Region"), nullptr},
        {formula("2", "Double", "[Sales] * 2"), nullptr},
    };
    for (const Case& c : cases) {
        const auto result = AlteryxToQxjWorkflowConverter::convertXml(
            runWorkflow(textInput("1", {"Region", "Sales"}, "<r><c>N</c><c>3</c></r>") + c.tool, runLink("1", "2")), "x");
        const AlteryxImportMappingRow* row = rowOfTool(result, "2");
        ASSERT_NE(row, nullptr) << c.tool;
        // A null entry asks only that the missing-field message is absent; the note may say other
        // things.
        if (c.lacking) {
            EXPECT_EQ(row->outcome, AlteryxImportOutcome::needsAttention) << c.tool;
            EXPECT_THAT(row->note, HasSubstr(c.lacking)) << c.tool;
        } else {
            EXPECT_THAT(row->note, Not(HasSubstr("which its input does not have"))) << c.tool;
        }
    }
}

TEST_F(AlteryxConvertedFlowRunTest, MultiRowFormulasReadEarlierRowsWithinTheirGroups) {
    // The chain makes three columns after Id, City and Sales: the running sum and the previous
    // sale within the city, then ten times the next sale over the whole table. The cities
    // alternate, so a row's neighbour in its group is never its neighbour in the table.
    const std::string xml = runWorkflow(
        textInput("1", {"Id", "City", "Sales"},
                  "<r><c>1</c><c>A</c><c>5</c></r><r><c>2</c><c>B</c><c>1</c></r><r><c>3</c><c>A</c><c>7</c></r>"
                  "<r><c>4</c><c>B</c><c/></r><r><c>5</c><c>A</c><c>1</c></r><r><c>6</c><c>B</c><c>2</c></r>") +
            multiRow("2", "Running_Sum", "[Row-1:Running_Sum]+[Sales]", "City") +
            multiRow("3", "Before", "[Row-1:Sales]", "City") + multiRow("4", "After", "[Row+1:Sales] * 10", "") +
            sortBy("5", "Id"),
        runLink("1", "2") + runLink("2", "3") + runLink("3", "4") + runLink("4", "5"));
    const auto result = importAndRun(xml);
    // Running sum per city: A 5, 12, 13; B 1, then a NULL sale makes the rest NULL. The row before
    // the first of a city reads 0; the row after the last of the table reads 0.
    EXPECT_EQ(rowsOf("Task005"), (TableLines{"1|A|5|5|0|10", "2|B|1|1|0|70", "3|A|7|12|5|∅", "4|B|∅|∅|1|10",
                                             "5|A|1|13|7|20", "6|B|2|∅|∅|0"}));
    // Again with the first row gone and a city of its own added at the end.
    project.manager().execute("DELETE FROM \"Task001_Run\" WHERE \"Id\" = 1");
    project.manager().execute("INSERT INTO \"Task001_Run\" (\"Id\", \"City\", \"Sales\") VALUES (7, 'C', 4)");
    runAgain();
    // Row 3 is now the first of city A, so its sum restarts at 7 and its earlier sale reads 0; row
    // 5 follows with 7 + 1 = 8. Row 6 is no longer the last one and reads the new sale, 4 * 10 =
    // 40.
    EXPECT_EQ(rowsOf("Task005"), (TableLines{"2|B|1|1|0|70", "3|A|7|7|0|∅", "4|B|∅|∅|1|10", "5|A|1|8|7|20",
                                             "6|B|2|∅|∅|40", "7|C|4|4|0|0"}));
    // The results depend on the order of the rows and on the groups, and still no review is asked
    // for.
    for (const char* id : {"2", "3", "4"}) {
        ASSERT_NE(rowOfTool(result, id), nullptr) << id;
        EXPECT_EQ(rowOfTool(result, id)->outcome, AlteryxImportOutcome::mappedDirect)
            << id << ": " << rowOfTool(result, id)->note;
    }
}

// "Nearest": a row before the first or after the last of its group reads that first or last row.
TEST_F(AlteryxConvertedFlowRunTest, MultiRowFormulasReadTheNearestRowOutsideTheirGroups) {
    const std::string xml = runWorkflow(
        textInput("1", {"Id", "City", "Sales"},
                  "<r><c>1</c><c>A</c><c>5</c></r><r><c>2</c><c>B</c><c>1</c></r><r><c>3</c><c>A</c><c>7</c></r>"
                  "<r><c>4</c><c>B</c><c/></r><r><c>5</c><c>A</c><c>1</c></r><r><c>6</c><c>B</c><c>2</c></r>") +
            multiRow("2", "Before", "[Row-1:Sales]", "City", "Double", "Nearest") +
            multiRow("3", "After", "[Row+1:Sales] * 10", "", "Double", "Nearest") + sortBy("5", "Id"),
        runLink("1", "2") + runLink("2", "3") + runLink("3", "5"));
    const auto result = importAndRun(xml);
    // Row 1 has no earlier row in city A and reads its own 5; row 6 has no later row and reads its
    // own 2, which gives 20. Row 6 still shows NULL for the earlier sale: row 4 exists, it merely
    // has no value.
    EXPECT_EQ(rowsOf("Task005"), (TableLines{"1|A|5|5|10", "2|B|1|1|70", "3|A|7|5|∅", "4|B|∅|1|10", "5|A|1|7|20",
                                             "6|B|2|∅|20"}));
    // A field of unknown type too reads the nearest row: nothing of "0 or empty" applies.
    const auto unknown = AlteryxToQxjWorkflowConverter::convertXml(
        runWorkflow(multiRow("4", "Unknown", "[Row-1:Elsewhere]", "", "Double", "Nearest"), ""), "x");
    for (const AlteryxImportMappingRow* row : {rowOfTool(result, "2"), rowOfTool(result, "3"), rowOfTool(unknown, "4")}) {
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->outcome, AlteryxImportOutcome::mappedDirect) << row->note;
        EXPECT_THAT(row->note, ::testing::Not(HasSubstr("0 or empty")));
    }
}

TEST(AlteryxConvertedFlowTest, AMultiRowRecurrenceIsReviewedNotGuessed) {
    // The formula counts authors: it repeats its own previous result or adds 1 to it, depending on
    // a comparison. That is more than a running sum, and each row depends on the one before.
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(
        runWorkflow(textInput("1", {"Author"}, "<r><c>a</c></r>") +
                        multiRow("2", "Author Number",
                                 "IF [Author] = [Row-1:Author] THEN [Row-1:Author Number] ELSE [Row-1:Author Number]+1 "
                                 "ENDIF",
                                 "", "Int32"),
                    runLink("1", "2")),
        "x");
    const AlteryxImportMappingRow* row = rowOfTool(result, "2");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->outcome, AlteryxImportOutcome::needsAttention);
    EXPECT_EQ(row->note, "Field names changed: Author Number → Author_Number; formulas of later tools use the new "
                         "names. Reads its own result on another row ([Row-1:Author Number]); only a running sum ([Row-1:Author "
                         "Number] + a number) converts. The field is left empty; rebuild the computation.");
    // The field is still made, with the cleaned name and NULL as its expression, so later tasks
    // find the column while no wrong number is shown.
    EXPECT_EQ(result.flow["tasks"][1]["inputData"], "Author_Number|NULL");
}

// Each function of the table, evaluated by DuckDB on one row, against the value Alteryx gives.
TEST_F(AlteryxConvertedFlowRunTest, EveryFunctionOfTheTableComputesWhatAlteryxComputes) {
    // The name and the argument count together identify an entry of the function table, as one
    // function may have several forms. An empty name marks a case for operators only.
    struct Case {
        const char* function;
        std::size_t arguments;
        const char* expression;
        const char* value;  // as DuckDB writes it; "∅" for NULL
    };
    // Some cases put two checks into one value. FindString counts from 0 and gives -1 when nothing
    // is found: "-" is at 2 in AB-12, so 2 * 10 - 1 = 19. Round goes to a multiple of its second
    // argument: 17 to the nearest 5 is 15, and 2.5 to the nearest 1 is 3, together 18.
    const Case cases[] = {
        {"ToString", 1, "ToString([N])", "10"},
        {"ToString", 1, "ToString(2.5) + \"x\"", "2.5x"},
        // Numbers read from a workbook are decimals; Alteryx writes the double it read.
        {"ToString", 1, "ToString([Amount]) + \"|\" + ToString([Rate]) + \"|\" + ToString([Whole])", "4|12.5|400"},
        {"Uppercase", 1, "Uppercase([Code])", "AB-12"},
        {"Lowercase", 1, "Lowercase([Code])", "ab-12"},
        {"Trim", 1, "Trim([Name])", "Mike Trout"},
        {"Trim", 2, "Trim(\"xxhixx\", \"x\")", "hi"},
        {"TrimLeft", 1, "TrimLeft([Name]) + \"|\"", "Mike Trout \t |"},
        {"TrimLeft", 2, "TrimLeft(\"xxhi\", \"x\")", "hi"},
        {"TrimRight", 1, "\"|\" + TrimRight([Name])", "| Mike Trout"},
        {"TrimRight", 2, "TrimRight(\"hixx\", \"x\")", "hi"},
        {"Left", 2, "Left([Code], 2)", "AB"},
        {"Right", 2, "Right([Code], 2)", "12"},
        {"Substring", 2, "Substring([Code], 3)", "12"},
        {"Substring", 3, "Substring([Code], 0, 2)", "AB"},
        {"Replace", 3, "Replace([Code], \"-\", \"/\")", "AB/12"},
        {"PadLeft", 3, "PadLeft(\"7\", 3, \"0\") + PadLeft(\"1234\", 3, \"0\")", "0071234"},
        {"PadRight", 3, "PadRight(\"ab\", 4, \".\") + PadRight(\"abcde\", 4, \".\")", "ab..abcde"},
        {"Length", 1, "Length([Code])", "5"},
        {"FindString", 2, "FindString([Code], \"-\") * 10 + FindString([Code], \"z\")", "19"},
        {"Contains", 2, "Contains([Name], \"trout\")", "true"},
        {"Contains", 3, "Contains([Name], \"trout\", 0)", "false"},
        {"StartsWith", 2, "StartsWith([Code], \"ab\")", "true"},
        {"StartsWith", 3, "StartsWith([Code], \"ab\", 0)", "false"},
        {"EndsWith", 2, "EndsWith([Code], \"B-12\")", "true"},
        {"EndsWith", 3, "EndsWith([Code], \"b-12\", 0)", "false"},
        {"REGEX_Match", 2, "REGEX_Match([Code], \"[a-z]+-\\d+\") && !REGEX_Match([Code], \"\\d+\")", "true"},
        {"REGEX_Match", 3, "REGEX_Match([Code], \"[a-z]+-\\d+\", 0)", "false"},
        {"ToNumber", 1, "ToNumber(\"12.5\") + ToNumber(\"abc\")", "12.5"},
        {"ToDate", 1, "ToDate([D])", "2024-03-05"},
        {"ToDateTime", 1, "ToDateTime([D])", "2024-03-05 00:00:00"},
        {"DateTimeYear", 1, "DateTimeYear([D])", "2024"},
        {"DateTimeMonth", 1, "DateTimeMonth([D])", "3"},
        {"DateTimeDay", 1, "DateTimeDay([D])", "5"},
        {"Abs", 1, "Abs(-2)", "2"},
        {"Ceil", 1, "Ceil(1.2)", "2"},
        {"Floor", 1, "Floor(1.8)", "1"},
        {"Sqrt", 1, "Sqrt(16)", "4.0"},
        {"Pow", 2, "Pow(2, 3)", "8.0"},
        {"Exp", 1, "Exp(0)", "1.0"},
        {"Log", 1, "Log(1)", "0.0"},
        {"Log10", 1, "Log10(100)", "2.0"},
        {"Round", 2, "Round(17, 5) + Round(2.5, 1)", "18.0"},
        {"Null", 0, "Null()", "∅"},
        {"IsNull", 1, "IsNull(Trim([Nothing]))", "true"},
        {"IsEmpty", 1, "IsEmpty(Trim([Nothing])) || IsEmpty(Trim(\"  \"))", "true"},
        // Operators and "+" beside a call's text.
        {"", 0, "[K] > 1 && [N] > 11 || [K] == 3", "true"},
        {"", 0, "ToString([K]) + [Code] + Uppercase(\"x\")", "3AB-12X"},
    };
    // Keys are field names in lower case; true means text and false a number. This map decides
    // whether a "+" becomes a joining or an addition, so it has to agree with the types in the row
    // below.
    const AlteryxFieldKinds kinds = {{"name", true},  {"code", true},   {"n", false},     {"k", false},
                                     {"nothing", true}, {"d", true},    {"amount", false}, {"rate", false},
                                     {"whole", false}};
    // A one-row table made inside the query. Name has blanks around it and a tab near its end, so
    // trimming has more than spaces to remove; Nothing is a text that is NULL.
    const std::string row = "(SELECT ' Mike Trout ' || chr(9) || ' ' AS \"Name\", 'AB-12' AS Code, 10.0::DOUBLE AS N, "
                            "3::BIGINT AS K, NULL::VARCHAR AS Nothing, '2024-03-05' AS D, 4.00::DECIMAL(18, 2) AS Amount, "
                            "12.5::DECIMAL(38, 15) AS Rate, 400::DECIMAL(18, 0) AS Whole) AS t";
    std::set<std::pair<std::string, std::size_t>> covered;
    for (const auto& c : cases) {
        const AlteryxTranslatedExpression translated = AlteryxFieldSanitize::translateExpression(c.expression, kinds);
        EXPECT_TRUE(translated.unknownFunctions.empty()) << c.expression;
        EXPECT_TRUE(translated.undecidedPlus.empty()) << c.expression;
        // Each value is cast to text, so numbers are compared in the form DuckDB writes them: Sqrt
        // gives 4.0 where Abs gives 2.
        EXPECT_EQ(project.scalar("SELECT coalesce(CAST((" + translated.sql + ") AS VARCHAR), '∅') FROM " + row), c.value)
            << c.expression << " → " << translated.sql;
        covered.emplace(config_text::toLower(c.function), c.arguments);
    }
    // Goes the other way, from the table to the cases: a function added to the table without a
    // case above fails here. The name is lowered on both sides, so its spelling does not matter.
    for (const auto& function : AlteryxFunctionTable::rows()) {
        EXPECT_TRUE(covered.count({config_text::toLower(function.name), function.arguments}))
            << function.name << " with " << function.arguments << " arguments has no case";
    }
}

TEST(AlteryxConvertedFlowTest, WhatTheTranslationCannotDoIsNamed) {
    struct Case {
        const char* expression;
        std::vector<std::string> unknown;
        bool unreadable;
    };
    // Left exists only with two arguments, so with one it is named together with its count. The
    // unreadable cases have an open bracket, quote or parenthesis or an empty argument. In the
    // last case the parentheses and the dollar sign belong to the field's name.
    const Case cases[] = {
        {"TitleCase([Name]) + Left([Code])", {"TitleCase", "Left with 1 argument"}, false},
        {"IIF(IsNull([Row-2:x}, , IIF([a], 1, 2)", {}, true},
        {"Trim([A]", {}, true},
        {"[A] = \"open", {}, true},
        {"Max([A], , 2)", {}, true},
        {"[Amount ($)] > 1", {}, false},
    };
    for (const auto& c : cases) {
        const auto translated = AlteryxFieldSanitize::translateExpression(c.expression, {});
        EXPECT_EQ(translated.unknownFunctions, c.unknown) << c.expression;
        EXPECT_EQ(translated.unreadable.has_value(), c.unreadable) << c.expression;
        // An expression that cannot be read gives no SQL at all, not a part of it.
        if (c.unreadable) {
            EXPECT_EQ(translated.sql, "") << c.expression;
        }
    }
}

TEST(AlteryxConvertedFlowTest, ReviewRowsSayWhatIsNotComputedAsTheToolComputedIt) {
    // One workflow collects the different reasons for a review, so that each tool has one thing to
    // say. Tools 8, 9 and 10 form a second chain that is not connected to the first.
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(
        runWorkflow(
            textInput("1", {"P1 Start", "1", "Month", "Sales"}, "<r><c>a</c><c>b</c><c>Jan</c><c>3</c></r>") +
                formula("2", "Label", "TitleCase([Month])") +
                formula("3", "Broken", "IIF(IsNull([Row-2:x}, , 1)") +
                runTool("4", "AlteryxBasePluginsGui.RecordID.RecordID", "<FieldName>RecordID</FieldName>") +
                runTool("5", "AlteryxBasePluginsGui.CrossTab.CrossTab",
                        R"(<GroupFields><Field field="RecordID"/></GroupFields><HeaderField field="Month"/>)"
                        R"(<DataField field="Sales"/><Methods><Method method="Sum"/></Methods>)") +
                runTool("6", "AlteryxBasePluginsGui.DbFileOutput.DbFileOutput", R"(<File value="C:\out\result.yxdb"/>)") +
                runTool("7", "AlteryxBasePluginsGui.DbFileOutput.DbFileOutput",
                        R"(<File value="C:\out\book.xlsx|||Summary"/>)") +
                runTool("8", "AlteryxBasePluginsGui.DbFileInput.DbFileInput",
                        "<File>odbc:DSN=Warehouse;UID=auditor;PWD=hunter2|||SELECT * FROM \"dbo\".\"Invoices\"</File>") +
                runTool("9", "AlteryxBasePluginsGui.Download.Download",
                        R"(<URLField>url</URLField><Headers><NameValues><NameValue name="Authorization" )"
                        R"(value="Basic dXNlcjpwYXNz"/><NameValue name="Accept" value="application/json"/>)"
                        R"(</NameValues></Headers><UserName>auditor</UserName><Password>hunter2</Password>)") +
                sortBy("10", "Month"),
            runLink("1", "2") + runLink("2", "3") + runLink("3", "4") + runLink("4", "5") + runLink("5", "6") +
                runLink("5", "7") + runLink("8", "9") + runLink("9", "10")),
        "x");
    // Only parts of the notes are given, since a tool may have more to say. In the list for tool
    // 1, the field named "1" becomes f_1 because a field name may not begin with a digit.
    const std::pair<const char*, std::vector<std::string>> notes[] = {
        {"1", {"Field names changed: P1 Start → P1_Start, 1 → f_1"}},
        {"2", {"The function TitleCase has no DuckDB form and stays as written"}},
        {"3", {"The expression could not be read: IIF(IsNull([Row-2:x}, , 1) (a \"[\" is not closed)"}},
        {"5", {"Reads RecordID (made by ToolID 4), which no converted task makes"}},
        {"6", {"Alteryx writes an Alteryx database file (.yxdb) here"}},
        {"7", {"the sheet Summary is not kept"}},
        {"8", {"Reads from a database connection (odbc)", "not stored"}},
        {"9", {"Credentials are not stored in the project: the Authorization header, a user name, a password"}},
    };
    for (const auto& [id, parts] : notes) {
        const AlteryxImportMappingRow* row = rowOfTool(result, id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_NE(row->outcome, AlteryxImportOutcome::mappedDirect) << id;
        for (const auto& part : parts) EXPECT_THAT(row->note, HasSubstr(part)) << id;
    }
    // The whole flow is searched as text, so a credential would be found in whatever field it had
    // been put. The Accept header must still be there: only the credentials are left out, not the
    // headers as a whole.
    const std::string stored = result.flow.dump();
    for (const char* secret : {"dXNlcjpwYXNz", "hunter2", "auditor"}) {
        EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
    }
    EXPECT_NE(stored.find("application/json"), std::string::npos);
    // The schema is dropped from the table name, "dbo"."Invoices" giving Invoices, and the sheet
    // after "|||" is cut off the export file name.
    for (const auto& task : result.flow["tasks"]) {
        if (task["id"] == "Task008") {
            EXPECT_EQ(task["outputTableName"], "Invoices");
        }
        if (task["id"] == "Task007") {
            EXPECT_EQ(task["exportFilename"], "C:\\out\\book.xlsx");
        }
    }
}

TEST_F(AlteryxConvertedFlowRunTest, TextInputCellsKeepTheirBlanksAndAMacroGetsNoExtraColumns) {
    // A macro's Text Input: its field list, then the record layout naming the same fields again.
    const std::string config =
        R"(<Fields><Field name="WHO"/><Field name="WHAT"/></Fields><Data><r><c> Mike Trout</c><c>bat  </c></r>)"
        R"(<r><c>Ann</c><c> </c></r></Data>)";
    // The node is written by hand because the field layout stands outside the configuration.
    // Reading both lists of fields would give four columns, WHO and WHAT twice.
    const std::string node =
        R"(<Node ToolID="1"><GuiSettings Plugin="AlteryxBasePluginsGui.TextInput.TextInput"><Position x="0" y="0"/>)"
        "</GuiSettings><Properties><Configuration>" + config +
        R"(</Configuration><MetaInfo connection="Output"><RecordInfo><Field name="WHO" type="V_String"/>)"
        R"(<Field name="WHAT" type="V_String"/></RecordInfo></MetaInfo></Properties></Node>)";
    importAndRun(runWorkflow(node + sortBy("2", "WHO"), runLink("1", "2")));
    // The blanks at the start and the end of a cell are kept, and a cell with a single blank stays
    // that blank and does not turn into NULL or empty text.
    EXPECT_EQ(rowsOf("Task002"), (TableLines{" Mike Trout|bat  ", "Ann| "}));
}

// The Union's output order where it must not reorder anything: the tool does not set one, sets it
// off while still listing the connections, names a connection that does not feed it, or lists an
// unjoined Join output that the flow leaves unwired. Each gives the table and the review of the
// same workflow with no output order at all, and no review line says the order was taken.
TEST_F(AlteryxConvertedFlowRunTest, AUnionOutputOrderChangesNothingWhereItIsNotTaken) {
    // The port is an argument here because the later parts of the test connect the outputs of a
    // Join and a Filter to the Union.
    const auto named = [](const std::string& name, const std::string& from, const std::string& port = "Output") {
        return R"(<Connection name=")" + name + R"("><Origin ToolID=")" + from + R"(" Connection=")" + port +
               R"("/><Destination ToolID="4" Connection="Input"/></Connection>)";
    };
    const std::string plain = R"(<ByName_ErrorMode>Warning</ByName_ErrorMode><Mode>ByName</Mode>)";
    const std::string reversed = "<OutputOrder><Connection>#2</Connection><Connection>#1</Connection></OutputOrder>";
    const std::string inputs =
        textInput("1", {"Line"}, "<r><c>A1</c></r><r><c>A2</c></r>") + textInput("2", {"Line"}, "<r><c>B1</c></r>");
    // Both the settings and the links can change from case to case, while the inputs, the Union
    // and the Sort behind it stay the same.
    const auto unionOf = [&](const std::string& settings, const std::string& links) {
        return runWorkflow(inputs + runTool("4", "AlteryxBasePluginsGui.Union.Union", plain + settings) + sortBy("5", "Line"),
                           links + runLink("4", "5"));
    };
    const std::string twoFeeds = named("#1", "1") + named("#2", "2");
    struct Case {
        const char* label;
        std::string xml;
    };
    const Case cases[] = {
        {"order set off, connections still listed", unionOf(R"(<SetOutputOrder value="False" />)" + reversed, twoFeeds)},
        {"order names a connection that does not feed it",
         unionOf(R"(<SetOutputOrder value="True" /><OutputOrder><Connection>#2</Connection><Connection>#9</Connection>)"
                 "</OutputOrder>",
                 twoFeeds)},
    };
    // The workflow without any output order is the yardstick. It is converted for its review and
    // its tasks, and then run for its rows.
    const auto reference = AlteryxToQxjWorkflowConverter::convertXml(unionOf("", twoFeeds), "x");
    importAndRun(unionOf("", twoFeeds));
    const TableLines referenceRows = rowsOf("Task005");
    for (const Case& c : cases) {
        const auto result = AlteryxToQxjWorkflowConverter::convertXml(c.xml, "x");
        ASSERT_NE(rowOfTool(result, "4"), nullptr) << c.label;
        EXPECT_EQ(rowOfTool(result, "4")->note, rowOfTool(reference, "4")->note) << c.label;
        // The Sort behind the Union puts the rows in the same order whatever the Union did, so it
        // is this comparison of the tasks that would show inputs stacked in reverse.
        EXPECT_EQ(result.flow["tasks"], reference.flow["tasks"]) << c.label;
        // Both Text Input tables exist from the import before and are created anew by the next
        // one.
        project.manager().execute("DROP TABLE IF EXISTS \"Task001_Run\"");
        project.manager().execute("DROP TABLE IF EXISTS \"Task002_Run\"");
        importAndRun(c.xml);
        EXPECT_EQ(rowsOf("Task005"), referenceRows) << c.label;
    }

    // A Join's joined and unjoined left records into a Union that orders them: the unjoined ones
    // lead nowhere in the flow, so the order is not the tool's and the review does not say it is.
    const std::string join =
        textInput("1", {"Id"}, "<r><c>1</c></r><r><c>2</c></r>") + textInput("2", {"Key"}, "<r><c>1</c></r>") +
        runTool("3", "AlteryxBasePluginsGui.Join.Join",
                R"(<JoinInfo connection="Left"><Field field="Id"/></JoinInfo>)"
                R"(<JoinInfo connection="Right"><Field field="Key"/></JoinInfo>)") +
        runTool("4", "AlteryxBasePluginsGui.Union.Union", plain + R"(<SetOutputOrder value="True" />)" + reversed);
    // The order lists #2 first, which is the Join's "Left" output. That connection is not in the
    // flow, so only one input is left and there is nothing to put in order.
    const auto joined = AlteryxToQxjWorkflowConverter::convertXml(
        runWorkflow(join, runLink("1", "3", "Output", "Left") + runLink("2", "3", "Output", "Right") +
                              named("#1", "3", "Join") + named("#2", "3", "Left")),
        "x");
    ASSERT_NE(rowOfTool(joined, "4"), nullptr);
    EXPECT_THAT(rowOfTool(joined, "4")->note, Not(HasSubstr("output order")));

    // A Filter's two outputs are two inputs of the Union, in its order: the False rows first.
    const std::string split =
        textInput("1", {"Line"}, "<r><c>A1</c></r><r><c>B1</c></r><r><c>A2</c></r>") +
        runTool("2", "AlteryxBasePluginsGui.Filter.Filter", "<Expression>StartsWith([Line], &quot;A&quot;)</Expression>") +
        runTool("4", "AlteryxBasePluginsGui.Union.Union", plain + R"(<SetOutputOrder value="True" />)" + reversed);
    // The Text Input of this part has other rows under the same table name, so the old table goes
    // first.
    project.manager().execute("DROP TABLE IF EXISTS \"Task001_Run\"");
    const auto filtered =
        importAndRun(runWorkflow(split, runLink("1", "2") + named("#1", "2", "True") + named("#2", "2", "False")));
    // Connection #2 is the Filter's False output and comes first in the order, so B1 leads. Both
    // inputs come from the same tool, so an order kept by tool id alone could not tell them apart.
    EXPECT_EQ(rowsOf("Task004"), (TableLines{"B1", "A1", "A2"}));
    ASSERT_NE(rowOfTool(filtered, "4"), nullptr);
    EXPECT_THAT(rowOfTool(filtered, "4")->note, HasSubstr("inputs stacked in the tool's output order"));
}

// A Union that lines its inputs up by position keeps doing so: the German input's fields are
// renamed to the first input's names before the Append, so its rows fill the same columns. Where
// that cannot be worked out (inputs of different widths), or the map was set by hand, the run
// stops at the Append with the review's words.
TEST_F(AlteryxConvertedFlowRunTest, AUnionByPositionStacksTheFieldsInTheirPlaces) {
    // The two inputs have the same three columns under different names. Lined up by name, they
    // would share none of them.
    const std::string inputs =
        textInput("1", {"Customer", "City", "Amount"}, "<r><c>Ann</c><c>York</c><c>10</c></r>") +
        textInput("2", {"Kunde", "Stadt", "Betrag"}, "<r><c>Jörg</c><c>Köln</c><c>7</c></r><r><c>Uwe</c><c>Bonn</c><c>3</c></r>");
    // Leaving the links empty connects tool 2 as the second input. A case with another second
    // input passes both the extra tool and its link.
    const auto unionOf = [&](const std::string& mode, const std::string& more = "", const std::string& links = "") {
        return runWorkflow(inputs + more +
                               runTool("4", "AlteryxBasePluginsGui.Union.Union",
                                       "<ByName_ErrorMode>Warning</ByName_ErrorMode><ByName_OutputMode>All"
                                       "</ByName_OutputMode><Mode>" + mode + R"(</Mode><SetOutputOrder value="False"/>)") +
                               sortBy("5", "Customer"),
                           runLink("1", "4") + (links.empty() ? runLink("2", "4") : links) + runLink("4", "5"));
    };
    const auto result = importAndRun(unionOf("ByPos"));
    // There are three columns, not six: the rows of the second input lie under Customer, City and
    // Amount.
    EXPECT_EQ(rowsOf("Task005"), (TableLines{"Ann|York|10", "Jörg|Köln|7", "Uwe|Bonn|3"}));
    ASSERT_NE(rowOfTool(result, "4"), nullptr);
    EXPECT_EQ(rowOfTool(result, "4")->taskLabel, "Task004 · Append + Task004_In2 · Cleanse Fields");
    EXPECT_THAT(rowOfTool(result, "4")->note,
                HasSubstr("Fields are stacked by position, as the tool does: Task004_In2 renames Kunde → Customer, "
                          "Stadt → City, Betrag → Amount before the Append."));

    struct Stop {
        std::string xml;
        std::string words;
    };
    // The first case has a field map that the converter does not take over; in the second, the
    // second input has two fields against three. Both fall back to stacking by name, which is not
    // what the tool does, so the run has to stop.
    const Stop stops[] = {
        {unionOf("Manual"), "The Union lines up its inputs' fields by a field map set by hand, which is not converted: "
                            "the Append stacks them by name."},
        {unionOf("ByPos", textInput("3", {"Kunde", "Stadt"}, "<r><c>Eva</c><c>Ulm</c></r>"), runLink("3", "4")),
         "The Union lines up its inputs' fields by position, and input 2 has 2 fields where the first has 3: the "
         "Append stacks them by name."},
    };
    for (const Stop& stop : stops) {
        project.manager().execute("DROP TABLE IF EXISTS \"Task001_Run\"");
        project.manager().execute("DROP TABLE IF EXISTS \"Task002_Run\"");
        // Only the second case has a third Text Input, hence the IF EXISTS.
        project.manager().execute("DROP TABLE IF EXISTS \"Task003_Run\"");
        const AlteryxToQxjResult stopped = AlteryxToQxjWorkflowConverter::convertXml(stop.xml, "x");
        loadAsStored(stopped);
        const FlowRunReport report = runOnce();
        EXPECT_EQ(report.outcome, RunOutcome::error) << stop.words;
        EXPECT_EQ(report.result.failedTaskName, std::optional<std::string>("Task004")) << stop.words;
        ASSERT_TRUE(report.result.firstError) << stop.words;
        EXPECT_THAT(*report.result.firstError, HasSubstr("Task Task004: " + stop.words));
        ASSERT_NE(rowOfTool(stopped, "4"), nullptr);
        EXPECT_EQ(rowOfTool(stopped, "4")->outcome, AlteryxImportOutcome::needsAttention);
        EXPECT_THAT(rowOfTool(stopped, "4")->note, HasSubstr(stop.words));
    }

    // A map set by hand with an output order: the order is said, and setting the inputs in it
    // lets the run go on.
    const auto named = [](const std::string& name, const std::string& from) {
        return R"(<Connection name=")" + name + R"("><Origin ToolID=")" + from +
               R"(" Connection="Output"/><Destination ToolID="4" Connection="Input"/></Connection>)";
    };
    const std::string ordered = runWorkflow(
        inputs + runTool("4", "AlteryxBasePluginsGui.Union.Union",
                         R"(<Mode>Manual</Mode><SetOutputOrder value="True"/><OutputOrder><Connection>#2</Connection>)"
                         "<Connection>#1</Connection></OutputOrder>"),
        named("#1", "1") + named("#2", "2"));
    project.manager().execute("DROP TABLE IF EXISTS \"Task001_Run\"");
    project.manager().execute("DROP TABLE IF EXISTS \"Task002_Run\"");
    const AlteryxToQxjResult manual = AlteryxToQxjWorkflowConverter::convertXml(ordered, "x");
    // The note gives the tasks in the order #2, #1, which is what the user has to enter.
    EXPECT_THAT(rowOfTool(manual, "4")->note, HasSubstr("Stack them in the tool's output order: Task002, Task001."));
    loadAsStored(manual);
    EXPECT_EQ(runOnce().outcome, RunOutcome::error);
    for (auto& task : snapshot_.tasks) {
        // This plays the user's part: the inputs are named in the output order, and changing the
        // setting is what lifts the stop.
        if (task.id == "Task004") task.inputData = "Task002,Task001|";
    }
    runAgain();
    // The Append still works by name, so the two inputs share no column and the table has six. The
    // rows of the second input come first, with its names as the first three columns and NULL in
    // the rest.
    EXPECT_EQ(rowsOf("Task004"), (TableLines{"Jörg|Köln|7|∅|∅|∅", "Uwe|Bonn|3|∅|∅|∅", "∅|∅|∅|Ann|York|10"}));
}

// A Text to Columns that says how it splits, or names a root for its columns, or makes more than
// one column, splits to columns: only the older form without any of them splits to rows.
TEST_F(AlteryxConvertedFlowRunTest, OnlyTheOlderSplitToRowsFormSplitsToRows) {
    struct Case {
        const char* settings;
        TableLines rows;  // one row per record, the first piece in its own column
    };
    // The columns are Id, the text itself and then the pieces. With one piece, "the cat" gives
    // "the"; with two, it gives "the" and "cat", and "on" has NULL for the missing second piece.
    // In no case does the number of rows change.
    const Case cases[] = {
        {R"(<Field>text</Field><Delimeters value="\s"/><NumFields value="1"/><SplitToRows value="False"/>)",
         {"1|the cat|the", "2|on|on"}},
        {R"(<Field>text</Field><RootName>text</RootName><Delimeters value="\s"/><NumFields value="1"/>)",
         {"1|the cat|the", "2|on|on"}},
        {R"(<Field>text</Field><Delimeters value="\s"/><NumFields value="2"/><Flags value="0"/>)",
         {"1|the cat|the|cat", "2|on|on|∅"}},
    };
    for (const Case& c : cases) {
        const std::string xml = runWorkflow(
            textInput("1", {"Id", "text"}, "<r><c>1</c><c>the cat</c></r><r><c>2</c><c>on</c></r>") +
                runTool("2", "AlteryxBasePluginsGui.TextToColumns.TextToColumns", c.settings) + sortBy("3", "Id"),
            runLink("1", "2") + runLink("2", "3"));
        importAndRun(xml);
        EXPECT_EQ(rowsOf("Task003"), c.rows) << c.settings;
        // Each case creates the same Text Input table at its import.
        project.manager().execute("DROP TABLE \"Task001_Run\"");
    }
}

// Tools that compute their result as converted carry no settings still to set, and a Find Replace
// that replaces one item keeps the stored form every task has.
TEST(AlteryxConvertedFlowTest, ToolsThatComputeTheirResultCarryNothingToSetNorAOnePass) {
    struct Case {
        const char* plugin;
        const char* configuration;
    };
    const Case cases[] = {
        {"AlteryxSpatialPluginsGui.Summarize.Summarize",
         R"(<SummarizeFields><SummarizeField field="Region" action="GroupBy"/><SummarizeField field="Sales" action="Sum"/>)"
         "</SummarizeFields>"},
        {"AlteryxBasePluginsGui.CrossTab.CrossTab",
         R"(<GroupFields><Field field="Region"/></GroupFields><HeaderField field="Month"/><DataField field="Sales"/>)"
         R"(<Methods><Method method="Sum"/></Methods>)"},
        {"AlteryxBasePluginsGui.FindReplace.FindReplace",
         "<FieldFind>Region</FieldFind><FieldSearch>Region</FieldSearch><ReplaceFoundField>Month</ReplaceFoundField>"
         "<FindMode>FindAny</FindMode><ReplaceMode>Replace</ReplaceMode>"},
    };
    // Only the conversion is looked at; the extra input that a Find Replace normally has is not
    // needed for that.
    for (const Case& c : cases) {
        const std::string xml = runWorkflow(
            textInput("1", {"Region", "Month", "Sales"}, "<r><c>N</c><c>Jan</c><c>3</c></r>") + runTool("2", c.plugin, c.configuration),
            runLink("1", "2"));
        const auto result = AlteryxToQxjWorkflowConverter::convertXml(xml, "x");
        for (const auto& task : result.flow["tasks"]) {
            // The key must be absent, not just empty. The next line reads inputData with a
            // default, so a task without that entry passes as empty text.
            EXPECT_FALSE(task.contains("unsetSettings")) << c.plugin;
            EXPECT_EQ(task.value("inputData", std::string()).find("replaceMultipleInOnePass"), std::string::npos) << c.plugin;
        }
    }
}

}  // namespace
}  // namespace fernhollow
