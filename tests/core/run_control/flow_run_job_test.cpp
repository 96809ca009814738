/*
 * Runs whole flows against a real DuckDB project and checks the statuses, messages and output
 * tables they leave. Page stands in for the user interface: it asks its PageRunControl for a
 * request, hands a snapshot of its tasks to a FlowRunJob, and learns of progress through the
 * listener alone. Each begin call is paired with its end call after the run, endRun for a full run
 * and endSelectiveRun for Continue or Run From Here. In the stop tests the job runs on a second
 * thread, so the page's mutex guards its tasks and events until that thread is joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/run_control/flow_run_job.h"
#include "core/run_control/run_control_fixture.h"
#include "core/run_control/run_from_here.h"
#include "core/sql_executor/executor_project_fixture.h"

namespace fernhollow {
namespace {

using testing::byId;
using testing::chainFlow;
using testing::chainLinks;
using testing::ExecutorProject;
using testing::flowTask;

// The page's side of a run: its own tasks, changed only through the reported statuses.
struct Page {
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> links;
    PageRunControl control;
    // Status changes in the order reported, with an immediate repeat of the same task and status
    // kept once.
    std::vector<std::pair<std::string, TaskStatus>> events;
    std::mutex mutex;
    std::condition_variable changed;

    FlowRunSnapshot snapshot(const std::string& projectPath) const {
        FlowRunSnapshot snapshot;
        snapshot.tasks = tasks;
        snapshot.connections = links;
        snapshot.projectDatabasePath = projectPath;
        snapshot.flowId = "F1";
        return snapshot;
    }
    // The returned function keeps a pointer to this Page, so the Page must outlive the run. It
    // locks because the job may report from a worker thread while the test waits on the condition
    // variable.
    FlowRunJob::StatusListener listener() {
        return [this](const std::string& id, TaskStatus status) {
            std::lock_guard lock(mutex);
            byId(tasks, id).status = status;
            if (events.empty() || events.back() != std::make_pair(id, status)) events.emplace_back(id, status);
            changed.notify_all();
        };
    }
    // Reads events without the lock, so call it only once the run has ended.
    std::vector<TaskStatus> statusesOf(const std::string& id) {
        std::vector<TaskStatus> out;
        for (const auto& [task, status] : events)
            if (task == id) out.push_back(status);
        return out;
    }
};

class FlowRunJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ten rows, amount = 0..9; the row counts expected from the filters below follow from
        // these values.
        project.manager().execute("CREATE TABLE sales AS SELECT range AS amount FROM range(10)");
    }
    // Builds a new job from the page as it is now, so task edits made between runs reach the next
    // one. The run happens on the calling thread.
    FlowRunReport run(Page& page, const PageRunRequest& request) {
        FlowRunJob job(page.snapshot(project.path()), request);
        return job.run(project.manager(), page.listener(), [](const std::string&) {});
    }
    ExecutorProject project;
};

TEST_F(FlowRunJobTest, TenTasksGoThroughInProgressToCompletedInOrder) {
    Page page;
    page.tasks = chainFlow(10);
    page.links = chainLinks(page.tasks);
    const auto request = page.control.beginRun();
    ASSERT_TRUE(request);
    const auto report = run(page, *request);
    page.control.endRun();

    EXPECT_EQ(report.message, "SQL executed successfully! Database: " + project.path());
    std::vector<std::string> progressOrder;
    for (const auto& [id, status] : page.events) {
        if (status == TaskStatus::inProgress) progressOrder.push_back(id);
        // Events are in report order, so the last task to go in progress must be the one
        // completing; a task started early would show up here.
        if (status == TaskStatus::completed) {
            EXPECT_EQ(progressOrder.back(), id) << "completed before the next starts";
        }
    }
    ASSERT_EQ(progressOrder.size(), 10u);
    for (const auto& task : page.tasks) {
        EXPECT_EQ(page.statusesOf(task.id).back(), TaskStatus::completed) << task.id;
        // Takes the digits after "Task" as the place in the chain: "Task010" gives 10, index 9.
        // std::stoul reads base 10, so the leading zeros do no harm.
        EXPECT_EQ(progressOrder[std::stoul(task.id.substr(4)) - 1], task.id);
    }
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task010_FF1"), "10");
}

// When Stop is pressed: while the long statement runs, or as its task shows in progress, before the
// statement starts, when the interrupt finds nothing to stop. One Stop ends the run either way.
enum class StopMoment { whileRunning, asTheTaskStarts };

class FlowRunJobStopTest : public FlowRunJobTest, public ::testing::WithParamInterface<StopMoment> {};

TEST_P(FlowRunJobStopTest, OneStopEndsALongTaskAndPutsItBack) {
    // The cross join has 300000 * 300000 = 90 billion pairs to test, so the statement is still
    // running when the stop arrives.
    project.addScript("slow", "CREATE OR REPLACE TABLE slow_out AS SELECT count(*) AS c FROM range(300000) a, "
                              "range(300000) b WHERE (a.range * 7 + b.range) % 1000003 = 0;");
    Page page;
    page.tasks = {flowTask("Task001", "Open Table", 0), flowTask("Slow", "Do SCRIPT", 100),
                  flowTask("Task003", "Extract Data", 200)};
    page.tasks[0].inputData = "sales";
    page.tasks[1].inputData = "slow";
    page.tasks[2].filter = "amount > 1";
    page.links = {{"Task001", "Slow", 0}, {"Slow", "Task003", 0}};
    const auto request = page.control.beginRun();

    FlowRunJob job(page.snapshot(project.path()), *request);
    // Both calls are needed: the cancel interrupts a statement that is running, and the request on
    // the job ends the run when there is none to interrupt.
    auto stop = [&] {
        job.requestStop();
        project.manager().cancelActiveOperation();
    };
    auto listener = page.listener();
    const bool beforeStart = GetParam() == StopMoment::asTheTaskStarts;
    FlowRunReport report;
    std::thread worker([&] {
        report = job.run(project.manager(), [&](const std::string& id, TaskStatus status) {
            // The page records the status before the stop is made, so the task is already shown in
            // progress, and the listener has released its lock.
            listener(id, status);
            // On the run's own thread, before the task's statement starts: nothing runs yet.
            if (beforeStart && id == "Slow" && status == TaskStatus::inProgress) stop();
        });
    });
    if (!beforeStart) {
        std::unique_lock lock(page.mutex);
        // The predicate is checked before waiting, so a status that was set before this thread got
        // here is not missed.
        page.changed.wait(lock, [&] { return byId(page.tasks, "Slow").status == TaskStatus::inProgress; });
        // Released before stopping, so that the worker's listener can take the mutex to report the
        // task being put back.
        lock.unlock();
        stop();
    }
    // After the join no other thread touches report or the page, so the checks below read them
    // without the lock.
    worker.join();
    page.control.endRun();

    EXPECT_EQ(report.message, "Flow run stopped.");
    EXPECT_EQ(report.outcome, RunOutcome::stopped);
    EXPECT_EQ(byId(page.tasks, "Task001").status, TaskStatus::completed);
    EXPECT_EQ(byId(page.tasks, "Slow").status, TaskStatus::notProcessed);
    EXPECT_EQ(byId(page.tasks, "Task003").status, TaskStatus::notProcessed);
    EXPECT_FALSE(project.tableExists("slow_out"));
    EXPECT_FALSE(project.tableExists("Task003_FF1"));
    EXPECT_EQ(project.scalar("SELECT count(*) FROM range(3)"), "3") << "the next statement runs: the stop was spent";
}

INSTANTIATE_TEST_SUITE_P(Moments, FlowRunJobStopTest,
                         ::testing::Values(StopMoment::whileRunning, StopMoment::asTheTaskStarts));

// A Stop pressed while nothing ran was meant for no run: the next run that fails says it failed,
// not that the user stopped it, and a Stop pressed during a run still stops it (above).
TEST_F(FlowRunJobTest, AStopPressedWhileNothingRanIsNotTheNextRuns) {
    // Cancels with no statement running; were this kept for later, the failure below would be
    // reported as a stop by the user.
    project.manager().cancelActiveOperation();
    Page page;
    page.tasks = {flowTask("Task001", "Open Table", 0), flowTask("Task002", "Extract Data", 100)};
    page.tasks[0].inputData = "sales";
    // The unknown column makes the second task fail by itself, so the outcome has to be an error.
    page.tasks[1].filter = "no_such_column > 1";
    page.links = {{"Task001", "Task002", 0}};
    const auto request = page.control.beginRun();
    ASSERT_TRUE(request);
    const auto report = run(page, *request);
    page.control.endRun();
    EXPECT_EQ(report.outcome, RunOutcome::error);
    EXPECT_FALSE(report.result.abortedByUser);
    EXPECT_NE(report.message, "Flow run stopped.");
    EXPECT_EQ(byId(page.tasks, "Task001").status, TaskStatus::completed);
}

TEST_F(FlowRunJobTest, ContinueStartsAtTheFixedTaskAndRunFromHereRunsOnlyBelow) {
    Page page;
    page.tasks = chainFlow(4);
    page.links = chainLinks(page.tasks);
    // The chain breaks at its third task: the two before it complete, and the fourth is never
    // started.
    byId(page.tasks, "Task003").filter = "no_column > 0";
    auto report = run(page, *page.control.beginRun());
    page.control.endRun();
    EXPECT_EQ(report.message, "SQL execution stopped at task \"Task003\" due to an error. Downstream tasks were not run.");
    EXPECT_EQ(byId(page.tasks, "Task003").status, TaskStatus::failed);
    EXPECT_EQ(byId(page.tasks, "Task004").status, TaskStatus::notProcessed);

    byId(page.tasks, "Task003").filter = "amount > 4";
    // Clearing the events makes statusesOf show only the coming run, so an empty list means the
    // task was not touched by it.
    page.events.clear();
    auto request = page.control.beginContinue(page.tasks, page.links, false);
    ASSERT_TRUE(request);
    report = run(page, *request);
    page.control.endSelectiveRun();
    EXPECT_EQ(report.outcome, RunOutcome::success);
    EXPECT_TRUE(page.statusesOf("Task001").empty()) << "completed tasks are left alone";
    EXPECT_TRUE(page.statusesOf("Task002").empty());
    EXPECT_EQ(page.statusesOf("Task004").back(), TaskStatus::completed);
    // amount > 4 keeps 5..9, five rows, and Task004 passes them all on with amount >= 0.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task004_FF1"), "5");

    byId(page.tasks, "Task003").filter = "amount > 7";
    page.events.clear();
    // The plan works out which tasks run; its ids then go to beginRunFromHere, which makes the
    // request for the job.
    auto plan = RunFromHere::plan(page.control, byId(page.tasks, "Task003"), page.tasks, page.links);
    ASSERT_TRUE(plan);
    request = page.control.beginRunFromHere(page.tasks, plan->taskIds, {});
    ASSERT_TRUE(request);
    report = run(page, *request);
    page.control.endSelectiveRun();
    EXPECT_EQ(report.outcome, RunOutcome::success);
    EXPECT_TRUE(page.statusesOf("Task002").empty());
    // Task003 was completed by the previous run, so the run first reports it as notProcessed and
    // only then starts it.
    EXPECT_EQ(page.statusesOf("Task003"), (std::vector<TaskStatus>{TaskStatus::notProcessed, TaskStatus::inProgress, TaskStatus::completed}));
    // amount > 7 keeps 8 and 9, which shows that Task004 was rebuilt from the new Task003 rather
    // than left with its five rows.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task004_FF1"), "2");
}

}  // namespace
}  // namespace fernhollow
