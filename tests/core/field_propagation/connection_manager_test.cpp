/*
 * What happens to a task's field lists when a connection is made, remade or deleted is checked on
 * small flows built in memory. Each test first brings the flow into the state after the user's
 * action, with the connection list already changed, and then calls the matching ConnectionManager
 * handler. The handler works on the tasks in place, so the tests read input fields, output fields
 * and status straight from them.
 */
#include "core/field_propagation/connection_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "flow_builder.h"

namespace fernhollow {
namespace {

using fernhollow::testing::fields;
using fernhollow::testing::Flow;
using fernhollow::testing::namesOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One target task of a given type and configuration, with the fields it should have once
// connected. The expected order counts, as the lists are compared as vectors.
struct NewConnectionCase {
    const char* label;
    const char* type;
    const char* inputData;
    std::vector<std::string> expectedInputs;
    std::vector<std::string> expectedOutputs;
};

// The source Region, Amount feeds a newly connected target that had no fields.
const NewConnectionCase newConnectionCases[] = {
    {"summarize passes fields through", "Summarize", "", {"Region", "Amount"}, {"Region", "Amount"}},
    {"export sets inputs only", "Export to Excel", "", {"Region", "Amount"}, {}},
    {"open table keeps its own fields", "Open Table", "t", {}, {"own"}},
    {"running totals unconfigured", "Running Totals", "", {"Region", "Amount"}, {}},
    {"running totals drops a field the input lacks", "Running Totals", "fields:Amount,Qty;break:Region",
     {"Region", "Amount"}, {"Region", "Amount", "RunningTotal_Amount"}},
    {"flatten keeps only named fields", "Flatten File", "Amount|Region", {"Region", "Amount"},
     {"Region", "Amount", "Amount_Flatten"}},
    {"benford blank configuration", "Benford Analysis", "  ", {"Region", "Amount"}, {}},
};

// In the case where the input lacks a field, Qty is configured but S offers only Region and
// Amount. Only RunningTotal_Amount is added, and no total is made for Qty. An unconfigured task
// gets its inputs but no outputs.
TEST(ConnectionManager, NewConnectionGivesFirstFieldsByKind) {
    for (const auto& c : newConnectionCases) {
        SCOPED_TRACE(c.label);
        Flow flow;
        flow.source("S", {"Region", "Amount"});
        auto& target = flow.add("T", c.type, c.inputData);
        // The other types start without outputs; this one needs a list of its own to show that
        // connecting does not overwrite it.
        if (std::string(c.type) == "Open Table") target.outputFieldList = fields({"own"});
        flow.connect("S", "T");

        ConnectionManager::handleNewConnection(flow.get("S"), target, flow.tasks, flow.connections);

        EXPECT_EQ(namesOf(target.getPrimaryInputFields()), c.expectedInputs);
        EXPECT_EQ(namesOf(target.outputFieldList), c.expectedOutputs);
        // Holds for the unconfigured cases too: having no outputs yet does not count as needing
        // attention.
        EXPECT_EQ(target.fieldPropagationStatus, kStatusComplete);
    }
}

TEST(ConnectionManager, NewConnectionWalksOnBelowTheTarget) {
    Flow flow;
    flow.source("S", {"A"});
    flow.add("T", "Sort Data");
    flow.add("U", "Sort Data");
    // The lower connection exists before S is attached, so U can get its field only if handling
    // the new connection above T carries on past T.
    flow.connect("T", "U");
    flow.connect("S", "T");
    ConnectionManager::handleNewConnection(flow.get("S"), flow.get("T"), flow.tasks, flow.connections);
    EXPECT_THAT(namesOf(flow.get("U").outputFieldList), ElementsAre("A"));
}

TEST(ConnectionManager, ReconnectionTakesTheSourceFieldsAndRecomputes) {
    Flow flow;
    flow.source("S", {"A", "B"});
    // The configuration names only A, so B arrives as an input but must not appear among the
    // outputs.
    auto& open = flow.add("T", "Extract Data", "A");
    flow.connect("S", "T");
    ConnectionManager::handleConnectionReconnection(flow.get("S"), open, flow.tasks, flow.connections);
    EXPECT_THAT(namesOf(open.outputFieldList), ElementsAre("A"));
    EXPECT_EQ(open.fieldPropagationStatus, kStatusComplete);
}

TEST(ConnectionManager, DeletionKeepsSingleInputFieldsAndRebuildsAJoin) {
    Flow flow;
    flow.source("A", {"Id"});
    auto& sort = flow.add("T", "Sort Data");
    sort.setPrimaryInputFields(fields({"Id"}));
    sort.outputFieldList = fields({"Id"});
    auto& join = flow.add("J", "Join Table", "Id|Id|INNER|A|B|Id|Id");
    // The state just after B was disconnected: one connection is left, but both field lists are
    // still there. The configuration still names B as the second side.
    join.inputConnections = {"A"};
    join.inputFieldLists = {fields({"Id"}), fields({"Id", "Name"})};

    ConnectionManager::handleConnectionDeletion(sort, flow.tasks, flow.connections);
    ConnectionManager::handleConnectionDeletion(join, flow.tasks, flow.connections);

    // The fields survive, so the user's setup is not lost while the task is disconnected; only the
    // status shows that something is missing.
    EXPECT_THAT(namesOf(sort.outputFieldList), ElementsAre("Id"));
    EXPECT_EQ(sort.fieldPropagationStatus, kStatusNeedsAttention) << "no input connection";
    // The list for B has to go, leaving one list for the one connection. The outputs are emptied
    // as well, since the join can no longer be computed.
    ASSERT_EQ(join.inputFieldLists.size(), 1u);
    EXPECT_THAT(namesOf(join.inputFieldLists[0]), ElementsAre("Id"));
    EXPECT_THAT(join.outputFieldList, IsEmpty()) << "the secondary side is no longer an input";
}

}  // namespace
}  // namespace fernhollow
