/*
 * Checks three decisions taken about a flow's graph: the order tasks run in, which tasks a
 * disabled one holds back, and whether a run may start in the middle. The helpers build small
 * graphs from ids, positions and links, and turn task pointers back into ids for comparison. Links
 * refer to tasks by id, so a link can name a task that is not in the list, and some cases rely on
 * that.
 */
#include <gtest/gtest.h>

#include "core/sql_executor/execution_order.h"
#include "core/sql_executor/task_disable_state.h"

namespace fernhollow {
namespace {

// The id also serves as the name, so messages that quote "A" or S do not show which of the two
// they were built from.
AnalyticsTask task(const std::string& id, double x, double y, const std::string& type = "Extract Data") {
    return AnalyticsTask(id, type, "", 0, id, Point{x, y});
}

TaskConnection link(const std::string& from, const std::string& to) { return TaskConnection(from, to, 0); }

std::vector<std::string> ids(const std::vector<AnalyticsTask*>& tasks) {
    std::vector<std::string> out;
    for (auto* t : tasks) out.push_back(t->id);
    return out;
}

// A second overload is needed because a vector of AnalyticsTask* does not convert to a vector of
// const AnalyticsTask*, though the single pointers do.
std::vector<std::string> ids(const std::vector<const AnalyticsTask*>& tasks) {
    std::vector<std::string> out;
    for (auto* t : tasks) out.push_back(t->id);
    return out;
}

struct OrderCase {
    const char* name;
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;
    std::vector<std::string> expected;
};

TEST(ExecutionOrder, OrdersByDependenciesThenPosition) {
    std::vector<OrderCase> cases = {
        {"unconnected_by_y_then_x", {task("A", 300, 100), task("B", 100, 100), task("C", 50, 200)}, {}, {"B", "A", "C"}},
        // R becomes ready after S, but sits higher than the waiting W, so it runs before W.
        {"late_ready_but_higher_first",
         {task("S", 0, 0), task("W", 0, 300), task("R", 100, 100)}, {link("S", "R")}, {"S", "R", "W"}},
        {"cycle_left_out", {task("A", 0, 0), task("B", 0, 100), task("C", 0, 200)},
         {link("A", "B"), link("B", "C"), link("C", "B")}, {"A"}},
        {"source_outside_list_blocks", {task("A", 0, 0), task("B", 0, 100), task("C", 0, 200)},
         {link("Z", "B"), link("B", "C")}, {"A"}},
        {"target_outside_list_ignored", {task("A", 0, 100), task("B", 0, 0)}, {link("A", "Z")}, {"B", "A"}},
        {"equal_positions_keep_list_order", {task("A", 5, 5), task("B", 5, 5)}, {}, {"A", "B"}},
        {"empty", {}, {}, {}},
    };
    for (auto& c : cases) {
        // A task waits until its inputs have run. In the cycle case A runs, but B waits for C and
        // C for B, so both drop out without an error. An absent source Z likewise holds back B and
        // then C, while a link to an absent target holds back nothing.
        EXPECT_EQ(ids(determineExecutionOrder(c.tasks, c.connections)), c.expected) << c.name;
    }
}

TEST(TaskDisableState, BlocksEverythingBelowADisabledTask) {
    std::vector<AnalyticsTask> tasks = {task("A", 0, 0), task("B", 0, 100), task("C", 0, 200),
                                        task("D", 100, 200), task("E", 200, 0)};
    tasks[0].isDisabled = true;
    // D has a second input, E, which can run; one held-back path is enough to block it.
    std::vector<TaskConnection> connections = {link("A", "B"), link("B", "C"), link("B", "D"), link("E", "D")};
    const auto state = TaskDisableState::compute(tasks, connections);
    EXPECT_EQ(state.blockedIds(), (std::set<std::string>{"B", "C", "D"}));
    // The tooltip names the disabled task at the root of the trouble, A, even for C and D, whose
    // direct input is B.
    for (const char* id : {"B", "C", "D"}) EXPECT_EQ(state.tooltipFor(id), "Blocked because \"A\" is disabled");
    EXPECT_EQ(state.tooltipFor("A"), "This task is disabled and will not run");
    EXPECT_EQ(state.tooltipFor("E"), std::nullopt);
    EXPECT_EQ(ids(TaskDisableState::filterRunnable(tasks, connections)), (std::vector<std::string>{"E"}));
    EXPECT_EQ(TaskDisableState::runnableTaskIds(tasks, connections), (std::set<std::string>{"E"}));
}

TEST(TaskDisableState, MergeTasksAndNestedDisabledTasks) {
    std::vector<AnalyticsTask> tasks = {task("A", 0, 0), task("B", 100, 0), task("J", 0, 100, "Join Table"),
                                        task("X", 0, 200), task("Y", 0, 300)};
    tasks[0].isDisabled = true;
    tasks[4].isDisabled = true;  // below a disabled task as well
    std::vector<TaskConnection> connections = {link("A", "J"), link("B", "J"), link("J", "X"), link("X", "Y")};
    const auto state = TaskDisableState::compute(tasks, connections);
    EXPECT_EQ(state.tooltipFor("J"), "Blocked because \"A\" is disabled");
    // Y is disabled itself and also lies below the disabled A. Its own setting wins, so it counts
    // as disabled and not as blocked.
    EXPECT_TRUE(state.isUserDisabled("Y"));
    EXPECT_FALSE(state.isBlocked("Y"));
    EXPECT_TRUE(state.isRunnable(tasks[1]));
}

TEST(TaskTraversal, DownstreamAndMergePoints) {
    std::vector<AnalyticsTask> tasks = {task("A", 0, 0), task("B", 0, 100), task("S", 100, 0),
                                        task("J", 0, 200, "Join Table")};
    std::vector<const AnalyticsTask*> all;
    // These pointers point into the tasks vector, so it must not grow from here on. The status set
    // further down is seen through them.
    for (auto& t : tasks) all.push_back(&t);
    // The links form a circle. The search still ends, and the start task is listed too, because B
    // leads back to it.
    EXPECT_EQ(ids(TaskTraversal::findDownstreamTasks({link("A", "B"), link("B", "A")}, all, tasks[0])),
              (std::vector<std::string>{"B", "A"}));

    std::vector<TaskConnection> connections = {link("B", "J"), link("S", "J")};
    tasks[1].status = TaskStatus::completed;
    // Only J is to run. Its input B is completed and S is not, so the message names S alone.
    auto result = TaskTraversal::validateMergePoints(connections, {&tasks[3]}, all);
    EXPECT_FALSE(result.isValid);
    EXPECT_EQ(result.message,
              "Cannot run from here: The following input tasks for merge points are not complete: S");
    // S is now part of the run itself, so J no longer needs it to be complete beforehand.
    result = TaskTraversal::validateMergePoints(connections, {&tasks[2], &tasks[3]}, all);
    EXPECT_TRUE(result.isValid);
    EXPECT_EQ(result.message, "All merge points have complete inputs");
}

}  // namespace
}  // namespace fernhollow
