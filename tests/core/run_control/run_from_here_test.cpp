#include <gtest/gtest.h>

#include "core/run_control/run_control_fixture.h"
#include "core/run_control/run_from_here.h"

namespace fernhollow {
namespace {

using testing::byId;
using testing::flowTask;

std::vector<std::string> ids(const std::vector<const AnalyticsTask*>& tasks) {
    std::vector<std::string> out;
    for (const auto* task : tasks) out.push_back(task->id);
    return out;
}

// Top -> A -> Join <- B <- Top; Other -> B2 (a second source feeding Join2 with A).
struct JoinFlow {
    std::vector<AnalyticsTask> tasks = {flowTask("Top", "Open Table", 0),      flowTask("A", "Extract Data", 100, 0),
                                        flowTask("B", "Extract Data", 100, 200), flowTask("Join", "Join Table", 200),
                                        flowTask("After", "Sort Data", 300),    flowTask("Other", "Open Table", 0, 400),
                                        flowTask("Join2", "Append", 200, 400)};
    std::vector<TaskConnection> links = {{"Top", "A", 0},    {"Top", "B", 0},      {"A", "Join", 0},
                                         {"B", "Join", 0},   {"Join", "After", 0}, {"A", "Join2", 0},
                                         {"Other", "Join2", 0}};
};

TEST(RunFromHere, NeedsCompletedInputsAndAnIdlePage) {
    JoinFlow flow;
    PageRunControl control;
    EXPECT_TRUE(RunFromHere::canRunFromHere(control, byId(flow.tasks, "Top"), flow.tasks, flow.links))
        << "a task without inputs can always run from here";
    EXPECT_FALSE(RunFromHere::canRunFromHere(control, byId(flow.tasks, "A"), flow.tasks, flow.links));
    byId(flow.tasks, "Top").status = TaskStatus::completed;
    EXPECT_TRUE(RunFromHere::canRunFromHere(control, byId(flow.tasks, "A"), flow.tasks, flow.links));

    byId(flow.tasks, "A").isDisabled = true;
    EXPECT_FALSE(RunFromHere::canRunFromHere(control, byId(flow.tasks, "A"), flow.tasks, flow.links));
    byId(flow.tasks, "A").isDisabled = false;

    control.viewMode = UiViewMode::ViewCode;
    EXPECT_FALSE(RunFromHere::canRunFromHere(control, byId(flow.tasks, "A"), flow.tasks, flow.links));
    control.viewMode = UiViewMode::ViewFlow;
    control.beginRun();
    EXPECT_FALSE(RunFromHere::plan(control, byId(flow.tasks, "A"), flow.tasks, flow.links));
}

TEST(RunFromHere, MergeTasksJoinOnlyWhenEveryInputRunsOrIsDone) {
    JoinFlow flow;
    byId(flow.tasks, "Top").status = TaskStatus::completed;
    PageRunControl control;

    // From the first input: the join's other input is neither done nor below, so the join and
    // what lies only below it stay out; the append's other input never ran either.
    auto fromA = RunFromHere::plan(control, byId(flow.tasks, "A"), flow.tasks, flow.links);
    ASSERT_TRUE(fromA);
    EXPECT_EQ(ids(fromA->runList), std::vector<std::string>{"A"});
    EXPECT_TRUE(fromA->validation.isValid);

    byId(flow.tasks, "B").status = TaskStatus::completed;
    byId(flow.tasks, "Other").status = TaskStatus::completed;
    fromA = RunFromHere::plan(control, byId(flow.tasks, "A"), flow.tasks, flow.links);
    EXPECT_EQ(ids(fromA->runList), (std::vector<std::string>{"A", "Join", "After", "Join2"}));

    // From above both inputs: the join comes in once, through its second input; the append's
    // other input never ran, so it stays out.
    byId(flow.tasks, "B").status = TaskStatus::notProcessed;
    byId(flow.tasks, "Other").status = TaskStatus::notProcessed;
    auto fromTop = RunFromHere::plan(control, byId(flow.tasks, "Top"), flow.tasks, flow.links);
    ASSERT_TRUE(fromTop);
    EXPECT_EQ(ids(fromTop->runList), (std::vector<std::string>{"Top", "A", "B", "Join", "After"}));
    EXPECT_EQ(fromTop->taskIds.size(), 5u);
    EXPECT_TRUE(fromTop->validation.isValid);
}

}  // namespace
}  // namespace fernhollow
