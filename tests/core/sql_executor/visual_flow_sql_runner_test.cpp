/*
 * Runs visual flows against a project database and checks what a run leaves behind: its message
 * and outcome, task statuses and errors, result tables, command log rows and the stored flow. A
 * typical test fills a vector of tasks, links them, wraps both in a request and passes it with the
 * project's manager to runSqlCode, which reports back partly through the tasks themselves. Tests
 * that need a database create their own project, but the importer registry and the environment are
 * shared by the whole process, so a test that changes them has to undo that before it ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/duckdb/flow_document.h"
#include "core/models/flow_task_entry.h"
#include "core/sql_executor/app_side_import_registry.h"
#include "core/sql_executor/executor_project_fixture.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/project_items/sidebar_table_loader.h"
#include "core/table_viewer/task_data_table.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

using testing::ExecutorProject;

AnalyticsTask task(const std::string& id, const std::string& type, const std::string& name, double y) {
    return testing::flowTask(id, type, name, y);
}

// The request points at the caller's vector and does not copy it, so the vector must outlive each
// run, and a test can edit its tasks between runs and reuse the request. The flow id becomes part
// of table names: with "F9", Task002 is written to Task002_FF9.
FlowRunRequest requestFor(ExecutorProject& project, std::vector<AnalyticsTask>& tasks,
                          std::vector<TaskConnection> connections) {
    FlowRunRequest request;
    request.tasks = &tasks;
    request.connections = std::move(connections);
    request.projectDatabasePath = project.path();
    request.flowId = "F9";
    return request;
}

TEST(VisualFlowSqlRunner, RunDatabasePaths) {
    testing::TempDir home;
    // Must come before the scratch path is asked for, since that path is built under this
    // directory.
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    // With true the project path wins even though a flow file is given too.
    EXPECT_EQ(VisualFlowSqlRunner::runDatabasePath(true, std::string("/p/a.qxj"), std::string("/f/x.json")), "/p/a.qxj");
    // With false the flow file decides: backslashes become slashes and the extension, here in
    // capitals, is replaced by .duckdb. The project path is ignored.
    EXPECT_EQ(VisualFlowSqlRunner::runDatabasePath(false, std::string("/p/a.qxj"), std::string("C:\\audits\\q3.ACL")),
              "C:/audits/q3.duckdb");
    const std::string scratch = VisualFlowSqlRunner::runDatabasePath(false, std::nullopt, std::nullopt);
    EXPECT_EQ(scratch, (home.path() / "fernhollow" / "scratch" / "quillmere_workflow.duckdb").string());
    // Nothing in the test creates this directory, so asking for the path has to do it. The mode
    // must be exactly 0700: the owner has full access, group and others have none.
    const auto perms = std::filesystem::status(home.path() / "fernhollow" / "scratch").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    unsetenv("XDG_DATA_HOME");
}

TEST(VisualFlowSqlRunner, OutcomeMessages) {
    ExecutorProject project;
    project.manager().execute("CREATE TABLE sales AS SELECT range AS amount FROM range(10)");
    std::vector<AnalyticsTask> none;
    // An empty flow is reported through the message; no exception reaches the caller.
    EXPECT_EQ(VisualFlowSqlRunner::runSqlCode(project.manager(), requestFor(project, none, {})).message,
              "Error running SQL code: Exception: No tasks to generate SQL code from");

    std::vector<AnalyticsTask> tasks = {task("a", "Open Table", "Task001", 0), task("b", "Extract Data", "Task002", 100)};
    tasks[0].inputData = "sales";
    // range(10) yields 0 to 9, so this filter keeps 5, 6, 7, 8 and 9: the five rows counted below.
    tasks[1].filter = "amount > 4";
    const std::vector<TaskConnection> links = {TaskConnection("a", "b", 0)};
    auto ok = VisualFlowSqlRunner::runSqlCode(project.manager(), requestFor(project, tasks, links));
    EXPECT_EQ(ok.message, "SQL executed successfully! Database: " + project.path());
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task002_FF9"), "5");
    EXPECT_EQ(tasks[1].status, TaskStatus::completed);

    // Disabling just the source is enough to leave nothing runnable, because the extract that
    // depends on it is then blocked.
    tasks[0].isDisabled = true;
    auto disabled = VisualFlowSqlRunner::runSqlCode(project.manager(), requestFor(project, tasks, links));
    EXPECT_EQ(disabled.message,
              "Error running SQL code: Exception: No runnable tasks — all tasks are disabled or blocked");

    tasks[0].isDisabled = false;
    // The SQL can still be generated from this filter but fails when executed, so the message
    // names the task at which execution stopped.
    tasks[1].filter = "no_column > 4";
    auto failing = VisualFlowSqlRunner::runSqlCode(project.manager(), requestFor(project, tasks, links));
    EXPECT_EQ(failing.message, "SQL execution stopped at task \"Task002\" due to an error. Downstream tasks were not run.");
    EXPECT_EQ(failing.outcome, RunOutcome::error);
}

// Every flow numbers its tasks from Task001: one flow's run must not replace another's tables, and
// closing the project keeps both.
TEST(VisualFlowSqlRunner, FlowsOfOneProjectKeepTheirOwnTaskTables) {
    ExecutorProject project;
    project.manager().execute("CREATE TABLE sales AS SELECT range AS amount FROM range(10)");
    // Returns a new vector on each call, so the two flows share task ids and names but not task
    // objects. Only the filter differs.
    const auto flowTasks = [](const std::string& filter) {
        std::vector<AnalyticsTask> tasks = {task("a", "Open Table", "Task001", 0), task("b", "Extract Data", "Task002", 100),
                                            task("c", "Sort Data", "Task003", 200)};
        tasks[0].inputData = "sales";
        tasks[1].filter = filter;
        tasks[2].inputData = "amount DESC";
        return tasks;
    };
    const std::vector<TaskConnection> links = {TaskConnection("a", "b", 0), TaskConnection("b", "c", 0)};
    auto high = flowTasks("amount > 4");
    // Keeps 0 and 1, two rows against the five of the other flow, so a table overwritten by the
    // wrong flow shows up as a wrong count.
    auto low = flowTasks("amount < 2");
    FlowRunRequest first = requestFor(project, high, links);
    first.flowId = "1001";
    FlowRunRequest second = requestFor(project, low, links);
    second.flowId = "1002";
    ASSERT_EQ(VisualFlowSqlRunner::runSqlCode(project.manager(), first).outcome, RunOutcome::success);
    ASSERT_EQ(VisualFlowSqlRunner::runSqlCode(project.manager(), second).outcome, RunOutcome::success);

    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task002_F1001"), "5");
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task002_F1002"), "2");
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task003_F1001"), "5");
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task003_F1002"), "2");
    // Has to be checked before the run without a flow id further down, which does write tables
    // under the plain task names.
    EXPECT_FALSE(project.tableExists("Task002"));
    // The viewer finds each flow's own table; the sidebar keeps them hidden.
    EXPECT_EQ(TaskDataViewerHandler::resolveOutputTableName(AppMode::Fernhollow, high[2], std::string("1001")),
              "Task003_F1001");
    EXPECT_EQ(TaskDataViewerHandler::resolveOutputTableName(AppMode::Fernhollow, low[1], std::string("1002")),
              "Task002_F1002");
    // An Open Table task resolves to the table it opens, not to a table named after the task.
    EXPECT_EQ(TaskDataViewerHandler::resolveOutputTableName(AppMode::Fernhollow, low[0], std::string("1002")), "sales");
    EXPECT_TRUE(SidebarTableLoader::isHiddenFlowTempTableName("Task003_F1001"));

    // A count of 0 means that the cleanup dropped nothing: tables carrying a flow id do not count
    // as temporary.
    EXPECT_EQ(project.manager().cleanupTemporaryTaskTables([] { return false; }), 0);
    for (const char* table : {"Task002_F1001", "Task003_F1001", "Task002_F1002", "Task003_F1002"})
        EXPECT_TRUE(project.tableExists(table)) << table;

    // A flow not saved yet has no id: its tables keep the task names and stay temporary.
    FlowRunRequest unsaved = requestFor(project, low, links);
    // Without an id no suffix is added, so the sorted result lands in Task003, with the two rows
    // that the low filter keeps.
    unsaved.flowId.reset();
    ASSERT_EQ(VisualFlowSqlRunner::runSqlCode(project.manager(), unsaved).outcome, RunOutcome::success);
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task003"), "2");
}

// A failure stops the whole run: a branch the failed task does not feed is named, not hidden.
TEST(VisualFlowSqlRunner, AFailedRunNamesTheIndependentTasksItLeft) {
    ExecutorProject project;
    project.manager().execute("CREATE TABLE sales AS SELECT range AS amount FROM range(10)");
    // Ids and names do not run in parallel: d is Task003 and c is Task004. The graph is a to b to
    // d, with c as a second branch from a, so the failure of b cuts off d but not c.
    std::vector<AnalyticsTask> tasks = {task("a", "Open Table", "Task001", 0), task("b", "Extract Data", "Task002", 100),
                                        task("d", "Sort Data", "Task003", 200), task("c", "Extract Data", "Task004", 300)};
    tasks[0].inputData = "sales";
    tasks[1].filter = "no_column > 4";
    tasks[2].inputData = "amount";
    tasks[3].filter = "amount > 1";
    const std::vector<TaskConnection> links = {TaskConnection("a", "b", 0), TaskConnection("b", "d", 0),
                                               TaskConnection("a", "c", 0)};
    // Records each link on the tasks at both ends as well, so the graph can be followed in either
    // direction from the tasks alone.
    for (const auto& link : links) {
        for (auto& t : tasks) {
            if (t.id == link.sourceTaskId) t.outputConnections.push_back(link.targetTaskId);
            if (t.id == link.targetTaskId) t.inputConnections.push_back(link.sourceTaskId);
        }
    }
    const auto report = VisualFlowSqlRunner::runSqlCode(project.manager(), requestFor(project, tasks, links));
    EXPECT_EQ(report.message, "SQL execution stopped at task \"Task002\" due to an error. Downstream tasks were not "
                              "run. Also not run, though independent of it: Task004.");
    EXPECT_EQ(report.result.notRunDownstreamTaskNames, (std::vector<std::string>{"Task003"}));
    // Its filter is valid and its input is not the failing task, so this status comes from the
    // halt of the whole run and not from a fault of its own.
    EXPECT_EQ(tasks[3].status, TaskStatus::notProcessed);
}

TEST(VisualFlowSqlRunner, AStopWinsOverTheErrorsOfTheStoppedTask) {
    // Built by hand, with no database, so that the abort flag and the error fields are set
    // together. The message must then speak of the stop and leave out the error and the task name.
    SqlRunResult stopped;
    stopped.abortedByUser = true;
    stopped.errorCount = 1;
    stopped.hasError = true;
    stopped.failedTaskName = "Slow";
    EXPECT_EQ(VisualFlowSqlRunner::outcomeMessage(stopped, "/p.qxj"), "Flow run stopped.");
    // An error with no task name: the message drops the "at task" part and does not print an empty
    // name.
    SqlRunResult noTask;
    noTask.errorCount = 1;
    noTask.hasError = true;
    EXPECT_EQ(VisualFlowSqlRunner::outcomeMessage(noTask, "/p.qxj"),
              "SQL execution stopped due to an error. Downstream tasks were not run.");
}

TEST(VisualFlowSqlRunner, AppSideImportsRunFirstThroughTheirImporters) {
    ExecutorProject project;
    std::vector<AnalyticsTask> tasks = {task("i", "Import Data", "Task001", 0), task("x", "Extract Data", "Task002", 100)};
    tasks[0].inputData = "EXCEL";
    // With no output name on the task, the target comes from the tableName in the JSON, which is
    // why the importer below is called for "budget".
    tasks[0].outputTableName = "";
    tasks[0].excelImportJson = R"({"tableName":"budget","filePath":"/data/budget.xlsx"})";
    const std::vector<TaskConnection> links = {TaskConnection("i", "x", 0)};

    // Relies on no importer for EXCEL being registered in this process, so each test that
    // registers one must unregister it again.
    auto missing = VisualFlowSqlRunner::runSqlCode(project.manager(), requestFor(project, tasks, links));
    EXPECT_EQ(missing.outcome, RunOutcome::error);
    EXPECT_NE(missing.message.find("Excel import is not available: no importer is registered."), std::string::npos)
        << missing.message;
    // No statement ran; the import's failure is the one row under the task, with its message.
    EXPECT_EQ(project.scalar("SELECT string_agg(step_id || ' ' || status || ' ' || error_message, '; ') FROM "
                             "qxj_meta.command_log WHERE step_id IS NOT NULL"),
              "Task001 error Excel import is not available: no importer is registered.");
    EXPECT_EQ(tasks[0].runError, "Excel import is not available: no importer is registered.");

    std::vector<std::string> calls;
    // The lambda holds a reference to the local calls vector, so it must be unregistered before
    // the test returns. It creates a real table, since the extract that follows reads from it.
    AppSideImportRegistry::registerImporter("EXCEL", [&](const AppSideImportRequest& request) {
        calls.push_back(request.targetTable + " " + request.flowId.value_or("-"));
        request.manager.execute("CREATE OR REPLACE TABLE " + request.targetTable + " AS SELECT 1 AS cost");
        return int64_t{1};
    });
    auto ok = VisualFlowSqlRunner::runSqlCode(project.manager(), requestFor(project, tasks, links));
    AppSideImportRegistry::unregisterImporter("EXCEL");
    // One entry shows that the importer ran once, with the table name from the JSON and the flow
    // id from the request.
    EXPECT_EQ(calls, (std::vector<std::string>{"budget F9"}));
    EXPECT_EQ(ok.outcome, RunOutcome::success) << ok.message;
    EXPECT_EQ(tasks[0].status, TaskStatus::completed);
}

// An import that fails before the script fails its own task, as a failed statement fails its
// task, and leaves its error in the command log.
TEST(VisualFlowSqlRunner, AFailedAppSideImportFailsItsTaskAndIsLogged) {
    ExecutorProject project;
    // The task name differs from the table name, so the log text checked below shows that each is
    // put in its own place.
    std::vector<AnalyticsTask> tasks = {task("i", "Import Data", "Budget import", 0), task("x", "Extract Data", "Task002", 100)};
    tasks[0].inputData = "EXCEL";
    tasks[0].outputTableName = "";
    tasks[0].excelImportJson = R"({"tableName":"budget","filePath":"/data/budget.xlsx"})";
    const std::string mismatch =
        "Excel import column mismatch for \"budget\": file has 2 columns after skip/header options, task expects 3.";
    // The return type has to be written out: the body only throws, so it would otherwise be
    // deduced as void and not match the importer signature.
    AppSideImportRegistry::registerImporter("EXCEL", [&](const AppSideImportRequest&) -> int64_t {
        throw FernhollowException(mismatch);
    });
    FlowRunRequest request = requestFor(project, tasks, {TaskConnection("i", "x", 0)});
    std::vector<std::pair<std::string, TaskStatus>> shown;
    // Stores the status as well as recording it, because the checks below read both the task and
    // the list of changes.
    request.setStatus = [&](AnalyticsTask& t, TaskStatus status) {
        t.status = status;
        shown.emplace_back(t.id, status);
    };
    const auto report = VisualFlowSqlRunner::runSqlCode(project.manager(), request);
    AppSideImportRegistry::unregisterImporter("EXCEL");
    EXPECT_EQ(report.outcome, RunOutcome::error);
    EXPECT_NE(report.message.find(mismatch), std::string::npos) << report.message;
    EXPECT_EQ(tasks[0].status, TaskStatus::failed);
    // A single change is expected: the import goes straight to failed, and the extract behind it
    // gets no status update.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, TaskStatus>>{{"i", TaskStatus::failed}}));
    // In SQL a NULL operand makes the whole joined text NULL, so a match also proves that all four
    // columns were filled.
    EXPECT_EQ(project.scalar("SELECT command_text || ' | ' || status || ' | ' || error_message || ' | ' || flow_id "
                             "FROM qxj_meta.command_log WHERE source = 'Visual Flow'"),
              "-- Excel import of table \"budget\" (task \"Budget import\") | error | " + mismatch + " | F9");
}

// What a run's imports could not convert is kept with the stored flow, whichever way the flow was
// run, so that reopening it shows what its tables hold; a clean run takes it away again. The rest
// of the stored flow stays as saved, and a flow that is not stored gets no row.
TEST(VisualFlowSqlRunner, TheConversionWarningsOfARunAreKeptWithTheStoredFlow) {
    ExecutorProject project;
    const auto csvPath = project.dir() / "payments.csv";
    // Only the first amount is a plain number. The quotes around 177,02 keep its comma from
    // splitting the field, so it arrives as one value that cannot be converted.
    testing::writeFile(csvPath, "Doc,Amount\n3000340416,12.50\n3000340417,n/a\n3000340418,\"177,02\"\n");
    std::vector<AnalyticsTask> tasks = {task("c", "Import Data", "payments", 0), task("o", "Open Table", "Task002", 100)};
    tasks[0].inputData = "CSV|" + csvPath.string() + "|,";
    tasks[0].setOutputFields({AclField("Doc", "Character", 1, 10), AclField("Amount", "Numeric", 11, 12, 2)});
    tasks[1].inputData = "sales";
    tasks[1].conversionWarning = "an old warning of a task this run does not reach";
    project.manager().execute("CREATE TABLE sales AS SELECT 1 AS amount");
    // Serialized before the run, so it can serve both as the stored row and as the baseline for
    // the comparison at the end of the first run.
    const std::string saved = FlowDocument::serialize(FlowDocument::build(tasks, {}, 3, std::nullopt, "2026-01-02"));
    project.manager().execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('F9', 'Payments', " +
                              duckDbSqlStringLiteral(saved) + ")");
    // Queries the table on each call, so it shows the state after the latest run. It needs no
    // WHERE because the table holds a single flow throughout.
    const auto stored = [&] { return FlowDocument::decode(project.scalar("SELECT flow_json FROM qxj_meta.flows")); };

    FlowRunRequest request = requestFor(project, tasks, {});
    // Limits the run to the import, which leaves the Open Table task unreached and its old warning
    // in place.
    request.onlyTaskIds = std::set<std::string>{"c"};
    const auto lossy = VisualFlowSqlRunner::runSqlCode(project.manager(), request);
    ASSERT_EQ(lossy.outcome, RunOutcome::success) << lossy.message;
    // Rows are counted from the first data row, not from the header: "n/a" is row 2 and "177,02"
    // is row 3.
    const std::string loss = "2 values did not convert:\nAmount: 2 became empty (row 2 \"n/a\", row 3 \"177,02\")";
    ASSERT_EQ(tasks[0].conversionWarning, loss);
    nlohmann::ordered_json document = stored();
    EXPECT_EQ(document["tasks"][0]["conversionWarning"], loss);
    EXPECT_EQ(FlowTaskEntry::fromJson(document["tasks"][0]).conversionWarning, loss);
    EXPECT_EQ(document["tasks"][1]["conversionWarning"], "an old warning of a task this run does not reach");
    // Only the warning changed: without it the document is the one saved.
    document["tasks"][0].erase("conversionWarning");
    EXPECT_EQ(FlowDocument::serialize(document), saved);

    // Same path, new content: the request is reused unchanged, and this time each amount converts.
    testing::writeFile(csvPath, "Doc,Amount\n3000340416,12.50\n3000340417,4.00\n");
    const auto clean = VisualFlowSqlRunner::runSqlCode(project.manager(), request);
    ASSERT_EQ(clean.outcome, RunOutcome::success) << clean.message;
    EXPECT_EQ(tasks[0].conversionWarning, "");
    // The key must be gone, not present with an empty value.
    EXPECT_FALSE(stored()["tasks"][0].contains("conversionWarning"));

    // A flow that has no stored row yet: the run writes none.
    testing::writeFile(csvPath, "Doc,Amount\n3000340417,n/a\n");
    request.flowId = "unsaved";
    const auto unsaved = VisualFlowSqlRunner::runSqlCode(project.manager(), request);
    ASSERT_EQ(unsaved.outcome, RunOutcome::success) << unsaved.message;
    // The warning still reaches the task in memory although there is no stored row to keep it in.
    EXPECT_NE(tasks[0].conversionWarning, "");
    EXPECT_EQ(project.scalar("SELECT count(*) FROM qxj_meta.flows"), "1");
    EXPECT_FALSE(stored()["tasks"][0].contains("conversionWarning"));
}

// A flow's CSV import of date-times written with an offset from UTC keeps their instants in UTC; its
// log row says so, and the run warns of nothing: no value was lost.
TEST(VisualFlowSqlRunner, ACsvTaskRunNotesDateTimesKeptInUtcWithoutAWarning) {
    ExecutorProject project;
    const auto csvPath = project.dir() / "stamps.csv";
    // One value without an offset, one at -05:00 and one marked Z. The first is stored as written,
    // the second moves from 10:00 to 15:00, and the third is UTC already.
    testing::writeFile(csvPath, "Id,When\n1,2020-01-31T10:00:00\n2,2020-01-31T10:00:00-05:00\n3,2020-01-31T10:00:00Z\n");
    std::vector<AnalyticsTask> tasks = {task("c", "Import Data", "stamps", 0)};
    tasks[0].inputData = "CSV|" + csvPath.string() + "|,";
    tasks[0].setOutputFields({AclField("Id", "Character", 1, 10), AclField("When", "Datetime", 11, 19)});
    FlowRunRequest request = requestFor(project, tasks, {});
    const auto run = VisualFlowSqlRunner::runSqlCode(project.manager(), request);
    ASSERT_EQ(run.outcome, RunOutcome::success) << run.message;
    EXPECT_EQ(project.scalar("SELECT string_agg(CAST(\"When\" AS VARCHAR), '|' ORDER BY Id) FROM main.stamps"),
              "2020-01-31 10:00:00|2020-01-31 15:00:00|2020-01-31 10:00:00");
    EXPECT_EQ(tasks[0].conversionWarning, "");
    // Two date-times are counted because Z is an offset too, though it shifts nothing; the example
    // quoted is the first of them, row 2. The summary is searched, not compared whole, so it may
    // hold other text.
    EXPECT_NE(project.scalar("SELECT string_agg(result_summary, '|') FROM qxj_meta.command_log WHERE source = 'Visual "
                             "Flow'")
                  .find("When: 2 date-times written with an offset from UTC stored as UTC (row 2 "
                        "\"2020-01-31T10:00:00-05:00\")"),
              std::string::npos);
}

// A run that an import stops midway: every task it did not reach shows not run, not the state of
// the run before; the task that stopped it holds the message; and the log holds a row for it, as
// it holds a refused run's and a stopped run's.
TEST(VisualFlowSqlRunner, ARunStoppedMidwayShowsWhatDidNotRunAndLeavesItsTraceInTheLog) {
    ExecutorProject project;
    project.manager().execute("CREATE TABLE sales AS SELECT range AS amount FROM range(10)");
    const auto csvPath = project.dir() / "payments.csv";
    testing::writeFile(csvPath, "Doc,Amount\n1,12.50\n2,4.00\n");
    // The Open Table task stands first and has no link to the other two, so it shows what happens
    // to a task that does not depend on the failing import.
    std::vector<AnalyticsTask> tasks = {task("o", "Open Table", "Task001", 0), task("c", "Import Data", "payments", 100),
                                        task("x", "Extract Data", "Task003", 200)};
    tasks[0].inputData = "sales";
    tasks[1].inputData = "CSV|" + csvPath.string() + "|,";
    tasks[1].setOutputFields({AclField("Doc", "Character", 1, 10), AclField("Amount", "Numeric", 11, 12, 2)});
    tasks[2].filter = "Amount > 5";
    tasks[2].inputConnections = {"c"};
    const std::vector<TaskConnection> links = {TaskConnection("c", "x", 0)};
    // Lists the flow's error rows in log order, one per line. Rows that belong to the run as a
    // whole have no step id and show "-" in its place.
    const auto errorRows = [&project] {
        return project.scalar("SELECT string_agg(coalesce(step_id, '-') || ' | ' || command_text || ' | ' || "
                              "error_message, '\n' ORDER BY log_id) FROM qxj_meta.command_log WHERE status = 'error' "
                              "AND flow_id = 'F9'");
    };
    // This first run must succeed: it leaves each task completed, so the statuses checked after
    // the second run cannot be left over from the start.
    FlowRunRequest request = requestFor(project, tasks, links);
    ASSERT_EQ(VisualFlowSqlRunner::runSqlCode(project.manager(), request).outcome, RunOutcome::success);
    for (const auto& t : tasks) ASSERT_EQ(t.status, TaskStatus::completed) << t.name;

    // Removes the Amount column that the task's output fields ask for, so the import fails while
    // its SQL is being made.
    testing::writeFile(csvPath, "Doc\n1\n");
    std::vector<std::pair<std::string, TaskStatus>> shown;
    request.setStatus = [&](AnalyticsTask& t, TaskStatus status) {
        t.status = status;
        shown.emplace_back(t.id, status);
    };
    const auto stopped = VisualFlowSqlRunner::runSqlCode(project.manager(), request);
    EXPECT_EQ(stopped.outcome, RunOutcome::error);
    EXPECT_EQ(tasks[0].status, TaskStatus::notProcessed);
    EXPECT_EQ(tasks[1].status, TaskStatus::failed);
    EXPECT_EQ(tasks[2].status, TaskStatus::notProcessed);
    // The failure must be the last status reported, so that no later reset hides it.
    EXPECT_EQ(shown.back(), std::make_pair(std::string("c"), TaskStatus::failed));
    // Stops the test on a mismatch, since an empty error would make the next check pass for any
    // message: searching for an empty string succeeds at once.
    ASSERT_NE(tasks[1].runError.find(csvPath.string()), std::string::npos) << tasks[1].runError;
    EXPECT_NE(stopped.message.find(tasks[1].runError), std::string::npos) << stopped.message;
    EXPECT_EQ(stopped.runErrors.at("c"), tasks[1].runError);
    // at() throws for a missing key, so a task that did not run must still have an entry, with an
    // empty text.
    EXPECT_EQ(stopped.runErrors.at("x"), "");
    EXPECT_EQ(errorRows(), "payments | -- Flow run stopped before task \"payments\" (Import Data): its SQL could not be "
                           "made | " + tasks[1].runError);

    // Refused: nothing runnable. Stopped by the user before a task began.
    for (auto& t : tasks) t.isDisabled = true;
    // The report is ignored here; the trace of this refused run is checked in the log at the end.
    VisualFlowSqlRunner::runSqlCode(project.manager(), request);
    for (auto& t : tasks) t.isDisabled = false;
    // Brings the Amount column back, so that the import no longer fails and the abort request is
    // what ends the run.
    testing::writeFile(csvPath, "Doc,Amount\n1,12.50\n");
    request.shouldAbort = [] { return true; };
    EXPECT_EQ(VisualFlowSqlRunner::runSqlCode(project.manager(), request).outcome, RunOutcome::stopped);
    // The error of the earlier failed run must be cleared even though this run was stopped.
    EXPECT_EQ(tasks[1].runError, "");
    const std::string rows = errorRows();
    // Searched for within the log, because the row of the failed import comes before these two.
    // The line break inside the text also proves that the refusal and the stop follow each other
    // with no row between them.
    EXPECT_NE(rows.find("- | -- Flow run refused | No runnable tasks — all tasks are disabled or blocked\n"
                        "- | -- Flow run stopped by the user before its next task | Flow run stopped."),
              std::string::npos)
        << rows;
}

}  // namespace
}  // namespace fernhollow
