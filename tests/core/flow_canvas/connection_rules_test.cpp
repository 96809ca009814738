/*
 * Checks which connectors a flow accepts, which task kinds the picker offers after a source, and
 * which connectors replace deleted tasks. Each test builds its own small flow: makeTask creates
 * the tasks, and link writes a connector to the list and to both of its tasks. The rules or
 * planner object is made after the links are in place and is then asked about that flow. Refusals
 * are checked both as a yes or no answer and, where the wording matters, as the full message.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/flow_canvas/bridge_planner.h"
#include "core/flow_canvas/connection_rules.h"
#include "flow_canvas_fixture.h"

namespace fernhollow {
namespace {

using testing::link;
using testing::makeTask;

TEST(ConnectionRulesTest, TypeRules) {
    struct Case {
        std::string source, target;
        bool allowed;
    };
    // Export to PNG accepts a chart-producing source such as Benford Analysis or Visualization but
    // not Sort Data, and a Visualization leads to no ordinary task. The last row is the
    // counterpart of the four Do SCRIPT rows above it: a kind outside the permitted ones is
    // refused.
    for (const auto& [source, target, allowed] : std::vector<Case>{
             {"Open Table", "Sort Data", true},
             {"Benford Analysis", "Export to PNG", true},
             {"Visualization", "Export to PNG", true},
             {"Sort Data", "Export to PNG", false},
             {"Visualization", "Sort Data", false},
             {"Do SCRIPT", "Do SCRIPT", true},
             {"Do SCRIPT", "Open Table", true},
             {"Do SCRIPT", "Import Data", true},
             {"Do SCRIPT", "Set Variable", true},
             {"Do SCRIPT", "Extract Data", false},
         }) {
        // New, unconnected tasks for each row, so that only the two kinds can decide the answer.
        std::vector<AnalyticsTask> tasks{makeTask("s", source), makeTask("t", target)};
        std::vector<TaskConnection> connections;
        EXPECT_EQ(ConnectionRules(tasks, connections).canConnect(tasks[0], tasks[1]), allowed) << source << " -> " << target;
    }
}

// The flow is a to b to c. A link from b to a reverses an existing connector, while c to a closes
// a longer loop through b, and each has its own message.
TEST(ConnectionRulesTest, RefusesBackLinksAndCyclesWithTheirMessages) {
    std::vector<AnalyticsTask> tasks{makeTask("a", "Sort Data"), makeTask("b", "Sort Data"), makeTask("c", "Sort Data")};
    std::vector<TaskConnection> connections;
    link(tasks, connections, "a", "b");
    link(tasks, connections, "b", "c");
    const ConnectionRules rules(tasks, connections);
    EXPECT_FALSE(rules.canConnect(tasks[1], tasks[0]));
    EXPECT_EQ(rules.refusalMessage(tasks[1], tasks[0]), "Invalid connection: Cannot connect a task back to its source.");
    EXPECT_FALSE(rules.canConnect(tasks[2], tasks[0]));
    EXPECT_EQ(rules.refusalMessage(tasks[2], tasks[0]),
              "Invalid connection: This would create a circular dependency in the workflow.");
    // A task cannot be connected to itself.
    EXPECT_FALSE(rules.canConnect(tasks[0], tasks[0]));
    // A second path in the same direction is allowed: a already reaches c through b, and a direct
    // connector makes no cycle.
    EXPECT_TRUE(rules.canConnect(tasks[0], tasks[2]));

    // The connectors from above are passed again, but none of them names s or e, so the refusal
    // comes from the kinds alone.
    std::vector<AnalyticsTask> script{makeTask("s", "Do SCRIPT"), makeTask("e", "Extract Data")};
    EXPECT_EQ(ConnectionRules(script, connections).refusalMessage(script[0], script[1]),
              "Invalid connection: After a Do Script, only another Do Script, Open Table, Import Data, or Set Variable "
              "can follow.");
}

TEST(ConnectionRulesTest, DragTargetsNeedAFreeInput) {
    std::vector<AnalyticsTask> tasks{makeTask("a", "Open Table"), makeTask("b", "Open Table"), makeTask("c", "Open Table"),
                                     makeTask("j", "Join Table"), makeTask("p", "Append")};
    std::vector<TaskConnection> connections;
    // The Join Table and the Append both end up with inputs a and b, so the different answers for
    // c below come from the target's kind and not from its number of inputs.
    for (const char* source : {"a", "b"}) {
        link(tasks, connections, source, "j");
        link(tasks, connections, source, "p");
    }
    const ConnectionRules rules(tasks, connections);
    EXPECT_FALSE(rules.isDragTarget(tasks[2], tasks[3]));  // a Join Table with two inputs
    EXPECT_TRUE(rules.isDragTarget(tasks[2], tasks[4]));   // an Append takes any number
    // The dragged task is no target for its own connector.
    EXPECT_FALSE(rules.isDragTarget(tasks[2], tasks[2]));
}

// Keeps the order of the entries, which matters where the test below compares whole lists.
std::vector<std::string> names(const std::vector<PaletteEntry>& entries) {
    std::vector<std::string> list;
    for (const auto& entry : entries) list.push_back(entry.name);
    return list;
}

TEST(ConnectionRulesTest, PickerOffersWhatMayFollowTheSource) {
    std::vector<TaskConnection> none;
    std::vector<AnalyticsTask> open{makeTask("o", "Open Table")};
    const auto own = names(ConnectionRules(open, none).connectableTaskTypesFor(open[0], AppMode::Fernhollow));
    EXPECT_EQ(own.size(), 29u);  // the 30 ribbon kinds less Export to PNG
    EXPECT_EQ(std::count(own.begin(), own.end(), "Export to PNG"), 0);
    EXPECT_EQ(std::count(own.begin(), own.end(), "Python"), 0);
    // The same source in the other mode: the offer depends on the application mode as well as on
    // the source.
    const auto acl = names(ConnectionRules(open, none).connectableTaskTypesFor(open[0], AppMode::ACL_Analytics));
    EXPECT_EQ(std::count(acl.begin(), acl.end(), "Find and Replace"), 0);

    std::vector<AnalyticsTask> script{makeTask("s", "Do SCRIPT")};
    // Compared as a whole list, so both the kinds and the order in which they are offered are
    // fixed here.
    EXPECT_EQ(names(ConnectionRules(script, none).connectableTaskTypesFor(script[0], AppMode::Fernhollow)),
              (std::vector<std::string>{"Open Table", "Do SCRIPT", "Set Variable", "Import Data"}));
    std::vector<AnalyticsTask> chart{makeTask("v", "Visualization")};
    EXPECT_EQ(names(ConnectionRules(chart, none).connectableTaskTypesFor(chart[0], AppMode::Fernhollow)),
              std::vector<std::string>{"Export to PNG"});
}

struct BridgeCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> types;  // id, kind
    std::vector<std::pair<std::string, std::string>> links;
    // Ids the user removes, which may include ids that no task has.
    std::vector<std::string> deleted;
    // Source and target of each new connector, in the order in which the planner returns them.
    std::vector<BridgePlanner::Pair> expected;
};

class BridgePlannerTest : public ::testing::TestWithParam<BridgeCase> {};

// The tasks and links describe the flow before the deletion; the planner is given the deleted ids
// separately and must find them still connected.
TEST_P(BridgePlannerTest, PairsUpstreamWithTheSurvivorsBelow) {
    const BridgeCase& c = GetParam();
    std::vector<AnalyticsTask> tasks;
    for (const auto& [id, type] : c.types) tasks.push_back(makeTask(id, type));
    std::vector<TaskConnection> connections;
    for (const auto& [source, target] : c.links) link(tasks, connections, source, target);
    EXPECT_EQ(BridgePlanner(tasks, connections, c.deleted).collectBridgePairs(), c.expected);
}

// Tasks only. Each case adds its own links, so D stands unconnected in the cases that do not
// mention it.
const std::vector<std::pair<std::string, std::string>> kChain{
    {"A", "Sort Data"}, {"B", "Sort Data"}, {"C", "Sort Data"}, {"D", "Sort Data"}};

// With B and C deleted from A, B, C, D, the walk passes through both and pairs A with D; a fork
// below B gives one pair per surviving branch. A deleted Join Table or Append is not walked
// through: in walkStopsAtADeletedAppend the path from A passes B, ends at P and never reaches C,
// so no pair results. A pair that is already connected, as A and C are in
// existingConnectorIsNotRepeated, is left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgePlannerTest,
    ::testing::Values(
        BridgeCase{"middle", kChain, {{"A", "B"}, {"B", "C"}}, {"B"}, {{"A", "C"}}},
        BridgeCase{"twoInARow", kChain, {{"A", "B"}, {"B", "C"}, {"C", "D"}}, {"B", "C"}, {{"A", "D"}}},
        BridgeCase{"fork", kChain, {{"A", "B"}, {"B", "C"}, {"B", "D"}}, {"B"}, {{"A", "C"}, {"A", "D"}}},
        BridgeCase{"joinIsABarrier",
                   {{"A", "Open Table"}, {"J", "Join Table"}, {"C", "Sort Data"}},
                   {{"A", "J"}, {"J", "C"}},
                   {"J"},
                   {}},
        BridgeCase{"walkStopsAtADeletedAppend",
                   {{"A", "Open Table"}, {"B", "Sort Data"}, {"P", "Append"}, {"C", "Sort Data"}},
                   {{"A", "B"}, {"B", "P"}, {"P", "C"}},
                   {"B", "P"},
                   {}},
        BridgeCase{"existingConnectorIsNotRepeated", kChain, {{"A", "B"}, {"B", "C"}, {"A", "C"}}, {"B"}, {}},
        BridgeCase{"unknownIdsAreSkipped", kChain, {{"A", "B"}, {"B", "C"}}, {"nope", "B"}, {{"A", "C"}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fernhollow
