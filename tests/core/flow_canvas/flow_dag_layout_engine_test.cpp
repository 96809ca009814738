/*
 * Checks the grid positions that the layout engine gives to the tasks of a flow, together with its
 * merge row rule and its handling of a bad connector. Each case lists tasks with a kind, a place
 * on the canvas and an expected position, and the links between them. The test builds the flow,
 * computes the layout and compares the positions by task id. The canvas positions are input as
 * well, since they can change which row a task receives.
 */
#include <gtest/gtest.h>

#include "core/flow_canvas/flow_dag_layout_engine.h"
#include "flow_canvas_fixture.h"

namespace fernhollow {
namespace {

using testing::link;
using testing::makeTask;

struct LayoutTask {
    std::string id;
    std::string type;
    Point canvas;  // decides the execution order among ready tasks
    // The top left cell is (18, 34), and columns and rows are 200 apart, so column 2, row 1 is
    // (418, 234).
    Point expected;
};

// Task ids must be unique within a case, because the positions are looked up by id.
struct LayoutCase {
    std::string name;
    std::vector<LayoutTask> tasks;
    std::vector<std::pair<std::string, std::string>> links;
};

class FlowDagLayoutEngineTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FlowDagLayoutEngineTest, PositionsFollowTheGrid) {
    const LayoutCase& c = GetParam();
    std::vector<AnalyticsTask> tasks;
    for (const auto& t : c.tasks) tasks.push_back(makeTask(t.id, t.type, t.canvas));
    std::vector<TaskConnection> connections;
    for (const auto& [source, target] : c.links) link(tasks, connections, source, target);
    const auto positions = FlowDagLayoutEngine(connections, tasks).compute();
    // Every task must receive a position, including unconnected ones and those in a cycle. Checked
    // first because at() below throws for an id that is missing.
    ASSERT_EQ(positions.size(), c.tasks.size());
    for (const auto& t : c.tasks) EXPECT_EQ(positions.at(t.id), t.expected) << t.id;
}

const std::string kSort = "Sort Data";

// In the join case the inputs are on rows 0 and 1, and J takes the lower one, y 234. In
// appendOfThreeRoots the roots fill rows 0 to 2 and P sits on row 2, y 434. A Join Table without
// inputs is placed like any other root. In the cycle case B and C wait on each other, so neither
// is ever ready, and both share the first cell with A.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowDagLayoutEngineTest,
    ::testing::Values(
        LayoutCase{"chain",
                   {{"A", kSort, {0, 0}, {18, 34}}, {"B", kSort, {0, 0}, {218, 34}}, {"C", kSort, {0, 0}, {418, 34}}},
                   {{"A", "B"}, {"B", "C"}}},
        LayoutCase{"fork",
                   {{"A", kSort, {0, 0}, {18, 34}}, {"B", kSort, {300, 0}, {218, 34}}, {"C", kSort, {300, 300}, {218, 234}}},
                   {{"A", "B"}, {"A", "C"}}},
        LayoutCase{"twoChains",
                   {{"A1", kSort, {0, 0}, {18, 34}},
                    {"A2", kSort, {300, 0}, {218, 34}},
                    {"B1", kSort, {0, 300}, {18, 234}},
                    {"B2", kSort, {300, 300}, {218, 234}}},
                   {{"A1", "A2"}, {"B1", "B2"}}},
        LayoutCase{"join",
                   {{"A", kSort, {0, 0}, {18, 34}},
                    {"B", kSort, {0, 300}, {18, 234}},
                    {"J", "Join Table", {300, 0}, {218, 234}}},
                   {{"A", "J"}, {"B", "J"}}},
        // J goes below the row of its inputs; A's connector down to J would clip B, which moves
        // below that connector.
        LayoutCase{"joinOfOneRowGoesBelow",
                   {{"A", kSort, {0, 0}, {18, 34}}, {"B", kSort, {300, 0}, {218, 434}}, {"J", "Join Table", {600, 0}, {418, 234}}},
                   {{"A", "B"}, {"B", "J"}, {"A", "J"}}},
        LayoutCase{"appendOfThreeRoots",
                   {{"A", kSort, {0, 0}, {18, 34}},
                    {"B", kSort, {0, 300}, {18, 234}},
                    {"C", kSort, {0, 600}, {18, 434}},
                    {"P", "Append", {300, 0}, {218, 434}}},
                   {{"A", "P"}, {"B", "P"}, {"C", "P"}}},
        LayoutCase{"appendAfterCrossingSweeps",
                   {{"A", kSort, {0, 0}, {18, 34}},
                    {"B", kSort, {300, 0}, {218, 434}},
                    {"C", kSort, {300, 300}, {218, 234}},
                    {"D", kSort, {300, 600}, {218, 634}},
                    {"J", "Append", {600, 0}, {418, 434}}},
                   {{"A", "B"}, {"A", "C"}, {"A", "D"}, {"B", "J"}, {"D", "J"}}},
        // The connector from A to C would run under B: B moves down out of its way.
        LayoutCase{"skipConnectorRunsUnderNoTile",
                   {{"A", kSort, {0, 0}, {18, 34}}, {"B", kSort, {300, 0}, {218, 234}}, {"C", kSort, {600, 0}, {418, 34}}},
                   {{"A", "B"}, {"B", "C"}, {"A", "C"}}},
        LayoutCase{"joinAlone", {{"J", "Join Table", {500, 500}, {18, 34}}}, {}},
        LayoutCase{"joinBesideATask",
                   {{"A", kSort, {0, 0}, {18, 34}}, {"J", "Join Table", {0, 300}, {18, 234}}},
                   {}},
        LayoutCase{"cycleIsLeftAtTheOrigin",
                   {{"A", kSort, {0, 0}, {18, 34}}, {"B", kSort, {300, 0}, {18, 34}}, {"C", kSort, {600, 0}, {18, 34}}},
                   {{"A", "B"}, {"B", "C"}, {"C", "B"}}},
        LayoutCase{"single", {{"A", kSort, {900, 700}, {18, 34}}}, {}}),
    [](const auto& info) { return info.param.name; });

// The connector is checked in the constructor, so the error comes before compute is called. An
// empty flow is no error and gives an empty result.
TEST(FlowDagLayoutEngineErrorsTest, AConnectorToAMissingTaskFails) {
    const std::vector<AnalyticsTask> tasks{makeTask("A", "Sort Data")};
    const std::vector<TaskConnection> connections{{"A", "gone", 0}};
    EXPECT_THROW(FlowDagLayoutEngine(connections, tasks), FlowLayoutError);
    EXPECT_TRUE(FlowDagLayoutEngine({}, {}).compute().empty());
}

TEST(FlowDagLayoutEngineErrorsTest, PreferredMergeRows) {
    // Without input rows the result is the first row.
    EXPECT_EQ(FlowDagLayoutEngine::preferredMergeRowFor({}, "Join Table"), 0);
    // Both inputs share row 2, so the merge goes one row below them, to 3.
    EXPECT_EQ(FlowDagLayoutEngine::preferredMergeRowFor({2, 2}, "Join Table"), 3);
    // Only one input is on the lowest row, so the merge joins it there, on row 2.
    EXPECT_EQ(FlowDagLayoutEngine::preferredMergeRowFor({1, 2}, "Join Table"), 2);
    // It is enough that two inputs share the lowest row: 2 occurs twice, which gives 3, although
    // another input is on row 0.
    EXPECT_EQ(FlowDagLayoutEngine::preferredMergeRowFor({0, 2, 2}, "Append"), 3);
    EXPECT_EQ(FlowDagLayoutEngine::preferredMergeRowFor({0, 1, 2}, "Append"), 2);
    // The same rows as in the first Join Table check, but a kind that does not merge stays on row
    // 2.
    EXPECT_EQ(FlowDagLayoutEngine::preferredMergeRowFor({2, 2}, "Sort Data"), 2);
}

}  // namespace
}  // namespace fernhollow
