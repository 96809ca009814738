/*
 * Checks running single tasks straight from a viewed table, without a flow. An editor's captured
 * values are checked and turned into a run request, the request becomes a short list of tasks
 * ending in the one to run, and that list becomes SQL. The fixture tests execute such SQL on a
 * real DuckDB project and compare its tables with direct queries, while the plain tests cover the
 * steps in between: names, messages, log lines, toolbar and editor defaults. A kind must be found
 * before a request can be filled, and the request's fields must be set before its tasks are built.
 */
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/models/app_settings.h"
#include "core/models/benford_analysis_definitions.h"
#include "core/sql_generators/sql_generator.h"
#include "core/table_viewer/view_tables_adhoc.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// Returns the first column of the first row as text, or an empty string when there are no rows.
// Both sides of a comparison go through it, so number types that differ but print alike still
// match.
std::string scalar(DuckDbManager& db, const std::string& sql) {
    const auto rows = db.query(sql);
    return rows.empty() ? "" : dbValueText(rows.front().value(0));
}

// A project with a ledger and a flow's own Task001 that an ad-hoc run must leave alone.
class AdhocRunTest : public ::testing::Test {
protected:
    // The project must be open before the schema and tables can be made. Ledger has ids 1 to 1000,
    // amounts from 0 to 249 and vendors V0 to V6: range value 100, for example, gives id 101,
    // amount 300 % 250 = 50 and vendor V2. The fields are read back from DESCRIBE, so their types
    // are those DuckDB reports.
    void SetUp() override {
        path = (dir / "adhoc.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.execute("CREATE TABLE Ledger AS SELECT range + 1 AS id, (range * 3 % 250)::DECIMAL(18,2) AS amount, "
                   "'V' || (range % 7) AS vendor FROM range(1000);"
                   "CREATE TABLE Task001 AS SELECT 'flow result' AS kept");
        fields = ViewTablesAdhoc::fieldsFromDescribe(db.query("DESCRIBE Ledger"));
    }
    void TearDown() override { db.closeProject(); }

    // Takes the request by value, so filling in the fields leaves the caller's copy alone. The
    // last task in the list is the one being run, and those before it give it its inputs. buildSql
    // then gets both the request and the generated SQL, because the viewer's filter may have to be
    // worked in around it.
    std::string run(AdhocRunRequest request) {
        request.fields = fields;
        const TaskModelList tasks = ViewTablesAdhoc::buildTasks(request);
        const std::string sql = ViewTablesAdhoc::buildSql(
            request, SqlGenerator::generateViewTablesAdhocSql(tasks.back(), tasks, AppSettings{}, path));
        db.execute(sql);
        return sql;
    }

    // Members are destroyed in reverse order, so the database object goes before the folder that
    // holds its file. Keep dir declared ahead of db.
    testing::TempDir dir;
    std::string path;
    DuckDbManager db;
    std::vector<AclField> fields;
};

TEST_F(AdhocRunTest, ScratchTasksWriteTheirOwnTablesAndLeaveTheFlowsOutputsAlone) {
    struct Case {
        const char* kind;
        std::string inputData;
        std::string check;     // a query on the scratch table
        std::string expected;  // its independent answer
    };
    const std::string where = "amount > 100";
    // The expected answers come from Ledger directly, with the same condition, and so do not
    // depend on the generated SQL.
    const std::string count = scalar(db, "SELECT count(*) FROM Ledger WHERE amount > 100");
    const std::string total = scalar(db, "SELECT sum(amount) FROM Ledger WHERE amount > 100");
    const std::vector<Case> cases = {
        {"Count", "", "SELECT record_count FROM Task000_Task001", count},
        {"Total", "amount", "SELECT \"Sum\" FROM Task000_Task002", total},
        {"Statistics", "amount", "SELECT getvariable('vMax')", scalar(db, "SELECT max(amount) FROM Ledger WHERE amount > 100")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const AdhocTaskKind* kind = AdhocTaskKind::find(c.kind);
        ASSERT_TRUE(kind && kind->scratchTable);
        // The values fill the request by position: kind, viewed table, fields, input data, name,
        // output table, the task's own filter and the viewer's filter. The fields stay empty here
        // because run sets them. A new member in the middle of the struct would shift these
        // arguments.
        run({kind, "Ledger", {}, c.inputData, *kind->scratchTable, *kind->scratchTable, where, where});
        EXPECT_EQ(scalar(db, c.check), c.expected);
    }
    // The Total and Statistics runs that followed must not have disturbed the variable set by
    // Count.
    EXPECT_EQ(scalar(db, "SELECT getvariable('vCount')"), count);
    EXPECT_EQ(scalar(db, "SELECT kept FROM Task001"), "flow result");

    // The Count's rows reach the command log after the SQL, under the runner's own source.
    std::ostringstream diagnostics;
    // The SQL text is only recorded here, so a plain SELECT 1 will do. The rows returned are those
    // of the scratch table left by the Count run above.
    const DbRows rows = ViewTablesAdhoc::logResults(db, path, "SELECT 1", "Task000_Task001", "Count", diagnostics);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(diagnostics.str().empty()) << diagnostics.str();
    const auto logged = db.query("SELECT command_text, status, result_summary FROM qxj_meta.command_log "
                                 "WHERE source = 'View Tables ad-hoc' ORDER BY log_id");
    // One entry for the SQL, one for the heading and one for the single result row. Sorting by
    // log_id gives the order in which they were written.
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(dbValueText(logged[0].value(0)), "-- Count ad-hoc SQL (executed via View Tables)\nSELECT 1");
    EXPECT_EQ(dbValueText(logged[0].value(2)), "Count ad-hoc executed");
    EXPECT_EQ(dbValueText(logged[1].value(0)), "-- Count ad-hoc results (table: Task000_Task001)");
    EXPECT_EQ(dbValueText(logged[2].value(0)), "--   record_count=" + count);
    for (const auto& row : logged) EXPECT_EQ(dbValueText(row.value(1)), "success");
    EXPECT_TRUE(db.isOpen());
}

TEST_F(AdhocRunTest, TasksWithoutAFilterOfTheirOwnRunOnTheViewersFilteredRows) {
    const AdhocTaskKind* sort = AdhocTaskKind::find("Sort Data");
    ASSERT_TRUE(sort);
    // Sort Data has no filter of its own, so that argument is empty and the viewer's condition
    // comes last. Range values 0 to 999 with remainder 3 after division by 7 make 143 rows, all of
    // one vendor.
    run({sort, "Ledger", {}, "amount DESC", "Ledger_sorted", "Ledger_sorted", std::nullopt, "vendor = 'V3'"});
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM Ledger_sorted"), scalar(db, "SELECT count(*) FROM Ledger WHERE vendor = 'V3'"));
    EXPECT_EQ(scalar(db, "SELECT count(DISTINCT vendor) FROM Ledger_sorted"), "1");
    // Without a filter the task reads the viewed table itself.
    run({sort, "Ledger", {}, "amount DESC", "Ledger_sorted", "Ledger_sorted", std::nullopt, std::nullopt});
    // The second run reuses the output name, so 1000 rows here also show that the earlier,
    // filtered table was replaced and not added to.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM Ledger_sorted"), "1000");
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM Ledger"), "1000");
}

// Export to PNG draws the viewed Benford results through the Benford task that made them; the
// viewer's filter does not cut the picture.
TEST_F(AdhocRunTest, AnExportToPngOfABenfordTableNamesTheResultsTheirSourceAndField) {
    AdhocRunRequest request;
    request.kind = AdhocTaskKind::find("Export to PNG");
    ASSERT_TRUE(request.kind);
    request.viewedTable = "Benford Results";
    request.name = "Export to PNG";
    // Set only to prove that it has no effect: the SQL below must not mention the filtered rows.
    request.activeWhere = "digit > 3";
    // Carries the results table, the table and field they were computed from, and the number of
    // leading digits. The drawing data below must repeat all four.
    request.benford = BenfordTableInfo{"Benford Results", "Ledger", "amount", 2};
    ASSERT_EQ(ViewTablesAdhoc::applyCapture(request, {{"fieldConfig", ""}}), "Enter an export file path");
    // The first part is the path and the datetime mark switches on the date and time. No extension
    // is given, so .png is added. The refused attempt just before leaves the request usable.
    ASSERT_EQ(ViewTablesAdhoc::applyCapture(request, {{"fieldConfig", "/tmp/charts/digits||datetime|"}}), std::nullopt);
    request.fields = fields;
    const TaskModelList tasks = ViewTablesAdhoc::buildTasks(request);
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks.back().type, TaskType::exportToPng);
    const std::string sql = ViewTablesAdhoc::buildSql(
        request, SqlGenerator::generateViewTablesAdhocSql(tasks.back(), tasks, AppSettings{}, path));
    const auto command = sql.find("EXPORT TO PNG\n");
    ASSERT_NE(command, std::string::npos) << sql;
    EXPECT_EQ(sql.find("vt_adhoc_filtered_rows"), std::string::npos);
    // The offset 14 is the length of the command line, 13 characters and the line break. What
    // follows must be JSON and nothing else, or parse throws.
    const auto payload = nlohmann::json::parse(sql.substr(command + 14));
    EXPECT_EQ(payload["kind"], "benford");
    EXPECT_EQ(payload["path"], "/tmp/charts/digits.png");
    EXPECT_EQ(payload["includeDateTime"], true);
    EXPECT_EQ(payload["outputTable"], "Benford Results");
    EXPECT_EQ(payload["sourceTable"], "Ledger");
    EXPECT_EQ(payload["field"], "amount");
    EXPECT_EQ(payload["leadingDigitCount"], 2);
    EXPECT_EQ(ViewTablesAdhoc::pngNeedsBenfordMessage("Ledger"),
              "Export to PNG from View Tables draws Benford Analysis results, and \"Ledger\" holds none. Save a chart "
              "with Save as PNG in the visualization editor.");
}

TEST_F(AdhocRunTest, AppendStacksTheChosenTablesInTheirOrder) {
    // The two tables differ in their columns: only A_costs has x. That shows what happens to a
    // column that one input lacks.
    db.execute("CREATE TABLE c_misc AS SELECT 'c' AS src, 1 AS n; CREATE TABLE A_costs AS SELECT 'a' AS src, 2 AS n, 3 AS x");
    EXPECT_EQ(ViewTablesAdhoc::sortedTableNames({"b_sales", "A_costs", "c_misc"}),
              (std::vector<std::string>{"A_costs", "b_sales", "c_misc"}));
    // The chosen order counts and is not sorted again, so c_misc stays first. The ids are numbered
    // by position, and the last task lists them separated by a comma.
    const TaskModelList tasks = ViewTablesAdhoc::buildAppendTasks({"c_misc", "A_costs"}, "appended_result");
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0].id, "vt_app_0");
    EXPECT_EQ(tasks[0].inputData, "c_misc");
    EXPECT_EQ(tasks[1].inputData, "A_costs");
    EXPECT_EQ(tasks[2].inputData, "vt_app_0,vt_app_1");
    db.execute(SqlGenerator::generateViewTablesAdhocSql(tasks[2], tasks, AppSettings{}, path));
    const auto rows = db.query("SELECT src, x FROM appended_result");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(dbValueText(rows[0].value(0)), "c");
    // Columns are matched by name, and a missing one is filled with NULL: the c_misc row has no x,
    // while the A_costs row keeps its 3.
    EXPECT_TRUE(isNull(rows[0].value(1)));
    EXPECT_EQ(dbValueText(rows[1].value(1)), "3");
}

TEST(ViewTablesAdhocTest, TheJoinStartsOnTheViewedTableAndNamesItsInputsByTheirFixedIds) {
    struct Case {
        std::vector<std::string> sorted;
        std::string viewed, left, right;
    };
    // The viewed table goes on the left if it is in the list, otherwise the first name does. The
    // right side is the first name that is not already on the left, so viewing c among a, b and c
    // gives c and a.
    const Case cases[] = {
        {{"Customers", "Orders"}, "Orders", "Orders", "Customers"},
        {{"Customers", "Orders"}, "Customers", "Customers", "Orders"},
        {{"a", "b", "c"}, "not listed", "a", "b"},
        {{"a", "b", "c"}, "c", "c", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ViewTablesAdhoc::initialJoinTables(c.sorted, c.viewed), std::make_pair(c.left, c.right)) << c.viewed;
    }
    const TaskModelList tasks = ViewTablesAdhoc::buildJoinTasks("Order Lines", "Cust", "cfg", "out");
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0].id, "vt_join_left");
    EXPECT_EQ(tasks[0].inputData, "Order Lines");
    EXPECT_EQ(tasks[0].outputTableName, "Order Lines");
    EXPECT_EQ(tasks[1].id, "vt_join_right");
    // Both inputs feed the main task, so the connection has to name the id of the task at the end
    // of the list.
    EXPECT_EQ(tasks[1].connections.at(0).targetId, "vt_join_main");
    EXPECT_EQ(tasks[2].id, "vt_join_main");
    EXPECT_EQ(tasks[2].type, TaskType::joinTable);
    EXPECT_EQ(tasks[2].inputData, "cfg");
    EXPECT_EQ(tasks[2].outputTableName, "out");
    const AnalyticsTask editorTask = ViewTablesAdhoc::joinEditorTask();
    EXPECT_EQ(editorTask.name, "joined_result");
    EXPECT_EQ(editorTask.type, "Join Table");
    // The editor's starting text names the same fixed ids that buildJoinTasks gives its inputs. If
    // either side changed alone, the saved join would point to tasks that do not exist.
    EXPECT_EQ(editorTask.inputData, "||INNER|vt_join_left|vt_join_right||");
}

TEST(ViewTablesAdhocTest, KindsAreFoundByEveryDisplayNameAndOthersAreRefused) {
    const std::vector<std::pair<const char*, const char*>> same = {
        {"Cross Tab", "Crosstab"}, {"Running Totals", "Running Total"}, {"Export to CSV", "Export to Delimited"}};
    // Compares pointers, so two names of one kind must lead to the same entry and not to two equal
    // ones.
    for (const auto& [a, b] : same) EXPECT_EQ(AdhocTaskKind::find(a), AdhocTaskKind::find(b)) << a;
    for (const char* refused : {"Open Table", "Import Data", "Unique", "Find and Replace"})
        EXPECT_EQ(AdhocTaskKind::find(refused), nullptr) << refused;
    EXPECT_EQ(ViewTablesAdhoc::notAvailableMessage("Unique"),
              "\"Unique\" from View Tables is not available yet. Use the flow workspace to configure and run "
              "this task type.");
    // No scratch table is a name a flow gives its outputs.
    for (const auto& kind : AdhocTaskKind::all()) {
        if (kind.scratchTable) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            EXPECT_EQ(kind.scratchTable->rfind("Task000_", 0), 0u) << kind.name;
        }
    }
}

TEST(ViewTablesAdhocTest, DescribeRowsGiveFieldsByNameOrByPosition) {
    // The third row has an empty name and must be dropped, which is why two fields are expected
    // from three rows.
    const DbRows named = {makeDbRow({{"column_name", std::string("Amount")}, {"column_type", std::string("DECIMAL(18,2)")}}),
                          makeDbRow({{"column_name", std::string("Big")}, {"column_type", std::string("HUGEINT")}}),
                          makeDbRow({{"column_name", std::string("")}, {"column_type", std::string("INTEGER")}})};
    const auto fields = ViewTablesAdhoc::fieldsFromDescribe(named);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].type, "Numeric");
    // HUGEINT keeps its DuckDB name instead of becoming Numeric, so a check for Numeric alone
    // would miss it. The Benford check below has to accept it separately.
    EXPECT_EQ(fields[1].type, "HUGEINT");
    EXPECT_EQ(fields[1].startPosition, 2);
    EXPECT_TRUE(ViewTablesAdhoc::isBenfordNumericType(fields[1].type));
    // When the columns are not called column_name and column_type, the first value is taken as the
    // name and the second as the type.
    const auto byPosition =
        ViewTablesAdhoc::fieldsFromDescribe({makeDbRow({{"a", std::string("posted")}, {"b", std::string("DATE")}})});
    ASSERT_EQ(byPosition.size(), 1u);
    EXPECT_EQ(byPosition[0].name, "posted");
    EXPECT_EQ(byPosition[0].type, "Date");
}

TEST(ViewTablesAdhocTest, ResultLinesShowEachScratchRowWithQuotedTextAndNulls) {
    const DbRows one = {makeDbRow({{"record_count", int64_t{42}}})};
    // A single row is written without a row number, while several rows are numbered from 1.
    EXPECT_EQ(ViewTablesAdhoc::resultLogLines("Count", "T", one, std::nullopt),
              (std::vector<std::string>{"-- Count ad-hoc results (table: T)", "--   record_count=42"}));
    const DbRows two = {makeDbRow({{"variable_name", std::string("vTotal1")}, {"who", std::string("O'Brien")}}),
                        makeDbRow({{"variable_name", std::string("vTotal2")}, {"who", DbValue{}}})};
    // Text is quoted as in SQL, with an inner quote doubled, so O'Brien becomes 'O''Brien'. A null
    // is written without quotes, which keeps it apart from the text 'NULL'.
    EXPECT_EQ(ViewTablesAdhoc::resultLogLines("Total", "T", two, std::nullopt),
              (std::vector<std::string>{"-- Total ad-hoc results (table: T)",
                                        "--   row 1: variable_name='vTotal1', who='O''Brien'",
                                        "--   row 2: variable_name='vTotal2', who=NULL"}));
    // A failed read gives both the reason and the line for no rows, so the log does not end at the
    // heading.
    EXPECT_EQ(ViewTablesAdhoc::resultLogLines("Count", "T", {}, std::string("gone")),
              (std::vector<std::string>{"-- Count ad-hoc results (table: T)", "--   <unable to read T: gone>",
                                        "--   <no rows produced>"}));
    // The names keep the order the task set them in, each once.
    const DbRows unordered = {makeDbRow({{"variable_name", std::string("vTotal2")}}),
                              makeDbRow({{"variable_name", std::string("vTotal10")}}),
                              makeDbRow({{"variable_name", std::string("vTotal2")}}),
                              makeDbRow({{"variable_name", std::string("vTotal1")}})};
    // The input order fits neither an alphabetical nor a numeric sort, so any sorting would show.
    // The second vTotal2 is dropped and the first keeps its place.
    EXPECT_EQ(ViewTablesAdhoc::featuredVariableNames(unordered, "Total"),
              (std::vector<std::string>{"vTotal2", "vTotal10", "vTotal1"}));
    // Count and Statistics have fixed variable names and need no rows to list them. Total takes
    // its names from the rows, so without rows it has none.
    EXPECT_EQ(ViewTablesAdhoc::featuredVariableNames({}, "Count"), std::vector<std::string>{"vCount"});
    EXPECT_EQ(ViewTablesAdhoc::featuredVariableNames({}, "Statistics"),
              (std::vector<std::string>{"vRecordCount", "vMin", "vMax", "vAvg", "vSum", "vMedian", "vMode", "vStdDev",
                                        "vVariance"}));
    EXPECT_TRUE(ViewTablesAdhoc::featuredVariableNames({}, "Total").empty());
}

TEST(ViewTablesAdhocTest, TheToolbarListsItsKindsInGroupsWithoutPython) {
    const auto items = ViewTablesToolbarItems::items(AppMode::Fernhollow);
    std::vector<std::string> names;
    std::vector<std::string> groupStarts;
    for (size_t i = 0; i < items.size(); ++i) {
        names.push_back(items[i].name);
        // A group start is reported only where a new group follows another one, so the first
        // button is not among them.
        if (ViewTablesToolbarItems::isColorGroupStart(items, i)) groupStarts.push_back(items[i].name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Extract Data", "Sort Data", "Join Table", "Append", "Export to Excel", "Export to Delimited",
                         "Export to PNG", "Duplicates", "Summarize", "Sequence", "Crosstab", "Count", "Total",
                         "Statistics", "Running Totals", "Flatten File", "Define Field", "Set Variable",
                         "Cleanse Fields", "Comments", "Sample", "Benford Analysis", "Visualization"}));
    EXPECT_EQ(groupStarts, (std::vector<std::string>{"Duplicates", "Running Totals", "Sample"}));
    EXPECT_FALSE(ViewTablesToolbarItems::isColorGroupStart(items, 0));
    // An index one past the end must answer false and not read beyond the list.
    EXPECT_FALSE(ViewTablesToolbarItems::isColorGroupStart(items, items.size()));
}

TEST(ViewTablesAdhocTest, CapturedEditorValuesBecomeTheRunOrTheFirstFailedChecksMessage) {
    using Capture = std::map<std::string, std::string>;
    // One captured set of editor values with the message or the run it must lead to. The filter
    // tells two cases apart: an empty string means the kind has a filter that was left blank, and
    // no value means that the kind does not set one.
    struct Case {
        const char* kind;
        Capture capture;
        std::optional<std::string> refused;
        std::string inputData;
        std::optional<std::string> filter;
    };
    // Most values are trimmed, but comment text is kept as typed, leading space included. A digit
    // count that is missing or not a number falls back to 1. Blank parts do not count as entered:
    // "fields: , " holds no total field, and a variable whose value is only spaces is incomplete.
    // The parts of a Running Totals text may come in either order, and an accepted text is stored
    // with its stray comma.
    const Case cases[] = {
        {"Count", {{"filter", "  amount > 1 "}}, {}, "", std::string("amount > 1")},
        {"Count", {}, {}, "", std::string("")},
        {"Total", {{"fieldConfig", " "}, {"filter", "x"}}, "Select at least one numeric field to total", "", {}},
        {"Total", {{"fieldConfig", "amount,id"}, {"filter", ""}}, {}, "amount,id", std::string("")},
        {"Statistics", {{"fieldName", ""}}, "Select a numeric field for statistics", "", {}},
        {"Statistics", {{"fieldName", " amount "}, {"filter", "id < 5"}}, {}, "amount", std::string("id < 5")},
        {"Benford Analysis", {{"fieldName", ""}, {"leadingDigitCount", "2"}}, "Select a numeric field to analyze", "", {}},
        {"Benford Analysis", {{"fieldName", "amount"}, {"leadingDigitCount", "2"}}, {}, encodeBenfordInputData("amount", 2), {}},
        {"Benford Analysis", {{"fieldName", "amount"}}, {}, encodeBenfordInputData("amount", 1), {}},
        {"Benford Analysis", {{"fieldName", "amount"}, {"leadingDigitCount", "two"}}, {}, encodeBenfordInputData("amount", 1), {}},
        {"Summarize", {{"fieldConfig", "cfg|x"}}, {}, "cfg|x", {}},
        {"Crosstab", {{"fieldConfig", "rows|col"}}, {}, "rows|col", {}},
        {"Duplicates", {{"fieldConfig", "dup"}}, {}, "dup", {}},
        {"Sequence", {{"fieldConfig", "id|10"}}, {}, "id|10", {}},
        {"Comments", {{"commentText", "  \n "}}, "Enter at least one line of comment text", "", {}},
        {"Comments", {{"commentText", " first\nsecond"}}, {}, " first\nsecond", {}},
        {"Extract Data", {{"selectedFields", "id,amount"}, {"filter", " id > 3 FIRSTX:5 "}}, {}, "id,amount",
         std::string("id > 3 FIRSTX:5")},
        {"Sort Data", {{"sortConfig", "  "}}, "Add at least one sort field", "", {}},
        {"Sort Data", {{"sortConfig", "amount DESC,id ASC"}}, {}, "amount DESC,id ASC", {}},
        {"Define Field", {{"fieldConfig", " "}}, "Configure the new field name and formula/source", "", {}},
        {"Define Field", {{"fieldConfig", "|amount * 2"}}, "Enter a valid field name and expression/source", "", {}},
        {"Define Field", {{"fieldConfig", "Net|"}}, "Enter a valid field name and expression/source", "", {}},
        {"Define Field", {{"fieldConfig", " Net|amount * 2 "}}, {}, "Net|amount * 2", {}},
        {"Set Variable", {}, "Add at least one complete variable name/value row", "", {}},
        {"Set Variable", {{"variableConfig", R"([{"name":"vLimit","value":"  "}])"}},
         "Add at least one complete variable name/value row", "", {}},
        {"Set Variable", {{"variableConfig", R"([{"name":"vLimit","value":"42"}])"}}, {},
         R"([{"name":"vLimit","value":"42"}])", {}},
        {"Running Totals", {{"fieldConfig", "fields: , ;breaks:vendor"}}, "Select at least one total field", "", {}},
        {"Running Totals", {{"fieldConfig", "breaks:vendor;fields:,amount"}}, {}, "breaks:vendor;fields:,amount", {}},
        {"Flatten File", {{"fieldConfig", " |;|"}}, "Select a field to flatten", "", {}},
        {"Flatten File", {{"fieldConfig", "tags|;|"}}, {}, "tags|;|", {}},
        {"Export to Excel", {{"fieldConfig", " |Sheet"}}, "Enter an export file path", "", {}},
        {"Export to Delimited", {{"fieldConfig", ""}}, "Enter an export file path", "", {}},
        {"Export to CSV", {{"fieldConfig", "/tmp/out||"}}, {}, "/tmp/out||", {}},
        {"Sample", {{"fieldConfig", "Random Rows|100|"}}, {}, "Random Rows|100|", {}},
    };
    for (const Case& c : cases) {
        // A fresh request for each case, so that values from one kind cannot leak into the next.
        AdhocRunRequest run;
        run.kind = AdhocTaskKind::find(c.kind);
        ASSERT_TRUE(run.kind) << c.kind;
        EXPECT_EQ(ViewTablesAdhoc::applyCapture(run, c.capture), c.refused) << c.kind;
        // After a refusal only the message matters, and what the request then holds is not
        // checked.
        if (c.refused) continue;
        EXPECT_EQ(run.inputData, c.inputData) << c.kind;
        EXPECT_EQ(run.filter, c.filter) << c.kind;
    }
}

// The output name's checks come before the editor's, except for Benford; a flow editor's saved task
// is read under the kind's capture keys; Cleanse Fields names its output itself; Define Field
// changes the viewed table and writes no table of its own.
TEST(ViewTablesAdhocTest, TheDialogsChecksRunInTheKindsOrderAndFillTheRun) {
    struct Case {
        const char* kind;
        std::optional<std::string> output;
        std::map<std::string, std::string> capture;
        std::optional<std::string> refused;
        std::string name, outputTable;
    };
    // Cases with two things wrong show which check comes first. Sort Data with no output name and
    // no sort field complains about the name, whereas Benford Analysis complains about the field.
    // Names are trimmed, so " Big " becomes Big for both the run and its table.
    const Case cases[] = {
        {"Sample", std::string("  "), {{"fieldConfig", "Random Rows|100|"}}, "Enter an extract table name", "", ""},
        {"Flatten File", std::string(""), {{"fieldConfig", ""}}, "Enter a flatten output table name", "", ""},
        {"Sort Data", std::string(""), {{"sortConfig", ""}}, "Enter an output table name", "", ""},
        {"Sort Data", std::string(" Sales_sorted "), {{"sortConfig", ""}}, "Add at least one sort field", "", ""},
        {"Benford Analysis", std::string(""), {{"fieldName", ""}}, "Select a numeric field to analyze", "", ""},
        {"Benford Analysis", std::string(""), {{"fieldName", "amount"}}, "Enter an output table name", "", ""},
        {"Extract Data", std::string(" Big "), {{"selectedFields", ""}}, {}, "Big", "Big"},
        {"Define Field", {}, {{"fieldConfig", "Net|amount * 2"}}, {}, "Sales", ""},
        {"Cleanse Fields", {}, {{"fieldConfig", "cfg"}, {"outputName", " Sales_clean "}}, {}, "Sales_clean", "Sales_clean"},
        {"Cleanse Fields", {}, {{"fieldConfig", "cfg"}, {"outputName", " "}}, "Enter an output table name", "", ""},
    };
    for (const Case& c : cases) {
        AdhocRunRequest run;
        run.kind = AdhocTaskKind::find(c.kind);
        run.viewedTable = "Sales";
        // Some kinds pass no output name at all, which differs from an empty one: Define Field
        // accepts it and takes the viewed table's name, and Cleanse Fields reads outputName from
        // the captured values.
        EXPECT_EQ(ViewTablesAdhoc::prepareRun(run, c.output, c.capture), c.refused) << c.kind;
        if (c.refused) continue;
        EXPECT_EQ(run.name, c.name) << c.kind;
        EXPECT_EQ(run.outputTable, c.outputTable) << c.kind;
    }
    const AdhocTaskKind& sort = *AdhocTaskKind::find("Sort Data");
    AnalyticsTask saved("vt_adhoc_sort", "Sort Data", "sort", 0, "Sort", {0, 0});
    saved.inputData = "amount DESC";
    // The one inputData text of a saved task has to come back under the key that the kind's checks
    // look for, here sortConfig. That lets a flow editor's result go through the same path as a
    // dialog's values.
    const auto capture = ViewTablesAdhoc::captureFromSavedTask(sort, saved);
    EXPECT_EQ(capture.at("sortConfig"), "amount DESC");
    EXPECT_EQ(capture.at("outputName"), "Sort");  // no output table: the task's name
}

// The editors open over an Open Table task for the viewed table, connected to the task, with the
// kind's starting values; the fields keep their decimals.
TEST(ViewTablesAdhocTest, AFlowEditorsMiniFlowStartsWithTheKindsValues) {
    AdhocRunRequest base;
    base.viewedTable = "Sales";
    base.activeWhere = "amount > 100";
    base.fields = ViewTablesAdhoc::fieldsFromDescribe(
        {makeDbRow({{"column_name", std::string("amount")}, {"column_type", std::string("DECIMAL(18,2)")}}),
         makeDbRow({{"column_name", std::string("id")}, {"column_type", std::string("BIGINT")}})});
    // The scale in DECIMAL(18,2) is kept as 2, while BIGINT has none and leaves the decimals unset
    // instead of zero.
    EXPECT_EQ(base.fields[0].decimals, 2);
    EXPECT_EQ(base.fields[1].decimals, std::nullopt);
    struct Case {
        const char* kind;
        std::string name, inputData, filter, outputTable;
    };
    // Only Extract Data starts with the viewer's filter in its own filter box. Sort Data starts on
    // amount, the first field here, in ascending order. Cleanse Fields builds its name from the
    // viewed table, so Sales gives Sales_cleansed, and uses it for the output table too.
    const Case cases[] = {
        {"Extract Data", "Extract", "", "amount > 100", ""},
        {"Sort Data", "Sort", "amount ASC", "", ""},
        {"Export to Delimited", "Export to CSV", "", "", ""},
        {"Cleanse Fields", "Sales_cleansed", "", "", "Sales_cleansed"},
        {"Define Field", "Define Field", "", "", ""},
    };
    for (const Case& c : cases) {
        // Only the kind changes from case to case, so the filter, fields and viewed table are the
        // same for all of them.
        base.kind = AdhocTaskKind::find(c.kind);
        const AdhocEditorFlow flow = ViewTablesAdhoc::editorFlow(base);
        ASSERT_EQ(flow.tasks.size(), 2u);
        const AnalyticsTask& source = flow.tasks[0];
        const AnalyticsTask& model = flow.tasks[1];
        EXPECT_EQ(source.type, "Open Table");
        EXPECT_EQ(source.inputData, "Sales");
        EXPECT_EQ(source.getOutputFields().size(), 2u);
        // The link is recorded twice, in the task's input list and in the flow's connections, and
        // both must name the same pair. The task's input fields, checked next, match the two
        // fields of its source.
        EXPECT_EQ(model.inputConnections, std::vector<std::string>{base.kind->sourceId}) << c.kind;
        EXPECT_EQ(model.getPrimaryInputFields().size(), 2u);
        EXPECT_EQ(model.name, c.name) << c.kind;
        EXPECT_EQ(model.inputData, c.inputData) << c.kind;
        EXPECT_EQ(model.filter, c.filter) << c.kind;
        EXPECT_EQ(model.outputTableName, c.outputTable) << c.kind;
        ASSERT_EQ(flow.connections.size(), 1u);
        EXPECT_EQ(flow.connections[0].targetTaskId, model.id);
    }
}

}  // namespace
}  // namespace fernhollow
