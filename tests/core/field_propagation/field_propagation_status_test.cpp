/*
 * Checks how a task's status is derived from its kind, its stored fields and its upstream tasks.
 * Most rules are rows of a table: a build function fills a fresh Flow, the update runs on the task
 * with id T, and the status text it wrote is compared. Rows that sit next to each other often
 * share a state and differ in kind, which shows that the kind selects the rule. Two further tests
 * call the underlying comparisons directly.
 */
#include "core/field_propagation/field_propagation_status.h"

#include <functional>

#include <gtest/gtest.h>

#include "flow_builder.h"

namespace fernhollow {
namespace {

using fernhollow::testing::fields;
using fernhollow::testing::Flow;

// One row of the status table. The build function must add a task with id T, because the test
// looks it up by that id without checking that it was found.
struct StatusCase {
    const char* label;
    std::function<void(Flow&)> build;  // builds a flow whose task "T" is judged
    const char* expected;
};

// An upstream U with outputs A, B (Character) feeding T.
void upstreamInto(Flow& flow, const std::string& type, const FieldList& inputs, bool withOutputs) {
    // U sends A and B whatever is passed in, so inputs other than these two make T differ from its
    // upstream.
    flow.source("U", {"A", "B"});
    auto& task = flow.add("T", type);
    flow.connect("U", "T");
    task.setPrimaryInputFields(inputs);
    if (withOutputs) task.outputFieldList = inputs;
}

const StatusCase statusCases[] = {
    {"sort: type written INTEGER vs Numeric is the same category",
     [](Flow& f) {
         // The source is created empty and given its outputs afterwards, because Flow::source can
         // write Character fields only.
         f.source("U", {});
         f.get("U").outputFieldList = fields({"A"}, "Numeric");
         auto& t = f.add("T", "Sort Data");
         f.connect("U", "T");
         t.setPrimaryInputFields({AclField("A", "Numeric", 1, 10)});
         // Changes the type text of the stored copy after it was set. U still says Numeric, and
         // the two spellings fall into one category, so no difference is seen.
         t.inputFieldLists[0][0].type = "INTEGER";
         t.outputFieldList = t.inputFieldLists[0];
     },
     kStatusComplete},
    {"sort: decimals changed from 2 to 0",
     [](Flow& f) {
         f.source("U", {});
         f.get("U").outputFieldList = {AclField("A", "Numeric", 1, 10, 0)};
         auto& t = f.add("T", "Sort Data");
         f.connect("U", "T");
         // Everything but the decimals matches U: 2 stored here against 0 upstream. That alone is
         // enough to need attention.
         t.setPrimaryInputFields({AclField("A", "Numeric", 1, 10, 2)});
         t.outputFieldList = t.inputFieldLists[0];
     },
     kStatusNeedsAttention},
    {"summarize with deleted upstream is upstream-only complete",
     [](Flow& f) {
         auto& t = f.add("T", "Summarize");
         // Pushed in directly, since Flow::connect needs a task at both ends and this source does
         // not exist.
         t.inputConnections.push_back("gone");
         t.setPrimaryInputFields(fields({"A"}));
     },
     kStatusComplete},
    {"sort with deleted upstream and no outputs",
     [](Flow& f) {
         // This is the same state as in the Summarize row above; only the kind differs, and that
         // turns the verdict.
         auto& t = f.add("T", "Sort Data");
         t.inputConnections.push_back("gone");
         t.setPrimaryInputFields(fields({"A"}));
     },
     kStatusNeedsAttention},
    {"set variable without connectors", [](Flow& f) { f.add("T", "Set Variable"); }, kStatusComplete},
    {"comments without connectors", [](Flow& f) { f.add("T", "Comments"); }, kStatusNeedsAttention},
    {"benford with blank configuration",
     [](Flow& f) {
         upstreamInto(f, "Benford Analysis", fields({"A", "B"}), true);
         // The helper leaves the stored fields equal to those of U, so the configuration decides:
         // spaces alone count as no configuration.
         f.get("T").inputData = "   ";
     },
     kStatusNeedsAttention},
    {"count under append compares signatures as a set",
     [](Flow& f) {
         f.source("P", {"A", "B"});
         auto& append = f.add("U", "Append");
         f.connect("P", "U");
         append.outputFieldList = fields({"A", "B"});
         auto& t = f.add("T", "Count");
         f.connect("U", "T");
         // Against the A, B that U puts out, the list B, A, A has the same distinct signatures, so
         // neither the order nor the repeat matters for a Count.
         t.setPrimaryInputFields(fields({"B", "A", "A"}));
         t.outputFieldList = t.inputFieldLists[0];
     },
     kStatusComplete},
    {"sort under append compares in order",
     [](Flow& f) {
         auto& append = f.add("U", "Append");
         append.outputFieldList = fields({"A", "B"});
         auto& t = f.add("T", "Sort Data");
         f.connect("U", "T");
         // The same lists as in the Count row, but a sort compares position by position: B meets A
         // at the first place, so the fields differ.
         t.setPrimaryInputFields(fields({"B", "A", "A"}));
         t.outputFieldList = t.inputFieldLists[0];
     },
     kStatusNeedsAttention},
    {"join with a held change",
     [](Flow& f) {
         auto& t = f.add("T", "Join Table");
         // No connector is needed for this verdict; one held entry is enough to make a join need
         // attention.
         t.pendingIncomingFields["U"] = fields({"A"});
     },
     kStatusNeedsAttention},
    {"join without held changes", [](Flow& f) { f.add("T", "Join Table"); }, kStatusComplete},
    {"export to png with a connector and no fields",
     [](Flow& f) {
         // U has no outputs, so a connector exists but no field arrives. The PNG export is content
         // with the connector, while the Excel export in the next row also wants fields.
         f.source("U", {});
         f.add("T", "Export to PNG");
         f.connect("U", "T");
     },
     kStatusComplete},
    {"export to excel with a connector and no fields",
     [](Flow& f) {
         f.source("U", {});
         f.add("T", "Export to Excel");
         f.connect("U", "T");
     },
     kStatusNeedsAttention},
    {"unknown display name", [](Flow& f) { upstreamInto(f, "Cross Tab", fields({"A", "B"}), true); },
     kStatusNeedsAttention},
    {"do SCRIPT", [](Flow& f) { f.add("T", "Do SCRIPT"); }, kStatusComplete},
    {"open table without outputs", [](Flow& f) { f.add("T", "Open Table", "t"); }, kStatusNeedsAttention},
};

TEST(FieldPropagationStatus, PerKindRules) {
    for (const auto& c : statusCases) {
        SCOPED_TRACE(c.label);
        // A new Flow for each row, so every row can reuse the ids T and U.
        Flow flow;
        c.build(flow);
        FieldPropagationStatus::updateTaskFieldPropagationStatus(flow.get("T"), flow.tasks);
        EXPECT_EQ(flow.get("T").fieldPropagationStatus, c.expected);
    }
}

TEST(FieldPropagationStatus, SignatureSetsIgnoreOrderAndRepeatsButNotDecimals) {
    const FieldList ab = fields({"A", "B"});
    // B, A, B reduces to the set of A and B, so the lists are equal even though their lengths are
    // 2 and 3.
    EXPECT_TRUE(FieldPropagationStatus::areFieldListsEqualByUniqueNames(ab, fields({"B", "A", "B"})));
    EXPECT_FALSE(FieldPropagationStatus::areFieldListsEqualByUniqueNames(ab, fields({"A"})));
    // Name and type agree, but one side has 2 decimals and the other the default, so decimals are
    // part of the signature.
    EXPECT_FALSE(FieldPropagationStatus::areFieldListsEqualByUniqueNames(
        {AclField("A", "Numeric", 1, 1, 2)}, {AclField("A", "Numeric", 1, 1)}));
    // The type enters the signature as a category, which makes VARCHAR and Character equal.
    EXPECT_TRUE(FieldPropagationStatus::areFieldListsEqualByUniqueNames(
        {AclField("A", "VARCHAR", 1, 1)}, {AclField("A", "Character", 1, 1)}));
}

TEST(FieldPropagationStatus, MismatchTest) {
    Flow flow;
    // T stores A while U sends A and B, so the missing B is the mismatch; storing both further
    // down removes it.
    upstreamInto(flow, "Sort Data", fields({"A"}), true);
    EXPECT_TRUE(FieldPropagationStatus::hasFieldMismatch(flow.get("T"), flow.tasks));
    flow.get("T").setPrimaryInputFields(fields({"A", "B"}));
    EXPECT_FALSE(FieldPropagationStatus::hasFieldMismatch(flow.get("T"), flow.tasks));
    // Under this kind even a field named Z, which U does not have, is no mismatch, because the
    // upstream is not consulted.
    flow.get("T").type = "Open Table";
    flow.get("T").setPrimaryInputFields(fields({"Z"}));
    EXPECT_FALSE(FieldPropagationStatus::hasFieldMismatch(flow.get("T"), flow.tasks)) << "ignores upstream fields";
}

}  // namespace
}  // namespace fernhollow
