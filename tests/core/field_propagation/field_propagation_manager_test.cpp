/*
 * Checks the manager's operations on flows: mapping display names to rule kinds, ordering tasks,
 * refreshing and reconciling fields, and accepting changes held at a join. Each test builds a
 * Flow, calls the manager, and reads the results back through references to the same tasks. Held
 * changes sit in pendingIncomingFields, keyed by source id, until they are accepted or dropped.
 * Several tests place a sort below the join to see whether new fields travel on.
 */
#include "core/field_propagation/field_propagation_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/field_propagation/field_propagation_engine.h"
#include "core/field_propagation/field_propagation_rules.h"
#include "flow_builder.h"

namespace fernhollow {
namespace {

using fernhollow::testing::fields;
using fernhollow::testing::Flow;
using fernhollow::testing::namesOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One map serves every path: the stored display names reach the same rule kind whether the
// outputs are recomputed by the entry point or by the engine.
TEST(FieldPropagationManager, DisplayNamesMapToOneRuleKind) {
    // Two spellings of the crosstab name share one kind, and a name the map does not know falls
    // back to openTable instead of failing.
    const std::pair<const char*, FieldRuleTaskType> cases[] = {
        {"Do SCRIPT", FieldRuleTaskType::doScript},   {"Crosstab", FieldRuleTaskType::crossTab},
        {"Cross Tab", FieldRuleTaskType::crossTab},   {"Import Data", FieldRuleTaskType::openTable},
        {"Join Table", FieldRuleTaskType::joinTable}, {"no such kind", FieldRuleTaskType::openTable},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FieldPropagationManager::getTaskTypeFromString(name), kind);
    }
}

TEST(FieldPropagationManager, EntryPointAndEngineAgreeOnACrosstabTask) {
    for (const char* type : {"Crosstab", "Cross Tab"}) {
        SCOPED_TRACE(type);
        Flow flow;
        auto& byEntryPoint = flow.add("A", type, "Region|Year|Amount:sum|1");
        byEntryPoint.setPrimaryInputFields(fields({"Id", "Region", "Year", "Amount"}));
        // Copied before any rule runs, so both paths start from identical inputs and neither sees
        // the output of the other.
        AnalyticsTask byEngine = byEntryPoint;
        FieldPropagationManager::applyFieldPropagationRules(byEntryPoint);
        FieldPropagationEngine::recalculateTaskOutputFields(byEngine);
        // Id is an input field but is not named in the configuration, so it drops out; the three
        // named fields remain in configuration order.
        EXPECT_THAT(namesOf(byEntryPoint.outputFieldList), ElementsAre("Region", "Year", "Amount"));
        EXPECT_EQ(namesOf(byEngine.outputFieldList), namesOf(byEntryPoint.outputFieldList));
    }
}

TEST(FieldPropagationManager, ExecutionOrderListsEveryTaskOnceAfterItsInputs) {
    Flow flow;
    flow.add("C", "Sort Data");
    flow.add("A", "Sort Data");
    flow.add("B", "Sort Data");
    // A and B feed each other, so no order can put both after their inputs. The walk must still
    // end and list each task once. C was added first yet comes last, because it reads from B.
    flow.connect("A", "B");
    flow.connect("B", "A");
    flow.connect("B", "C");
    std::vector<std::string> order;
    for (auto* task : FieldPropagationManager::getTasksInExecutionOrder(flow.tasks)) order.push_back(task->id);
    EXPECT_THAT(order, ElementsAre("A", "B", "C"));
}

// A task that the walk left holding its old inputs takes its upstream's fields in the resync.
TEST(FieldPropagationManager, FullRefreshResynchronisesHeldTasksAndRecomputesStatuses) {
    Flow flow;
    flow.source("S", {"A", "Renamed"});
    auto& sort = flow.add("T", "Sort Data");
    flow.connect("S", "T");
    // The sort holds Old where S now sends Renamed. This difference in names is what the refresh
    // has to resolve, in the inputs and then in the outputs derived from them.
    sort.setPrimaryInputFields(fields({"A", "Old"}));
    sort.outputFieldList = fields({"A", "Old"});
    // A Comments task without an input cannot become complete, which shows that the refresh judges
    // statuses task by task rather than marking the whole flow complete.
    auto& lonely = flow.add("L", "Comments");

    FieldPropagationManager::refreshAllTaskFields(flow.tasks, flow.connections);

    EXPECT_THAT(namesOf(sort.getPrimaryInputFields()), ElementsAre("A", "Renamed"));
    EXPECT_THAT(namesOf(sort.outputFieldList), ElementsAre("A", "Renamed"));
    EXPECT_EQ(sort.fieldPropagationStatus, kStatusComplete);
    EXPECT_EQ(lonely.fieldPropagationStatus, kStatusNeedsAttention);
}

TEST(FieldPropagationManager, ReconcileDropsAComparisonOfARemovedInputAndWaitsForTheSecond) {
    Flow flow;
    flow.source("A", {"Id"});
    // The configuration still names B as the second input, but only A is connected below, which is
    // the state after the connector from B was removed.
    auto& join = flow.add("J", "Join Table", "Id|Id|INNER|A|B|Id|Id");
    flow.connect("A", "J");
    join.pendingIncomingFields["B"] = fields({"Id"});
    flow.add("E", "Sort Data");
    flow.connect("J", "E");

    FieldPropagationManager::reconcileJoinTableAfterConnectionChange(join, flow.tasks, flow.connections);

    EXPECT_THAT(join.pendingIncomingFields, IsEmpty());
    // The join has a single input and still reads complete, since dropping the held entry removes
    // what made it need attention.
    EXPECT_EQ(join.fieldPropagationStatus, kStatusComplete);
    EXPECT_THAT(flow.get("E").inputFieldLists, IsEmpty()) << "one input: nothing walks on below the join";
}

TEST(FieldPropagationManager, AcceptingWithoutHeldChangesRereadsEveryInput) {
    Flow flow;
    flow.source("A", {"Id", "Amount"});
    flow.source("B", {"Id", "Name"});
    // The join starts with no stored lists and nothing held, so accepting has to fetch the fields
    // from the outputs of A and B.
    auto& join = flow.add("J", "Join Table", "Id|Id|INNER|A|B|Id,Amount|Id,Name");
    flow.connect("A", "J");
    flow.connect("B", "J");
    flow.add("E", "Sort Data");
    flow.connect("J", "E");

    FieldPropagationManager::acceptJoinTableIncomingFieldChanges(join, flow.tasks, flow.connections);

    ASSERT_EQ(join.inputFieldLists.size(), 2u);
    // Fields of the first input come before those of the second. Both sides bring an Id, so the
    // second is renamed Id2 to keep output names distinct.
    EXPECT_THAT(namesOf(join.outputFieldList), ElementsAre("Id", "Amount", "Id2", "Name"));
    // Accepting also carries the new output to the task below the join.
    EXPECT_THAT(namesOf(flow.get("E").outputFieldList), ElementsAre("Id", "Amount", "Id2", "Name"));
}

TEST(FieldPropagationManager, AcceptingHeldChangesAdoptsThemAndClearsTheMap) {
    Flow flow;
    flow.source("A", {"Id", "Amount"});
    flow.source("B", {"Id", "Name"});
    auto& join = flow.add("J", "Join Table", "Id|Id|INNER|A|B|Id|Id");
    flow.connect("A", "J");
    flow.connect("B", "J");
    // The second list belongs to B because B was connected second. It still has OldName, while the
    // held entry brings Name, so accepting must replace the list at index 1.
    join.inputFieldLists = {fields({"Id", "Amount"}), fields({"Id", "OldName"})};
    join.pendingIncomingFields["B"] = fields({"Id", "Name"});

    FieldPropagationManager::acceptJoinTableIncomingFieldChanges(join, flow.tasks, flow.connections);

    EXPECT_THAT(join.pendingIncomingFields, IsEmpty());
    EXPECT_THAT(namesOf(join.inputFieldLists[1]), ElementsAre("Id", "Name"));
    EXPECT_EQ(join.fieldPropagationStatus, kStatusComplete);
}

TEST(FieldPropagationManager, ApplyingRulesWithoutInputsLeavesTheOutputs) {
    Flow flow;
    auto& summarize = flow.add("S", "Summarize", "Region|Amount||1");
    summarize.outputFieldList = fields({"kept"});
    FieldPropagationManager::applyFieldPropagationRules(summarize);
    // With no inputs there is nothing to compute from, so the earlier output survives instead of
    // being emptied.
    EXPECT_THAT(namesOf(summarize.outputFieldList), ElementsAre("kept"));
}

TEST(FieldPropagationManager, ReconcileReloadsOpenTablesAndDropsHeldChanges) {
    Flow flow;
    auto& open = flow.add("O", "Open Table", "orders");
    auto& join = flow.add("J", "Join Table");
    // X is not a task in this flow, so the held entry has no source left to be accepted from; the
    // reconcile discards it.
    join.pendingIncomingFields["X"] = fields({"A"});
    int loaded = 0;
    FieldPropagationManager::reconcileWorkflowFieldPropagation(flow.tasks, flow.connections, [&](AnalyticsTask& task) {
        ++loaded;
        task.outputFieldList = fields({"Id"});
    });
    // The loader runs for the Open Table and not for the join, hence one call for two tasks.
    EXPECT_EQ(loaded, 1);
    EXPECT_THAT(namesOf(open.outputFieldList), ElementsAre("Id"));
    // The field supplied by the loader is what lets the table count as complete; an Open Table
    // without outputs needs attention.
    EXPECT_EQ(open.fieldPropagationStatus, kStatusComplete);
    EXPECT_THAT(join.pendingIncomingFields, IsEmpty());
}

}  // namespace
}  // namespace fernhollow
