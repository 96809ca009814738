/*
 * Checks the rules by which a page starts, continues, stops and resets its runs, without executing
 * any SQL. PageRunControl holds the run flags; a begin call returns a request or nothing, and the
 * matching end call clears the flags again. The other inputs are plain task and link lists, whose
 * statuses the tests set by hand before asking what may run or what the toolbar shows. Trace lines
 * are collected in one shared vector and compared as text. The last test covers record lengths and
 * the record count loop.
 */
#include <gtest/gtest.h>

#include "core/run_control/page_run_control.h"
#include "core/run_control/record_counts.h"
#include "core/run_control/run_control_fixture.h"

namespace fernhollow {
namespace {

using testing::byId;
using testing::chainFlow;
using testing::chainLinks;
using testing::flowTask;

std::vector<std::string> captured;
// Empties the shared vector when called, not when the sink is first used, so captured holds only
// the lines traced since the latest capture().
TraceSink capture() {
    captured.clear();
    return [](const std::string& line) { captured.push_back(line); };
}

TEST(PageRunControl, RunFlagsFollowEachKindOfRun) {
    PageRunControl control;
    auto tasks = chainFlow(3);
    const auto links = chainLinks(tasks);

    // One run at a time: while the flow runs, a second Run, a Continue and a script run each get
    // no request.
    ASSERT_TRUE(control.beginRun());
    EXPECT_FALSE(control.beginRun()) << "a second Run during a flow run does nothing";
    EXPECT_FALSE(control.beginContinue(tasks, links, false));
    EXPECT_FALSE(control.beginScriptRun());
    EXPECT_TRUE(control.isEngineBusy());
    EXPECT_EQ(*control.blockIfEngineBusy("opening the command log"),
              "A flow or SQL script is still running. Stop it before opening the command log.");
    EXPECT_TRUE(control.requestStop(tasks, {}));
    EXPECT_TRUE(control.flags().stopRequested);
    EXPECT_TRUE(control.flags().flowRunning) << "Stop leaves the end of the run to the run";
    // Only the end of the run clears both the running and the stop flag; after it the engine no
    // longer blocks other actions.
    control.endRun();
    EXPECT_FALSE(control.isRunning());
    EXPECT_FALSE(control.flags().stopRequested);
    EXPECT_FALSE(control.blockIfEngineBusy("opening the log"));

    ASSERT_TRUE(control.beginScriptRun());
    EXPECT_FALSE(control.beginScriptRun());
    control.endScriptRun();

    control.viewMode = UiViewMode::ViewCode;
    // A request is still given in the code view, but no flag is set, so there is no run to end
    // here before the next begin.
    ASSERT_TRUE(control.beginRun());
    EXPECT_FALSE(control.flags().flowRunning) << "outside the flow view the flags are not set";
    control.viewMode = UiViewMode::ViewFlow;

    control.appMode = AppMode::ACL_Analytics;
    ASSERT_TRUE(control.beginRun());
    EXPECT_FALSE(control.isEngineBusy()) << "ACL mode is never busy";
    control.endRun();
}

TEST(PageRunControl, ContinueRunsOnlyWhatIsIncomplete) {
    PageRunControl control;
    auto tasks = chainFlow(3);
    // Pushed before the links are made, so chainLinks also connects Task003 to the export.
    tasks.push_back(flowTask("Export", "Export to Excel", 400));
    auto links = chainLinks(tasks);
    for (auto& task : tasks) task.status = TaskStatus::completed;
    EXPECT_FALSE(PageRunControl::hasIncompleteRunnableTasks(tasks, links));
    EXPECT_FALSE(control.beginContinue(tasks, links, false)) << "nothing to do";

    byId(tasks, "Export").status = TaskStatus::failed;
    // The failed export counts as work left for a Continue the user asks for, but not for an
    // automatic one, which the third argument true selects below.
    EXPECT_TRUE(PageRunControl::hasIncompleteRunnableTasks(tasks, links));
    EXPECT_FALSE(PageRunControl::hasIncompleteRunnableTasksForAutoContinue(tasks, links));
    EXPECT_FALSE(control.beginContinue(tasks, links, true)) << "only an export is left";

    // A task left in progress counts as incomplete, so the automatic Continue now has something
    // other than the export to run.
    byId(tasks, "Task002").status = TaskStatus::inProgress;
    auto request = control.beginContinue(tasks, links, true);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->continueIncompleteOnly);
    // The set names the tasks allowed to run, including the completed Task001 and Task003; what it
    // leaves out is the export. Limiting the run to incomplete tasks is the other flag's part.
    EXPECT_EQ(*request->onlyTaskIds, (std::set<std::string>{"Task001", "Task002", "Task003"}));
    EXPECT_TRUE(control.flags().selectiveRun);
    control.endSelectiveRun();
    EXPECT_FALSE(control.flags().selectiveRun || control.flags().flowRunning);

    auto plain = control.beginContinue(tasks, links, false);
    ASSERT_TRUE(plain);
    // A plain Continue carries no set at all, which means no restriction, so the failed export can
    // run too.
    EXPECT_FALSE(plain->onlyTaskIds);

    byId(tasks, "Task002").isDisabled = true;
    byId(tasks, "Task002").status = TaskStatus::completed;
    byId(tasks, "Export").status = TaskStatus::completed;
    EXPECT_FALSE(PageRunControl::hasIncompleteRunnableTasks(tasks, links)) << "disabled and blocked tasks never count";
    EXPECT_FALSE(PageRunControl::hasIncompleteRunnableTasks({}, {}));
}

// One row of the toolbar table: the fields up to allCompleted set up the page, and those from
// canRun on are the expected result. The order matters, because the rows are filled by position.
struct ToolbarCase {
    const char* name;
    AppMode mode;
    UiViewMode view;
    bool flowRunning, scriptRunning, stopPressed, allCompleted;
    bool canRun, showContinue, canContinue, showStop, canStop;
    const char* stopLabel;
};

TEST(PageRunControl, ToolbarStates) {
    // Continue stays visible when it cannot be used: with all done, showContinue is true and
    // canContinue false. Stop behaves alike, and once pressed it stays visible but disabled, with
    // the label "Stopping...".
    const ToolbarCase cases[] = {
        {"idle, all done", AppMode::Fernhollow, UiViewMode::ViewFlow, false, false, false, true, true, true, false, true, false, "Stop"},
        {"idle, work left", AppMode::Fernhollow, UiViewMode::ViewFlow, false, false, false, false, true, true, true, true, false, "Stop"},
        {"flow running", AppMode::Fernhollow, UiViewMode::ViewFlow, true, false, false, false, false, true, false, true, true, "Stop"},
        {"script running", AppMode::Fernhollow, UiViewMode::ViewFlow, false, true, false, false, false, true, false, true, true, "Stop"},
        {"stop pressed", AppMode::Fernhollow, UiViewMode::ViewFlow, true, false, true, false, false, true, false, true, false, "Stopping..."},
        {"ACL mode running", AppMode::ACL_Analytics, UiViewMode::ViewFlow, true, false, false, false, false, false, false, false, false, "Stop"},
        {"code view", AppMode::Fernhollow, UiViewMode::ViewCode, false, false, false, false, true, false, false, true, false, "Stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that no flag from one case reaches the next.
        PageRunControl control;
        auto tasks = chainFlow(2);
        const auto links = chainLinks(tasks);
        if (c.allCompleted)
            for (auto& task : tasks) task.status = TaskStatus::completed;
        control.appMode = c.mode;
        if (c.flowRunning) control.beginRun();
        if (c.scriptRunning) control.beginScriptRun();
        if (c.stopPressed) control.requestStop(tasks, {});
        // Set after the begin calls, because flags are only set in the flow view; a row that is
        // both running and in another view needs the run started first.
        control.viewMode = c.view;
        const auto state = control.toolbarState(tasks, links);
        EXPECT_EQ(state.canRun, c.canRun);
        EXPECT_EQ(state.showContinue, c.showContinue);
        EXPECT_EQ(state.canContinue, c.canContinue);
        EXPECT_EQ(state.showStop, c.showStop);
        EXPECT_EQ(state.canStop, c.canStop);
        EXPECT_EQ(state.stopLabel(), c.stopLabel);
    }
}

TEST(PageRunControl, StopPutsTasksInProgressBack) {
    PageRunControl control;
    auto tasks = chainFlow(3);
    control.beginRun();
    tasks[0].status = TaskStatus::completed;
    tasks[1].status = TaskStatus::inProgress;
    std::vector<std::string> changed;
    // The callback writes the status itself and notes the id, so the list shows exactly which
    // tasks Stop changed: the one in progress, not the completed or the waiting one.
    control.requestStop(tasks, [&](AnalyticsTask& task, TaskStatus status) {
        task.status = status;
        changed.push_back(task.id);
    });
    EXPECT_EQ(changed, std::vector<std::string>{"Task002"});
    EXPECT_EQ(tasks[0].status, TaskStatus::completed);
    EXPECT_EQ(tasks[1].status, TaskStatus::notProcessed);
}

TEST(PageRunControl, ExecutionOrderSkipsDisabledTasksAndSaysSo) {
    auto tasks = chainFlow(4);
    const auto links = chainLinks(tasks);
    auto order = PageRunControl::determineExecutionOrder(tasks, links, capture());
    EXPECT_EQ(order.size(), 4u);
    EXPECT_EQ(captured.back(), "Execution order: Task001 -> Task002 -> Task003 -> Task004");

    // Disabling Task003 also blocks Task004, which depends on it; that makes the two skipped tasks
    // in the trace line.
    tasks[2].isDisabled = true;
    order = PageRunControl::determineExecutionOrder(tasks, links, capture());
    EXPECT_EQ(order.size(), 2u);
    EXPECT_EQ(captured.back(), "Execution order: skipping 2 disabled/blocked task(s); running: Task001 -> Task002");

    tasks[1].status = TaskStatus::failed;
    // Index 2 is one past the end of the two-task order, so both tasks count as earlier ones. The
    // order refers to the entries of tasks, which is why the change shows up there.
    PageRunControl::markPreviousTasksAsCompleted(order, 2, {}, capture());
    EXPECT_EQ(tasks[0].status, TaskStatus::completed);
    EXPECT_EQ(tasks[1].status, TaskStatus::failed) << "a failed task is left as it is";
    EXPECT_EQ(captured, std::vector<std::string>{
                            "Task Task001 (Open Table) marked as completed - comes before current task"});
}

TEST(PageRunControl, ResetsLeaveSelectiveRunsAlone) {
    PageRunControl control;
    auto tasks = chainFlow(4);
    tasks.push_back(flowTask("Side", "Extract Data", 50));
    const auto links = chainLinks(tasks);  // Task004 -> Side as well
    for (auto& task : tasks) task.status = TaskStatus::completed;

    // Only the links Task002 -> Task003 -> Task004 are passed, so the walk downstream ends at
    // Task004: three tasks are reset, and Side keeps its status although the full list links to
    // it.
    control.resetTaskAndDownstreamStatuses(tasks[1], tasks, {links[1], links[2]}, {}, capture());
    EXPECT_EQ(tasks[0].status, TaskStatus::completed);
    EXPECT_EQ(tasks[1].status, TaskStatus::notProcessed);
    EXPECT_EQ(tasks[3].status, TaskStatus::notProcessed);
    EXPECT_EQ(tasks[4].status, TaskStatus::completed);
    EXPECT_EQ(captured.back(), "Reset 3 tasks to notProcessed (including changed task)");

    for (auto& task : tasks) task.status = TaskStatus::failed;
    // Starts a selective run, during which the two resets below must change nothing.
    ASSERT_TRUE(control.beginContinue(tasks, links, false));
    control.resetTaskAndDownstreamStatuses(tasks[0], tasks, links, {}, capture());
    control.resetAllTaskStatuses(tasks, {}, {});
    for (const auto& task : tasks) EXPECT_EQ(task.status, TaskStatus::failed);
    EXPECT_EQ(captured.back(), "Skipping status reset during selective run for task: Task001");

    // Unlike the resets, clearing takes effect during a selective run and also ends its selective
    // state.
    control.clearTaskStatus(tasks, {}, {});
    EXPECT_FALSE(control.flags().selectiveRun);
    EXPECT_TRUE(control.flags().flowRunning) << "Clear Task Status leaves the running flags";
    for (const auto& task : tasks) EXPECT_EQ(task.status, TaskStatus::notProcessed);
}

TEST(RecordCounts, RecordLengthAndTheCountLoop) {
    auto field = [](int start, int length) { return AclField("f", "ASCII", start, length, 0); };
    // The length is the furthest end of a field, start + length - 1: 11 + 5 - 1 = 15.
    EXPECT_EQ(RecordCounts::calculateRecordLength({field(1, 10), field(11, 5)}), 15);
    // Fields may come in any order: the first one ends furthest, at 21 + 4 - 1 = 24, not the last.
    EXPECT_EQ(RecordCounts::calculateRecordLength({field(21, 4), field(1, 8)}), 24);
    EXPECT_EQ(RecordCounts::calculateRecordLength({}), 0);

    auto tasks = chainFlow(3);
    // Points into tasks, which must not grow while the pointers are in use.
    std::vector<AnalyticsTask*> order = {&tasks[0], &tasks[1], &tasks[2]};
    std::vector<std::string> counted;
    RecordCounts::calculateRecordCounts(
        order,
        [&](AnalyticsTask& task) {
            counted.push_back(task.id);
            // A failure in one task must not end the loop: Task003 is still counted after this
            // throw.
            if (task.id == "Task002") throw std::runtime_error("no data file");
        },
        false, capture());
    EXPECT_EQ(counted, (std::vector<std::string>{"Task001", "Task002", "Task003"}));
    EXPECT_EQ(captured.back(), "EXECUTION SUMMARY: Skipping record count summary (disabled in settings)");
}

}  // namespace
}  // namespace fernhollow
