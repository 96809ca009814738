/*
 * Field propagation is tested by building a flow, giving its first task output fields and walking
 * down from there. The walk passes each task's outputs to the tasks connected below it, which
 * compute their own outputs and hand them on. The flows cover what makes this hard: branches that
 * meet again, cycles, joins still waiting for an input, missing targets and changes that need the
 * user's consent. Since some outcomes show only in the diagnostics, a scoped sink collects those
 * lines for counting.
 */
#include "core/field_propagation/field_propagation_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/field_propagation/propagation_diagnostics.h"
#include "flow_builder.h"

namespace fernhollow {
namespace {

using fernhollow::testing::fields;
using fernhollow::testing::Flow;
using fernhollow::testing::namesOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Collects diagnostic lines while it is in scope, so it must be created before the walk. The
// sink's callback points back to this object, which therefore must not be copied or moved. lines
// is declared before sink and so outlives it.
struct CapturedLines {
    std::vector<std::string> lines;
    ScopedPropagationSink sink{[this](const std::string& line) { lines.push_back(line); }};

    // Counts the lines that contain part; a line with two occurrences counts once.
    int count(const std::string& part) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
};

// The start task's outputs are taken as they stand; only the tasks below it are worked out.
void propagateFrom(Flow& flow, const std::string& id) {
    FieldPropagationEngine::propagateFieldsToConnectedTasksRespectingModifiers(flow.get(id), flow.tasks, flow.connections);
}

// A -> B -> D and A -> C -> D with D an Append: what lies below D must reflect both arrivals,
// whichever branch reaches D first.
TEST(FieldPropagationEngine, DiamondDownstreamSeesAllInputsFinalFields) {
    // Connection order decides which branch reaches D first, so both orders run. A walk that went
    // on to E after the first arrival could pass in one order and fail in the other.
    for (bool slowBranchFirst : {false, true}) {
        SCOPED_TRACE(slowBranchFirst ? "running-totals branch connected first" : "sort branch connected first");
        Flow flow;
        flow.source("A", {"X", "Y"});
        flow.add("B", "Sort Data");
        // This branch adds a field the sort branch lacks, so it is visible below D whether both
        // arrivals were taken in.
        flow.add("C", "Running Totals", "fields:Y");
        flow.add("D", "Append");
        flow.add("E", "Sort Data");
        if (slowBranchFirst) {
            flow.connect("A", "C");
            flow.connect("A", "B");
            flow.connect("C", "D");
            flow.connect("B", "D");
        } else {
            flow.connect("A", "B");
            flow.connect("A", "C");
            flow.connect("B", "D");
            flow.connect("C", "D");
        }
        flow.connect("D", "E");
        CapturedLines captured;

        propagateFrom(flow, "A");

        EXPECT_THAT(namesOf(flow.get("C").outputFieldList), ElementsAre("X", "Y", "RunningTotal_Y"));
        // The append offers every field found in either input, once and in alphabetical order.
        // RunningTotal_Y therefore comes first here, although it is last in C.
        EXPECT_THAT(namesOf(flow.get("D").outputFieldList), ElementsAre("RunningTotal_Y", "X", "Y"));
        EXPECT_THAT(namesOf(flow.get("E").getPrimaryInputFields()), ElementsAre("RunningTotal_Y", "X", "Y"));
        EXPECT_THAT(namesOf(flow.get("E").outputFieldList), ElementsAre("RunningTotal_Y", "X", "Y"));
        EXPECT_EQ(flow.get("E").fieldPropagationStatus, kStatusComplete);
        EXPECT_EQ(captured.count("Circular dependency detected"), 0) << "a diamond is not a cycle";
    }
}

TEST(FieldPropagationEngine, JoinBelowADiamondWalksOnOnceBothInputsHaveFields) {
    Flow flow;
    flow.source("A", {"Id", "Amount"});
    flow.add("B", "Sort Data");
    flow.add("C", "Sort Data");
    auto& join = flow.add("J", "Join Table");
    flow.add("E", "Sort Data");
    flow.connect("A", "B");
    flow.connect("A", "C");
    flow.connect("B", "J");
    flow.connect("C", "J");
    flow.connect("J", "E");
    // Names B and C as the two sides, matching the connections above, with Id as the key on both.
    join.inputData = "Id|Id|INNER|B|C|Id,Amount|Amount";

    propagateFrom(flow, "A");

    // Must hold before the next line reads the second list.
    ASSERT_EQ(flow.get("J").inputFieldLists.size(), 2u);
    EXPECT_THAT(namesOf(flow.get("J").inputFieldLists[1]), ElementsAre("Id", "Amount"));
    // The counterpart of JoinWithOneInputDoesNotWalkOn: with both sides filled, the walk has to go
    // on to E.
    EXPECT_FALSE(flow.get("E").getPrimaryInputFields().empty()) << "the join walks on with both inputs present";
}

TEST(FieldPropagationEngine, CycleIsWalkedOnceAndReported) {
    Flow flow;
    flow.source("S", {"A"});
    flow.add("B", "Sort Data");
    flow.add("C", "Sort Data");
    flow.connect("S", "B");
    flow.connect("B", "C");
    // Closes the loop: the walk goes S, B, C and then meets B again.
    flow.connect("C", "B");
    CapturedLines captured;

    propagateFrom(flow, "S");

    EXPECT_THAT(namesOf(flow.get("C").outputFieldList), ElementsAre("A"));
    // Exactly one report: none would mean the loop went unnoticed, more would mean it was walked
    // again.
    EXPECT_EQ(captured.count("Circular dependency detected: task B (B) already visited"), 1);
}

TEST(FieldPropagationEngine, MissingTargetIsSkippedAndOtherConnectorsStillHandled) {
    Flow flow;
    flow.source("S", {"A", "B"});
    flow.add("T", "Sort Data");
    // Added straight to the list because no task ghost exists. It comes before the valid
    // connection, so a walk that gave up at the first bad target would never reach T.
    flow.connections.emplace_back("S", "ghost", 0u);
    flow.connect("S", "T");
    CapturedLines captured;

    propagateFrom(flow, "S");

    EXPECT_EQ(captured.count("ERROR: Target task ghost not found in allTasks list"), 1);
    EXPECT_THAT(namesOf(flow.get("T").outputFieldList), ElementsAre("A", "B"));
}

// before is what the tasks below already hold, after is what the source now offers, and taken says
// whether the change should go through without asking.
struct UpstreamChangeCase {
    const char* label;
    FieldList before;
    FieldList after;
    bool taken;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const UpstreamChangeCase& c, std::ostream* os) { *os << c.label; }

class UpstreamChange : public ::testing::TestWithParam<UpstreamChangeCase> {};

// A renamed field waits for the user's approval and changes nothing below; a change of type or
// decimals under the same names is taken silently.
TEST_P(UpstreamChange, SingleInputTaskTakesOrHoldsTheChange) {
    const auto& c = GetParam();
    Flow flow;
    flow.source("S", {});
    // Only the source has the new fields; T and U still hold the old ones, as if the change had
    // just been made above them.
    flow.get("S").outputFieldList = c.after;
    auto& sort = flow.add("T", "Sort Data");
    sort.setPrimaryInputFields(c.before);
    sort.outputFieldList = c.before;
    // Starts as complete, so a held change has to switch it to needing attention.
    sort.fieldPropagationStatus = kStatusComplete;
    auto& below = flow.add("U", "Sort Data");
    below.setPrimaryInputFields(c.before);
    below.outputFieldList = c.before;
    flow.connect("S", "T");
    flow.connect("T", "U");

    propagateFrom(flow, "S");

    const FieldList& expected = c.taken ? c.after : c.before;
    EXPECT_EQ(namesOf(flow.get("T").getPrimaryInputFields()), namesOf(expected));
    // U is checked as well, because a change held at T must not reach the tasks below it.
    EXPECT_EQ(namesOf(flow.get("U").outputFieldList), namesOf(expected));
    EXPECT_EQ(flow.get("T").fieldPropagationStatus, c.taken ? kStatusComplete : kStatusNeedsAttention);
    // The name checks above cannot see a change of type, so the type is compared on the lowest
    // task.
    if (c.taken) { EXPECT_EQ(flow.get("U").getPrimaryInputFields().front().type, c.after.front().type); }
}

// Order alone does not matter: B, A is taken for A, B. An added field is held like a renamed one,
// because the set of names differs. With no inputs yet there is nothing to protect, so everything
// is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpstreamChange,
    ::testing::Values(UpstreamChangeCase{"renamed", fields({"A", "B"}), fields({"A", "C"}), false},
                      UpstreamChangeCase{"type changed", fields({"A", "B"}), fields({"A", "B"}, "Numeric"), true},
                      UpstreamChangeCase{"reordered", fields({"A", "B"}), fields({"B", "A"}), true},
                      UpstreamChangeCase{"field added", fields({"A"}), fields({"A", "B"}), false},
                      UpstreamChangeCase{"no inputs yet", fields({}), fields({"A", "B"}), true}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so the blanks of
        // the label are replaced.
        std::string name = info.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(FieldPropagationEngine, SourceWithOnlyIgnoredFieldsPropagatesNothing) {
    Flow flow;
    auto& source = flow.source("S", {});
    // The source does have a field, but its type Ignore excludes it, so the source must behave as
    // if it had none.
    source.outputFieldList = fields({"A"}, "Ignore");
    flow.add("T", "Sort Data");
    flow.connect("S", "T");
    CapturedLines captured;

    propagateFrom(flow, "S");

    // Either no input list or an empty one will do, as both mean that no field arrived.
    EXPECT_TRUE(flow.get("T").inputFieldLists.empty() || flow.get("T").getPrimaryInputFields().empty());
}

TEST(FieldPropagationEngine, JoinWithOneInputDoesNotWalkOn) {
    Flow flow;
    flow.source("A", {"Id"});
    // B is connected but has no fields, so the join is fully configured and still lacks its second
    // input.
    flow.source("B", {});
    auto& join = flow.add("J", "Join Table", "Id|Id|INNER|A|B|Id|Id");
    flow.add("E", "Sort Data");
    flow.connect("A", "J");
    flow.connect("B", "J");
    flow.connect("J", "E");
    CapturedLines captured;

    propagateFrom(flow, "A");

    EXPECT_THAT(namesOf(join.inputFieldLists.at(0)), ElementsAre("Id"));
    // Not even an empty list may arrive at E: the walk must stop at the join, not pass on a
    // partial result.
    EXPECT_TRUE(flow.get("E").inputFieldLists.empty());
    EXPECT_EQ(captured.count("awaiting all inputs"), 1);
}

}  // namespace
}  // namespace fernhollow
