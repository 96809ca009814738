/*
 * Checks how fields arriving from upstream tasks are stored in a task's input lists. For a join, a
 * list sits at the position its source has in inputConnections, and inputFields keeps the same
 * fields by source id. A smart set stores arriving fields when the names are the same set as
 * before; otherwise it keeps the old list, parks the new one in pendingIncomingFields and marks
 * the task. Further tests cover reconnection, rebuilding all lists, and when a join counts as
 * complete.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/field_propagation/field_propagation_rules.h"
#include "flow_builder.h"

namespace fernhollow {
namespace {

using fernhollow::testing::fields;
using fernhollow::testing::Flow;
using fernhollow::testing::namesOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One arrival at the second input of a join. If accepted is false, the stored list must survive
// and the arriving one must be held instead.
struct SmartSetCase {
    const char* label;
    FieldList stored;     // list 1 (from source S2) before
    FieldList arriving;   // what S2 now sends
    bool accepted;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SmartSetCase& c, std::ostream* os) { *os << c.label; }

class SmartSet : public ::testing::TestWithParam<SmartSetCase> {};

TEST_P(SmartSet, AcceptsUnlessANameChanged) {
    const auto& c = GetParam();
    Flow flow;
    auto& join = flow.add("J", "Join Table");
    // S1 and S2 exist only as ids here. That is enough, because the call receives the join alone
    // and finds the position of S2 in this vector.
    join.inputConnections = {"S1", "S2"};
    join.inputFieldLists = {fields({"K"}), c.stored};
    // Starts at complete so that a refused change is visible as a switch to "Needs attention", and
    // an accepted one as no switch.
    join.fieldPropagationStatus = kStatusComplete;
    // An older held entry for the same source, which a refused arrival has to overwrite with the
    // newer fields.
    join.pendingIncomingFields["S2"] = fields({"old"});

    FieldPropagationRules::smartSetIncomingFields(join, "S2", c.arriving);

    const FieldList& expected = c.accepted ? c.arriving : c.stored;
    EXPECT_EQ(namesOf(join.inputFieldLists.at(1)), namesOf(expected));
    if (c.accepted) {
        EXPECT_EQ(join.fieldPropagationStatus, kStatusComplete) << "the status is not touched";
        // Stops the test here if the map was not created, since the next line reads through the
        // optional.
        ASSERT_TRUE(join.inputFields.has_value());
        EXPECT_EQ(namesOf(join.inputFields->at("S2")), namesOf(c.arriving));
    } else {
        EXPECT_EQ(join.fieldPropagationStatus, kStatusNeedsAttention);
        EXPECT_EQ(namesOf(join.pendingIncomingFields.at("S2")), namesOf(c.arriving));
    }
}

// Types and order may change freely, but a name may not: going from A, B to A, C is held because C
// was not there before. The label becomes part of the test name, so it may contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SmartSet,
                         ::testing::Values(SmartSetCase{"typeOnly", fields({"A", "B"}), fields({"A", "B"}, "Numeric"), true},
                                           SmartSetCase{"renamed", fields({"A", "B"}), fields({"A", "C"}), false},
                                           SmartSetCase{"reordered", fields({"A", "B"}), fields({"B", "A"}), true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(IncomingFieldLists, TypeOnlyChangeDropsTheHeldEntryOfThatSource) {
    Flow flow;
    auto& join = flow.add("J", "Join Table");
    join.inputConnections = {"S1"};
    join.inputFieldLists = {fields({"A"})};
    // Holds a rename that was never accepted. When S1 sends the known name A again, the held entry
    // is outdated and must go, or the join would go on waiting for it.
    join.pendingIncomingFields["S1"] = fields({"Z"});
    FieldPropagationRules::smartSetIncomingFields(join, "S1", fields({"A"}, "Numeric"));
    EXPECT_THAT(join.pendingIncomingFields, IsEmpty());
}

TEST(IncomingFieldLists, FirstFieldsFromTheSecondInputLeaveAnEmptyFirstList) {
    Flow flow;
    auto& join = flow.add("J", "Join Table");
    join.inputConnections = {"S1", "S2"};
    // S2 is at index 1, so the vector grows to two lists with an empty one in front. Without that
    // placeholder the fields of S2 would pass for those of S1. Nothing was stored for S2 before,
    // so the fields are accepted at once.
    FieldPropagationRules::smartSetIncomingFields(join, "S2", fields({"A"}));
    ASSERT_EQ(join.inputFieldLists.size(), 2u);
    EXPECT_THAT(join.inputFieldLists[0], IsEmpty());
    EXPECT_THAT(namesOf(join.inputFieldLists[1]), ElementsAre("A"));
    FieldPropagationRules::smartSetIncomingFields(join, "other", fields({"B"}));
    EXPECT_EQ(join.inputFieldLists.size(), 2u) << "a task that is not an input stores nothing";
}

TEST(IncomingFieldLists, ReconnectionByKind) {
    Flow flow;
    flow.source("S1", {"A"});
    flow.source("S2", {});
    flow.source("S3", {"C"});
    auto& append = flow.add("P", "Append");
    auto& open = flow.add("O", "Open Table", "t");
    auto& sort = flow.add("T", "Sort Data");
    for (const char* id : {"S1", "S2", "S3"}) flow.connect(id, "P");
    open.outputFieldList = fields({"own"});

    // An append does not use the list it is handed. It collects the outputs of all its inputs, so
    // S1 and S3 give two lists, and C lands at index 1 although S3 is the third connector.
    FieldPropagationRules::setIncomingFields(append, "S1", fields({"ignored"}), flow.tasks);
    // An Open Table takes no fields from upstream, so its input lists stay empty.
    FieldPropagationRules::setIncomingFields(open, "S1", fields({"A"}), flow.tasks);
    FieldPropagationRules::setIncomingFields(sort, "S1", fields({"A"}), flow.tasks);

    ASSERT_EQ(append.inputFieldLists.size(), 2u) << "a source without outputs adds no list";
    EXPECT_THAT(namesOf(append.inputFieldLists[1]), ElementsAre("C"));
    EXPECT_THAT(open.inputFieldLists, IsEmpty());
    EXPECT_THAT(namesOf(sort.getPrimaryInputFields()), ElementsAre("A"));
}

TEST(IncomingFieldLists, RebuildKeepsOnePositionPerInputEvenForAMissingSource) {
    Flow flow;
    flow.source("S2", {"B"});
    auto& fr = flow.add("F", "Find and Replace");
    // No task has the id "deleted". Its place must still be kept as an empty list, so that S2
    // stays the second input.
    fr.inputConnections = {"deleted", "S2"};
    FieldPropagationRules::rebuildJoinTableInputFieldLists(fr, flow.tasks);
    ASSERT_EQ(fr.inputFieldLists.size(), 2u);
    EXPECT_THAT(fr.inputFieldLists[0], IsEmpty());
    EXPECT_THAT(namesOf(fr.inputFieldLists[1]), ElementsAre("B"));
    // The map has an entry for the missing source too; at() would throw if it had been left out.
    EXPECT_THAT(fr.inputFields->at("deleted"), IsEmpty());
}

TEST(IncomingFieldLists, JoinIsCompleteWithExactlyTwoInputsWithVisibleFields) {
    Flow flow;
    flow.source("A", {"x"});
    flow.source("B", {"y"});
    flow.source("C", {"z"});
    auto& join = flow.add("J", "Join Table");
    flow.connect("A", "J");
    EXPECT_FALSE(FieldPropagationRules::isJoinTaskComplete(join, flow.tasks));
    flow.connect("B", "J");
    EXPECT_TRUE(FieldPropagationRules::isJoinTaskComplete(join, flow.tasks));
    // A field of type "Ignore" is not visible, so B now counts as an input without fields.
    flow.get("B").outputFieldList = fields({"y"}, "Ignore");
    EXPECT_FALSE(FieldPropagationRules::isJoinTaskComplete(join, flow.tasks));
    // Restores B, so that the third connector is the one remaining reason for the next result.
    flow.get("B").outputFieldList = fields({"y"});
    flow.connect("C", "J");
    EXPECT_FALSE(FieldPropagationRules::isJoinTaskComplete(join, flow.tasks));
}

TEST(IncomingFieldLists, NamesMatchAsSet) {
    EXPECT_TRUE(FieldPropagationRules::fieldNamesMatchAsSet(fields({"A", "B"}), fields({"B", "A"})));
    // Both lists have two entries, but B has no counterpart in A, A, so equal length is not
    // enough.
    EXPECT_FALSE(FieldPropagationRules::fieldNamesMatchAsSet(fields({"A", "A"}), fields({"A", "B"})));
    // Repeats count here, unlike in areFieldListsEqualByUniqueNames: one A does not match two.
    EXPECT_FALSE(FieldPropagationRules::fieldNamesMatchAsSet(fields({"A"}), fields({"A", "A"})));
}

}  // namespace
}  // namespace fernhollow
