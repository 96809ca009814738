/*
 * Tests the status log polling end to end: lines are appended to a log file in a temporary folder,
 * a hand-ticked timer triggers the read, and the test checks task statuses, recorded events and
 * printed lines. On a tick, the names found in the log go to the completion handler through a
 * callback of the fixture, together with a context built anew for that name. The handler answers
 * through the callbacks in that context, which change the same tasks and order the monitor works
 * on. Some tests skip the monitor and call the log reader or the completion handler directly.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/acl_generators/acl_task_text.h"
#include "core/utils/qxj_status_log/file_monitoring_manager.h"
#include "core/utils/qxj_status_log/status_log_reader.h"
#include "core/utils/qxj_status_log/task_completion_handler.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// A timer the test ticks by hand.
class ManualTimer : public PollTimer {
public:
    // The manager owns the timer, so the test keeps this shared state to see what the timer was
    // told and to fire its callback.
    struct State {
        bool running = false;
        std::chrono::milliseconds interval{0};
        std::function<void()> onTick;
        // Counts start calls and is not reset by stop, so a restart shows up as 2.
        int starts = 0;
    };
    explicit ManualTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void start(std::chrono::milliseconds interval, std::function<void()> onTick) override {
        state_->running = true;
        state_->interval = interval;
        state_->onTick = std::move(onTick);
        ++state_->starts;
    }
    // Leaves onTick in place. A run can end inside its own tick, and clearing the function here
    // would destroy it while it is still executing.
    void stop() override { state_->running = false; }

private:
    std::shared_ptr<State> state_;
};

// Binary mode keeps the \r\n endings as given on every platform. Append mode creates the log on
// the first call and adds behind earlier lines afterwards; the stream closes on return, so the
// next tick sees the whole text.
void appendLog(const std::filesystem::path& folder, const std::string& lines) {
    std::ofstream out(folder / "QXJ_Status.log", std::ios::binary | std::ios::app);
    out << lines;
}

// The page's side of a run: canvas tasks, the execution order, the statuses and the printed lines.
struct PageFixture {
    testing::TempDir dir;
    // Only the folder part has to exist: the fixture never creates Audit.ACL, and monitoring
    // starts all the same.
    std::string projectPath = (dir / "Audit.ACL").string();
    // order holds pointers into this vector, so it must not grow or be reordered once the
    // constructor is done.
    std::vector<AnalyticsTask> tasks;
    std::vector<AnalyticsTask*> order;
    std::vector<std::string> printed;
    std::vector<std::string> events;
    bool selectiveRun = true;
    std::shared_ptr<ManualTimer::State> timer = std::make_shared<ManualTimer::State>();
    // Declared last so that it is destroyed first, while the members its callbacks use are still
    // alive.
    std::unique_ptr<FileMonitoringManager> manager;

    explicit PageFixture(const std::vector<std::string>& names) {
        tasks.reserve(names.size());
        double y = 0;
        // y is raised before it is used, so the first task sits at 50, the second at 100, one
        // below the other.
        for (const std::string& name : names) tasks.emplace_back("id_" + name, "Sort Data", "", 0, name, Point{0, y += 50});
        // The callbacks capture this, so a fixture has to stay at the address where it was built.
        manager = std::make_unique<FileMonitoringManager>(
            projectPath,
            FileMonitoringCallbacks{
                [this] { return order; },
                [this](std::vector<AnalyticsTask*> replaced) { order = std::move(replaced); },
                [this] {
                    // Cleared first, because a second start would otherwise list each task twice.
                    order.clear();
                    for (AnalyticsTask& task : tasks) order.push_back(&task);
                },
                [this] {
                    for (AnalyticsTask& task : tasks) task.status = TaskStatus::notProcessed;
                },
                [this](AnalyticsTask& task, TaskStatus status) { task.status = status; },
                [this](const std::string& name) { TaskCompletionHandler::handleTaskCompletion(context(), name); }},
            tasks, std::make_unique<ManualTimer>(timer), [this](const std::string& line) { printed.push_back(line); });
    }

    // Has to be built anew for each reported name: executionOrder is taken from order at the
    // moment of the call, while the callbacks below read the fixture's current members.
    TaskCompletionContext context() {
        TaskCompletionContext c;
        c.projectPath = projectPath;
        c.executionOrder = order;
        c.allTasks = &tasks;
        // The events list records the sequence of the end-of-run steps, so a test can check their
        // order and that none ran twice.
        c.startRecordCounts = [this] { events.push_back("record counts"); };
        c.reloadProjectData = [this] { events.push_back("reload"); };
        // The index itself is excluded, and a failed task stays failed. With index 2 and the
        // statuses in progress and failed in front of it, the first becomes completed and the
        // second is left alone.
        c.markPreviousTasksAsCompleted = [this](int index) {
            for (int i = 0; i < index; ++i) {
                if (order[i]->status != TaskStatus::completed && order[i]->status != TaskStatus::failed) {
                    order[i]->status = TaskStatus::completed;
                }
            }
        };
        c.resetSelectiveRun = [this] { selectiveRun = false; };
        // Normally reached from inside a tick: timer, manager, handler, then back into the
        // manager. stopMonitoring must therefore cope with being called while its own poll is
        // still running.
        c.stopMonitoring = [this] {
            events.push_back("stop");
            manager->stopMonitoring();
        };
        c.setStatus = [](AnalyticsTask& task, TaskStatus status) { task.status = status; };
        c.trace = [this](const std::string& line) { printed.push_back(line); };
        return c;
    }

    // The assertion leaves only this helper when the timer is stopped. The callback is then not
    // fired, but the calling test carries on with a failure recorded.
    void tick() {
        ASSERT_TRUE(timer->running);
        timer->onTick();
    }

    // Listed in canvas order, which need not be the execution order.
    std::vector<TaskStatus> statuses() const {
        std::vector<TaskStatus> result;
        for (const AnalyticsTask& task : tasks) result.push_back(task.status);
        return result;
    }

    // Compares whole lines, so a message has to match to the last character.
    bool printedLine(const std::string& text) const {
        return std::find(printed.begin(), printed.end(), text) != printed.end();
    }
};

using S = TaskStatus;

TEST(StatusLogReader, ReadsEachNewNameOnceInFileOrder) {
    testing::TempDir dir;
    const std::string project = (dir / "Audit.ACL").string();
    EXPECT_EQ(StatusLogReader::getStatusLogFile(project), dir.path() / "QXJ_Status.log");
    EXPECT_TRUE(StatusLogReader::readCompletedTasks(project, {}).empty());  // no log yet

    appendLog(dir.path(),
              "Status Task003  Complete \r\n"
              "Status Sales Summary  Complete \r\n"
              "\r\n"
              "Status Task003  Complete \r\n"
              "noise Status   Vendor Complete list  Complete trailing text\r\n"
              "Status Task009 Benford Analysis not configured \r\n"
              "Status   Complete \r\n"
              "status Task010  Complete\r\n");
    // Task003 occurs twice but is listed once. The word Complete inside a name does not end it, so
    // Vendor Complete list is read whole, with the text before and after the entry ignored. The
    // not configured line, the line without a name and the one with a lower-case status yield
    // nothing.
    EXPECT_EQ(StatusLogReader::readCompletedTasks(project, {}),
              (std::vector<std::string>{"Task003", "Sales Summary", "Vendor Complete list"}));
    // Names passed in as already known are left out, which is how a log that is read again gives
    // only what is new.
    EXPECT_EQ(StatusLogReader::readCompletedTasks(project, {"Task003"}),
              (std::vector<std::string>{"Sales Summary", "Vendor Complete list"}));
    EXPECT_TRUE(StatusLogReader::readCompletedTasks("", {}).empty());
}

// What the script writes is what the monitor reads: the echo line's log line for a name is
// matched back to the task, however the name had to be written.
TEST(StatusLogReader, ReadsTheNamesTheScriptWrites) {
    for (const std::string name : {"Task003", "Sales Summary", "A&B 'net' 100%"}) {
        const std::string echo = *acl::statusEchoLine(name, "C:\\ACL\\Audit.ACL");
        // Cuts out what lies between "echo " and " >>". The 5 is the length of "echo ", taken off
        // the start and again off the length. For Sales Summary this leaves "Status Sales Summary
        // Complete".
        const std::string written = echo.substr(echo.find("echo ") + 5, echo.find(" >>") - echo.find("echo ") - 5);
        // The command shell writes the blank in front of >> too and ends the line with \r\n, so a
        // line split at \n still carries " \r".
        const std::string reported = StatusLogReader::completedTaskName(written + " \r");
        AnalyticsTask task("t", "Sort Data", "", 0, name, Point{});
        // The third name reaches the log as "A_B _net_ 100_", so the match has to treat replaced
        // characters as equal to the originals.
        EXPECT_TRUE(TaskCompletionHandler::nameMatches(task, reported, false)) << name << " -> " << reported;
    }
}

TEST(FileMonitoring, ARunFromStartToEnd) {
    PageFixture page({"Task001", "Task002", "Task003"});
    // The fixture leaves order empty; starting fills it through the callbacks and puts the first
    // task in progress.
    page.manager->startMonitoring();
    ASSERT_TRUE(page.manager->isMonitoring());
    EXPECT_EQ(page.timer->interval, std::chrono::milliseconds(2000));
    EXPECT_EQ(page.statuses(), (std::vector<S>{S::inProgress, S::notProcessed, S::notProcessed}));

    page.tick();  // no log yet: nothing
    EXPECT_EQ(page.statuses(), (std::vector<S>{S::inProgress, S::notProcessed, S::notProcessed}));

    appendLog(page.dir.path(), "Status Task001  Complete \r\n");
    page.tick();
    EXPECT_EQ(page.statuses(), (std::vector<S>{S::completed, S::inProgress, S::notProcessed}));
    page.tick();  // the same line again is not reported twice
    EXPECT_EQ(page.statuses(), (std::vector<S>{S::completed, S::inProgress, S::notProcessed}));

    // A later task reported first completes the ones before it.
    appendLog(page.dir.path(), "Status Task003  Complete \r\nStatus Task002  Complete \r\n");
    page.tick();
    EXPECT_EQ(page.statuses(), (std::vector<S>{S::completed, S::completed, S::completed}));
    // One tick read two names, yet the closing steps ran once. Task003 is the last of the order
    // and had already ended the run.
    EXPECT_EQ(page.events, (std::vector<std::string>{"record counts", "stop", "reload"}));
    EXPECT_FALSE(page.selectiveRun);
    EXPECT_FALSE(page.manager->isMonitoring());
    EXPECT_FALSE(page.timer->running);
    // The order is empty once the run has ended, so page.order must not be indexed from here on.
    EXPECT_TRUE(page.order.empty());
    EXPECT_TRUE(page.printedLine("\xF0\x9F\x8E\x89 STATUS LOG: All tasks in execution order completed!"));
}

TEST(FileMonitoring, TheLastTaskReportedWhileAnEarlierOneRunsDoesNotEndTheRun) {
    PageFixture page({"Task001", "Python", "Task003"});
    page.manager->startMonitoring();
    appendLog(page.dir.path(), "Status Task001  Complete \r\n");
    page.tick();
    page.order[1]->status = S::failed;  // the skipped kind never reports; here it failed
    appendLog(page.dir.path(), "Status Task003  Complete \r\n");
    page.tick();
    // Completing the tasks before Task003 skips the failed one, so not every task is completed.
    // Monitoring therefore goes on and no closing step is recorded.
    EXPECT_EQ(page.statuses(), (std::vector<S>{S::completed, S::failed, S::completed}));
    EXPECT_TRUE(page.manager->isMonitoring());
    EXPECT_TRUE(page.events.empty());

    // Stop File Monitoring keeps what completed.
    page.order[1]->status = S::inProgress;
    page.manager->stopMonitoring();
    EXPECT_EQ(page.statuses(), (std::vector<S>{S::completed, S::notProcessed, S::completed}));
    EXPECT_TRUE(page.printedLine(
        "Status log monitoring stopped - in-progress tasks reset to not started, completed tasks preserved"));
}

TEST(FileMonitoring, StartingReadsWhatTheLastRunLeftAndRestartsCleanly) {
    PageFixture page({"Task001", "Task002"});
    // Written before the start, and still picked up by the first tick. Task002 comes first and is
    // the last of the order, so it completes Task001 as well.
    appendLog(page.dir.path(), "Status Task002  Complete \r\nStatus Task001  Complete \r\n");
    page.manager->startMonitoring();
    page.manager->startMonitoring();  // a second start stops the first
    EXPECT_EQ(page.timer->starts, 2);
    EXPECT_TRUE(page.printedLine("File monitoring already active - stopping previous monitoring"));
    page.tick();
    EXPECT_EQ(page.statuses(), (std::vector<S>{S::completed, S::completed}));
    EXPECT_FALSE(page.manager->isMonitoring());
    // The reported names survive the end of the run; dispose is what empties them.
    EXPECT_EQ(page.manager->reportedTaskNames(), (std::set<std::string>{"Task001", "Task002"}));
    page.manager->dispose();
    EXPECT_TRUE(page.manager->reportedTaskNames().empty());
}

TEST(FileMonitoring, NothingStartsWithoutAProjectFolder) {
    PageFixture page({"Task001"});
    page.manager->setProjectPath("");
    page.manager->startMonitoring();
    EXPECT_TRUE(page.printedLine("Cannot start monitoring: No ACL project path set"));
    // Here the folder itself is missing, which is what stops the start.
    page.manager->setProjectPath((page.dir / "gone" / "Audit.ACL").string());
    page.manager->startMonitoring();
    EXPECT_TRUE(page.printedLine("Project directory does not exist: " + (page.dir / "gone").string()));
    EXPECT_FALSE(page.manager->isMonitoring());
    EXPECT_EQ(page.timer->starts, 0);
}

TEST(TaskCompletion, FindingTheReportedTask) {
    PageFixture page({"Task001", "Task010", "Old task", "Sales Summary"});
    // Old task is left out of the order on purpose. The manager is never started here, so the
    // handler is called with a context directly.
    page.order = {&page.tasks[0], &page.tasks[1], &page.tasks[3]};

    // A partial match in the order: the reported name is the start of the task's name.
    TaskCompletionHandler::handleTaskCompletion(page.context(), "Task01");
    // Task010 begins with Task01 while Task001 does not. The match is at index 1, so Task001 is
    // completed as an earlier task and Sales Summary, next in the order, goes in progress.
    EXPECT_EQ(page.tasks[1].status, S::completed);
    EXPECT_EQ(page.tasks[3].status, S::inProgress);
    EXPECT_EQ(page.tasks[0].status, S::completed);  // earlier tasks completed with it

    // A task outside the order completes without moving the order on.
    TaskCompletionHandler::handleTaskCompletion(page.context(), "Old task");
    EXPECT_EQ(page.tasks[2].status, S::completed);
    EXPECT_TRUE(page.printedLine(
        "\xF0\x9F\x93\x8B STATUS LOG: Found completed task \"Old task\" from previous run (not in current execution "
        "order)"));
    EXPECT_EQ(page.tasks[3].status, S::inProgress);

    // A name that matches nothing changes nothing and lists what there is.
    const std::vector<S> before = page.statuses();
    TaskCompletionHandler::handleTaskCompletion(page.context(), "Unknown");
    EXPECT_EQ(page.statuses(), before);
    EXPECT_TRUE(page.printedLine("Available tasks in execution order: Task001, Task010, Sales Summary"));
    EXPECT_TRUE(page.printedLine("Available tasks in all tasks: Task001, Task010, Old task, Sales Summary"));

    // The whole name with its blank, the last of the order: the run ends.
    TaskCompletionHandler::handleTaskCompletion(page.context(), "Sales Summary");
    EXPECT_EQ(page.tasks[3].status, S::completed);
    // The stop step runs on a manager that was never started, so stopMonitoring has to accept that
    // too.
    EXPECT_EQ(page.events, (std::vector<std::string>{"record counts", "stop", "reload"}));
}

}  // namespace
}  // namespace fernhollow
