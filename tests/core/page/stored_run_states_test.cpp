#include <gtest/gtest.h>

#include <functional>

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

// Each case changes the loaded flow or the project after the run; only runs that still stand count.
TEST(StoredRunStatesTest, ATaskWhoseSettingsInputsOrTableChangedIsNotRunAndNeitherIsAnythingBelowIt) {
    struct Case {
        const char* what;
        std::function<void(std::vector<AnalyticsTask>&, DuckDbManager&)> change;
        std::optional<std::string> flowId;
        std::vector<TaskStatus> expected;
    };
    const std::vector<Case> cases = {
        {"the sort's settings changed", [](auto& t, auto&) { t[2].inputData = "amount ASC"; }, "1001",
         {kDone, kDone, kNot}},
        {"the extract's filter changed", [](auto& t, auto&) { t[1].filter = "amount > 7"; }, "1001",
         {kDone, kNot, kNot}},
        {"the extract is disabled", [](auto& t, auto&) { t[1].isDisabled = true; }, "1001", {kDone, kNot, kNot}},
        {"the extract's table is gone", [](auto&, DuckDbManager& db) { db.execute("DROP TABLE Task002_F1001"); },
         "1001", {kDone, kNot, kNot}},
        {"the source table is gone", [](auto&, DuckDbManager& db) { db.execute("DROP TABLE sales"); }, "1001",
         {kNot, kNot, kNot}},
        {"the source table was made again after the run",
         [](auto&, DuckDbManager& db) {
             TableMetadataRegistry::recordCreation("SQL Script", "CREATE TABLE sales AS SELECT 1", db, "sales");
         },
         "1001", {kDone, kNot, kNot}},
        {"another flow's tables", [](auto&, auto&) {}, "1002", {kDone, kNot, kNot}},
        {"a flow not stored in the project", [](auto&, auto&) {}, std::nullopt, {kDone, kNot, kNot}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RanLedger ledger;
        ASSERT_TRUE(ledger.ran);
        std::vector<AnalyticsTask> tasks = ledgerFlow();
        c.change(tasks, ledger.project.manager());
        const auto restored = ledger.reloaded(tasks, c.flowId);
        EXPECT_EQ(statuses(restored), c.expected);
        for (const auto& task : restored) {
            if (task.status != kDone) {
                EXPECT_FALSE(task.outputRecordCount) << task.name;
            }
        }
    }
}

}  // namespace
}  // namespace fernhollow
