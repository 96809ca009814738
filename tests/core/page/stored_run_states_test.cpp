#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "core/page/stored_run_states.h"
#include "core/sql_executor/executor_project_fixture.h"
#include "core/sql_executor/visual_flow_sql_runner.h"

namespace fernhollow {
namespace {

using testing::ExecutorProject;
using testing::flowTask;


// Ledger -> Extract (amount > 4) -> Sort, linked both ways as a loaded flow is.
std::vector<AnalyticsTask> ledgerFlow() {
    std::vector<AnalyticsTask> tasks = {flowTask("a", "Open Table", "Task001", 0),
                                        flowTask("b", "Extract Data", "Task002", 100),
                                        flowTask("c", "Sort Data", "Task003", 200)};
    tasks[0].inputData = "sales";
    tasks[0].outputTableName = "sales";
    tasks[1].filter = "amount > 4";
    tasks[2].inputData = "amount DESC";
    tasks[1].inputConnections = {"a"};
    tasks[2].inputConnections = {"b"};
    tasks[0].outputConnections = {"b"};
    tasks[1].outputConnections = {"c"};
    return tasks;
}

const std::vector<TaskConnection> kLinks = {TaskConnection("a", "b", 0), TaskConnection("b", "c", 0)};

// A project whose flow 1001 ran once from end to end.
class RanLedger {
public:
    RanLedger() {
        project.manager().execute("CREATE TABLE sales AS SELECT range AS amount FROM range(10)");
        std::vector<AnalyticsTask> tasks = ledgerFlow();
        FlowRunRequest request;
        request.tasks = &tasks;
        request.connections = kLinks;
        request.projectDatabasePath = project.path();
        request.flowId = "1001";
        ran = VisualFlowSqlRunner::runSqlCode(project.manager(), request).outcome == RunOutcome::success;
    }
    // The flow as loaded (nothing run), with its states read back from the project.
    std::vector<AnalyticsTask> reloaded(std::vector<AnalyticsTask> tasks, const std::optional<std::string>& flowId) {
        StoredRunStates::restore(project.manager(), tasks, kLinks, flowId, project.path());
        return tasks;
    }

    ExecutorProject project;
    bool ran = false;
};

std::vector<TaskStatus> statuses(const std::vector<AnalyticsTask>& tasks) {
    std::vector<TaskStatus> out;
    for (const auto& task : tasks) out.push_back(task.status);
    return out;
}

constexpr TaskStatus kDone = TaskStatus::completed;
constexpr TaskStatus kNot = TaskStatus::notProcessed;

TEST(StoredRunStatesTest, AnUnchangedFlowComesBackCompletedWithItsRecordCounts) {
    RanLedger ledger;
    ASSERT_TRUE(ledger.ran);
    const auto tasks = ledger.reloaded(ledgerFlow(), "1001");
    EXPECT_EQ(statuses(tasks), (std::vector<TaskStatus>{kDone, kDone, kDone}));
    EXPECT_EQ(tasks[0].outputRecordCount, 10);
    EXPECT_EQ(tasks[1].inputRecordCount, 10);
    EXPECT_EQ(tasks[1].outputRecordCount, 5);
    EXPECT_EQ(tasks[2].inputRecordCount, 5);
    EXPECT_EQ(tasks[2].outputRecordCount, 5);
}

// Each case changes the loaded flow or the project after the run; only runs that still stand count,
// and a task not run whose table of the earlier run is still there is marked stale.
TEST(StoredRunStatesTest, ATaskWhoseSettingsInputsOrTableChangedIsNotRunAndNeitherIsAnythingBelowIt) {
    struct Case {
        const char* what;
        std::function<void(std::vector<AnalyticsTask>&, DuckDbManager&)> change;
        std::optional<std::string> flowId;
        std::vector<TaskStatus> expected;
        std::vector<bool> stale;
    };
    const std::vector<Case> cases = {
        {"the sort's settings changed", [](auto& t, auto&) { t[2].inputData = "amount ASC"; }, "1001",
         {kDone, kDone, kNot}, {false, false, true}},
        {"the extract's filter changed", [](auto& t, auto&) { t[1].filter = "amount > 7"; }, "1001",
         {kDone, kNot, kNot}, {false, true, true}},
        {"the extract is disabled", [](auto& t, auto&) { t[1].isDisabled = true; }, "1001", {kDone, kNot, kNot},
         {false, false, true}},
        {"the extract's table is gone", [](auto&, DuckDbManager& db) { db.execute("DROP TABLE Task002_F1001"); },
         "1001", {kDone, kNot, kNot}, {false, false, true}},
        {"the source table is gone", [](auto&, DuckDbManager& db) { db.execute("DROP TABLE sales"); }, "1001",
         {kNot, kNot, kNot}, {false, true, true}},
        {"the source table was made again after the run",
         [](auto&, DuckDbManager& db) {
             TableMetadataRegistry::recordCreation("SQL Script", "CREATE TABLE sales AS SELECT 1", db, "sales");
         },
         "1001", {kDone, kNot, kNot}, {false, true, true}},
        {"another flow's tables", [](auto&, auto&) {}, "1002", {kDone, kNot, kNot}, {false, false, false}},
        {"a flow not stored in the project", [](auto&, auto&) {}, std::nullopt, {kDone, kNot, kNot},
         {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RanLedger ledger;
        ASSERT_TRUE(ledger.ran);
        std::vector<AnalyticsTask> tasks = ledgerFlow();
        c.change(tasks, ledger.project.manager());
        const auto restored = ledger.reloaded(tasks, c.flowId);
        EXPECT_EQ(statuses(restored), c.expected);
        std::vector<bool> stale;
        for (const auto& task : restored) stale.push_back(task.staleRun);
        EXPECT_EQ(stale, c.stale);
        for (const auto& task : restored) {
            if (task.status != kDone) {
                EXPECT_FALSE(task.outputRecordCount) << task.name;
            }
        }
    }
}

// Every kind a person puts after a table: a table of the task's name (Statistics), a pivot
// (Crosstab), a file (Export to Delimited). Run, the session ended, reloaded; the source made
// again with more rows (stale); run again and reloaded.
TEST(StoredRunStatesTest, StatisticsCrosstabAndAnExportComeBackCompletedAndStaleAfterTheirSourceChanged) {
    ExecutorProject project;
    DuckDbManager& db = project.manager();
    const auto makeSales = [&db](int rows) {
        const std::string sql = "CREATE OR REPLACE TABLE sales AS SELECT range AS amount, 'R' || (range % 2) AS region, "
                                "'Q' || (range % 3) AS quarter FROM range(" + std::to_string(rows) + ")";
        db.execute(sql);
        TableMetadataRegistry::recordCreation("SQL Script", sql, db, "sales");
    };
    makeSales(12);
    const std::string file = (project.dir().path() / "ledger_out").string();
    std::vector<AnalyticsTask> tasks = {flowTask("a", "Open Table", "Task001", 0), flowTask("b", "Statistics", "Task002", 100),
                                        flowTask("c", "Crosstab", "Task003", 200),
                                        flowTask("d", "Export to Delimited", "Task004", 300)};
    tasks[0].inputData = "sales";
    tasks[0].outputTableName = "sales";
    tasks[1].inputData = "amount";
    tasks[2].inputData = "region|quarter|amount";
    tasks[3].inputData = file;
    std::vector<TaskConnection> links;
    for (size_t i = 1; i < tasks.size(); ++i) {
        tasks[i].inputConnections = {"a"};
        tasks[0].outputConnections.push_back(tasks[i].id);
        links.emplace_back("a", tasks[i].id, 0);
    }
    const auto run = [&] {
        std::vector<AnalyticsTask> running = tasks;
        FlowRunRequest request;
        request.tasks = &running;
        request.connections = links;
        request.projectDatabasePath = project.path();
        request.flowId = "1001";
        return VisualFlowSqlRunner::runSqlCode(db, request).outcome == RunOutcome::success;
    };
    const auto reloaded = [&] {
        std::vector<AnalyticsTask> loaded = tasks;
        StoredRunStates::restore(db, loaded, links, "1001", project.path());
        return loaded;
    };
    const auto staleness = [](const std::vector<AnalyticsTask>& loaded) {
        std::vector<bool> stale;
        for (const auto& task : loaded) stale.push_back(task.staleRun);
        return stale;
    };
    const auto csvLines = [&file] {
        std::ifstream in(file + ".csv");
        long long lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    };

    ASSERT_TRUE(run());
    ASSERT_EQ(csvLines(), 13);
    // Session end clears the table of the statistics' variables: the task is not done now (nothing
    // of it is there to read), and is told apart from a task that never ran.
    db.cleanupTemporaryTaskTables({});
    ASSERT_FALSE(project.tableExists("Task002"));
    auto loaded = reloaded();
    EXPECT_EQ(statuses(loaded), (std::vector<TaskStatus>{kDone, kNot, kDone, kDone}));
    EXPECT_EQ(staleness(loaded), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(loaded[1].outputNotKept);
    EXPECT_FALSE(loaded[1].outputRecordCount);
    EXPECT_EQ(loaded[0].outputRecordCount, 12);
    EXPECT_EQ(loaded[2].outputRecordCount, 2);

    makeSales(30);
    loaded = reloaded();
    EXPECT_EQ(statuses(loaded), (std::vector<TaskStatus>{kDone, kNot, kNot, kNot}));
    EXPECT_EQ(staleness(loaded), (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(loaded[0].outputRecordCount, 30);

    ASSERT_TRUE(run());
    EXPECT_EQ(csvLines(), 31);
    // In the session of the run, the statistics' table is there.
    loaded = reloaded();
    EXPECT_EQ(statuses(loaded), (std::vector<TaskStatus>{kDone, kDone, kDone, kDone}));
    EXPECT_EQ(staleness(loaded), (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(loaded[1].outputNotKept);
    EXPECT_EQ(loaded[2].outputRecordCount,
              std::stoll(project.scalar("SELECT count(DISTINCT region) FROM sales")));
    EXPECT_EQ(loaded[2].inputRecordCount, 30);
    EXPECT_EQ(loaded[3].inputRecordCount, 30);
}

// Ledger -> Count -> Extract whose filter reads the count's variable: the run resolves it, so the
// extract's table was made from the value the placeholder stood for.
TEST(StoredRunStatesTest, AVariableFedExtractStandsAfterItsSessionAndACopyOfTheFlowIsNotStale) {
    ExecutorProject project;
    DuckDbManager& db = project.manager();
    db.execute("CREATE TABLE sales AS SELECT range AS amount FROM range(10)");
    std::vector<AnalyticsTask> tasks = {flowTask("a", "Open Table", "Task001", 0), flowTask("b", "Count", "Task002", 100),
                                        flowTask("c", "Extract Data", "Task003", 200)};
    tasks[0].inputData = "sales";
    tasks[0].outputTableName = "sales";
    tasks[2].filter = "amount < {{vCount.Task002}} - 4";
    tasks[1].inputConnections = {"a"};
    tasks[2].inputConnections = {"b"};
    tasks[0].outputConnections = {"b"};
    tasks[1].outputConnections = {"c"};
    const std::vector<TaskConnection> links = {TaskConnection("a", "b", 0), TaskConnection("b", "c", 0)};
    std::vector<AnalyticsTask> running = tasks;
    FlowRunRequest request;
    request.tasks = &running;
    request.connections = links;
    request.projectDatabasePath = project.path();
    request.flowId = "1001";
    const FlowRunReport report = VisualFlowSqlRunner::runSqlCode(db, request);
    ASSERT_EQ(report.outcome, RunOutcome::success) << report.message;
    ASSERT_EQ(project.scalar("SELECT count(*) FROM Task003_F1001"), "6");
    const auto reloaded = [&](const std::optional<std::string>& flowId) {
        std::vector<AnalyticsTask> loaded = tasks;
        StoredRunStates::restore(db, loaded, links, flowId, project.path());
        return loaded;
    };

    // A copy of the flow (another id) in the same session: the count's table of the first flow is
    // there, but it is no run of the copy, which has not run at all.
    auto copy = reloaded("1002");
    EXPECT_EQ(statuses(copy), (std::vector<TaskStatus>{kDone, kNot, kNot}));
    for (const auto& task : copy) {
        EXPECT_FALSE(task.staleRun) << task.name;
        EXPECT_FALSE(task.outputNotKept) << task.name;
    }

    db.cleanupTemporaryTaskTables({});
    ASSERT_FALSE(project.tableExists("Task002"));
    auto loaded = reloaded("1001");
    EXPECT_EQ(statuses(loaded), (std::vector<TaskStatus>{kDone, kNot, kDone}));
    EXPECT_TRUE(loaded[1].outputNotKept);
    EXPECT_FALSE(loaded[2].staleRun);
    EXPECT_EQ(loaded[2].outputRecordCount, 6);

    // Its filter changed: the extract's table is of other settings.
    tasks[2].filter = "amount < {{vCount.Task002}} - 5";
    loaded = reloaded("1001");
    EXPECT_EQ(statuses(loaded), (std::vector<TaskStatus>{kDone, kNot, kNot}));
    EXPECT_TRUE(loaded[2].staleRun);
}

// A flow whose runs came before outcomes were kept, then partly run again (a task run from
// there, or the incomplete ones continued): what that run did not reach is read from the tables
// its earlier runs left, as before, and what it ran from its outcome.
TEST(StoredRunStatesTest, TasksAPartialRunDidNotReachAreReadFromTheirTablesAsBefore) {
    struct Case {
        const char* what;
        std::function<void(FlowRunRequest&)> partial;
        std::function<void(std::vector<AnalyticsTask>&)> change;  // the flow as reloaded
        std::vector<TaskStatus> expected;
        std::vector<bool> stale;
    };
    const std::vector<Case> cases = {
        {"the sort run from there", [](FlowRunRequest& r) { r.onlyTaskIds = std::set<std::string>{"c"}; },
         [](auto&) {}, {kDone, kDone, kDone}, {false, false, false}},
        {"the sort run from there, the extract's filter changed since",
         [](FlowRunRequest& r) { r.onlyTaskIds = std::set<std::string>{"c"}; },
         [](auto& t) { t[1].filter = "amount > 7"; }, {kDone, kNot, kNot}, {false, true, true}},
        {"the sort continued as the incomplete one",
         [](FlowRunRequest& r) { r.continueIncompleteOnly = true; }, [](auto&) {}, {kDone, kDone, kDone},
         {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RanLedger ledger;
        ASSERT_TRUE(ledger.ran);
        DuckDbManager& db = ledger.project.manager();
        db.execute("DELETE FROM qxj_meta.task_run_outcomes");  // as a run before outcomes left it
        std::vector<AnalyticsTask> tasks = ledger.reloaded(ledgerFlow(), "1001");
        ASSERT_EQ(statuses(tasks), (std::vector<TaskStatus>{kDone, kDone, kDone}));
        tasks[2].status = kNot;
        FlowRunRequest request;
        request.tasks = &tasks;
        request.connections = kLinks;
        request.projectDatabasePath = ledger.project.path();
        request.flowId = "1001";
        c.partial(request);
        ASSERT_EQ(VisualFlowSqlRunner::runSqlCode(db, request).outcome, RunOutcome::success);

        std::vector<AnalyticsTask> loaded = ledgerFlow();
        c.change(loaded);
        const auto restored = ledger.reloaded(loaded, "1001");
        EXPECT_EQ(statuses(restored), c.expected);
        std::vector<bool> stale;
        for (const auto& task : restored) stale.push_back(task.staleRun);
        EXPECT_EQ(stale, c.stale);
        EXPECT_EQ(restored[0].outputRecordCount, 10);
    }
}

// A task whose last run failed comes back failed with its message, until it runs again; not once
// the user has switched it off, which is how a flow gets past a task it cannot run yet.
TEST(StoredRunStatesTest, AFailedTaskSwitchedOffSinceComesBackWithoutItsFailure) {
    struct Case {
        const char* what;
        bool disabled;
        TaskStatus expected;
        bool message;
    };
    const Case cases[] = {{"as it failed", false, TaskStatus::failed, true},
                          {"switched off since", true, kNot, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExecutorProject project;
        project.manager().execute("CREATE TABLE sales AS SELECT range AS amount FROM range(10)");
        std::vector<AnalyticsTask> tasks = ledgerFlow();
        tasks[2].inputData = "no_such_field DESC";
        FlowRunRequest request;
        request.tasks = &tasks;
        request.connections = kLinks;
        request.projectDatabasePath = project.path();
        request.flowId = "1001";
        ASSERT_EQ(VisualFlowSqlRunner::runSqlCode(project.manager(), request).outcome, RunOutcome::error);

        std::vector<AnalyticsTask> loaded = ledgerFlow();
        loaded[2].inputData = "no_such_field DESC";
        loaded[2].isDisabled = c.disabled;
        StoredRunStates::restore(project.manager(), loaded, kLinks, std::string("1001"), project.path());
        EXPECT_EQ(statuses(loaded), (std::vector<TaskStatus>{kDone, kDone, c.expected}));
        EXPECT_EQ(!loaded[2].runError.empty(), c.message) << loaded[2].runError;
    }
}

}  // namespace
}  // namespace fernhollow
