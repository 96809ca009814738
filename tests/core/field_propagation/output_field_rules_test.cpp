// Rule cases that the DESCRIBE fixtures do not reach: the ordering and option of Append, and the
// kinds whose configuration is incomplete.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/field_propagation/field_propagation_rules.h"
#include "flow_builder.h"

namespace fernhollow {
namespace {

using fernhollow::testing::fields;
using fernhollow::testing::Flow;
using fernhollow::testing::namesOf;

// One row of the table below. A row passes only if the predicted names equal expected in number
// and order, so an empty expected says that the rules predict no fields at all for that
// configuration.
struct RuleCase {
    const char* label;
    const char* type;
    // Pieces are separated by | and read by position, and their meaning depends on type. Join
    // Table rows hold the two keys, the join type, A and B, the two selections, and then, for an
    // advanced join, a name and JSON.
    const char* inputData;
    // One list per input, primary first. Kinds with one input give a single list.
    std::vector<FieldList> inputs;
    std::vector<std::string> expected;
};

// Character code order puts Zip before amount because Z is 90 and a is 97, and Zip, present in
// both inputs, is listed once. The join rows show two ways of renaming a repeat: explicit
// selections turn the secondary Name into Name2, while two empty selections give Name_1 and
// Amount_1. An empty secondary selection alone still takes all secondary fields. In the Duplicates
// rows, DuplicateGroup and MatchScore come first, and a rule's field is output even when the
// other-fields piece leaves it out, as Invoice is.
const RuleCase ruleCases[] = {
    {"append sorts by character codes", "Append", "a,b|SOURCETABLE", {fields({"amount", "Zip"}), fields({"Zip"})},
     {"SOURCETABLE", "Zip", "amount"}},
    {"append option needs a second piece", "Append", "SOURCETABLE", {fields({"b", "a"})}, {"a", "b"}},
    {"append option trimmed", "Append", "a| SOURCETABLE ", {fields({"x"})}, {"SOURCETABLE", "x"}},
    {"append keeps the first type of a name", "Append", "", {fields({"amount"}, "Numeric"), fields({"amount"})},
     {"amount"}},
    {"join without configuration", "Join Table", "", {fields({"Id"}), fields({"Id"})}, {}},
    {"join fuzzy without equality", "Join Table",
     R"(|||A|B|Id|Id|JC1|{"mode":"advanced","conditions":[{"left":"N","op":"Fuzzy","right":"N"}]})",
     {fields({"Id", "N"}), fields({"Id", "N"})}, {}},
    {"join missing secondary field", "Join Table", "Id|Id|INNER|A|B|Id|Ghost", {fields({"Id"}), fields({"Id"})},
     {"Id", "Ghost"}},
    {"unique without keys", "Unique", "|all", {fields({"A"})}, {}},
    {"text to columns incomplete", "Text to Columns", "Tags|_|comma|25||", {fields({"Tags"})}, {}},
    {"unpivot incomplete", "Unpivot", "Id|Amount||Value|1|1", {fields({"Id", "Amount"})}, {}},
    {"summarize count name after a count field", "Summarize", "count|||1", {fields({"count"})}, {"count", "COUNT1"}},
    {"duplicates unconfigured", "Duplicates", "", {fields({"A"})}, {}},
    // Join Table and Duplicates predict the columns their generated statements create.
    {"join selections, secondary name taken", "Join Table", "CustID|CustomerID|LEFT|A|B|CustID,Name|CustomerID,Name",
     {fields({"CustID", "Name", "Amount"}), fields({"CustomerID", "Name", "Amount"})},
     {"CustID", "Name", "CustomerID", "Name2"}},
    {"join all secondary fields", "Join Table", "CustID|CustomerID|INNER|A|B|CustID|",
     {fields({"CustID", "Name", "Amount"}), fields({"CustomerID", "Name", "Amount"})},
     {"CustID", "CustomerID", "Name", "Amount"}},
    {"join all fields, repeats renamed as the table has them", "Join Table", "CustID|CustomerID|INNER|A|B||",
     {fields({"CustID", "Name", "Amount"}), fields({"CustomerID", "Name", "Amount"})},
     {"CustID", "Name", "Amount", "CustomerID", "Name_1", "Amount_1"}},
    {"join fuzzy score column", "Join Table",
     "||INNER|A|B|Name|Amount|JC1|"
     R"({"mode":"advanced","conditions":[{"left":"Name","op":"=","right":"Name"},)"
     R"({"left":"Name","op":"Fuzzy","right":"Name","fuzzy":{"includeMatchScore":true}}]})",
     {fields({"CustID", "Name", "Amount"}), fields({"CustomerID", "Name", "Amount"})}, {"Name", "Amount", "MatchScore"}},
    {"duplicates legacy keys and others", "Duplicates", "Invoice,Vendor|Memo",
     {fields({"Vendor", "Invoice", "Amount", "Memo"})}, {"Invoice", "Vendor", "Memo"}},
    {"duplicates legacy without keys", "Duplicates", "|Memo", {fields({"Vendor", "Invoice", "Amount", "Memo"})},
     {"Vendor", "Invoice", "Amount", "Memo"}},
    {"duplicates rules with scores", "Duplicates",
     R"(Vendor|Memo|DR|{"rules":[{"field":"Vendor","compareType":"exact"},{"field":"Invoice","compareType":"no_match"}],)"
     R"("includeFieldMatchScores":true})",
     {fields({"Vendor", "Invoice", "Amount", "Memo"})},
     {"DuplicateGroup", "MatchScore", "Vendor", "Invoice", "Memo", "Vendor_Score", "Invoice_Result"}},
    {"duplicates only no-match rules copy the input", "Duplicates",
     R"(Invoice||DR|{"rules":[{"field":"Invoice","compareType":"no_match"}],"includeFieldMatchScores":false})",
     {fields({"Vendor", "Invoice", "Amount", "Memo"})}, {"Vendor", "Invoice", "Amount", "Memo"}},
};

TEST(OutputFieldRules, Cases) {
    for (const auto& c : ruleCases) {
        // The checks below are EXPECTs, so a failing row does not stop the rest; the label in the
        // trace tells which row failed.
        SCOPED_TRACE(c.label);
        Flow flow;
        auto& task = flow.add("T", c.type, c.inputData);
        // Both connections are set for every row, including those with a single field list, so
        // rows must not rely on the number of connections matching the number of lists.
        task.inputConnections = {"A", "B"};
        task.inputFieldLists = c.inputs;
        EXPECT_EQ(namesOf(FieldPropagationRules::calculateOutputFields(task, task.getPrimaryInputFields())), c.expected);
    }
}

// A name repeated thousands of times once took seconds per Join at flow load (each repeat tried
// every suffix from _1 again).
TEST(OutputFieldRules, JoinOfManyRepeatedNamesTakesTheNextFreeSuffix) {
    std::string selection;
    // The comma goes before each name but the first, which gives 20000 names without an empty
    // piece at either end.
    for (int i = 0; i < 20000; ++i) selection += i ? ",Name" : "Name";
    Flow flow;
    // The long selection is the sixth piece, for the primary input, and the closing ID is the
    // secondary selection.
    auto& task = flow.add("T", "Join Table", "ID|ID|INNER|A|B|" + selection + "|ID");
    task.inputConnections = {"A", "B"};
    task.inputFieldLists = {fields({"ID", "Name"}), fields({"ID", "Name"})};
    const auto out = namesOf(FieldPropagationRules::calculateOutputFields(task, task.getPrimaryInputFields()));
    // 20000 primary names plus the one secondary field. This is an ASSERT because the lines below
    // index into the result.
    ASSERT_EQ(out.size(), 20001u);
    EXPECT_EQ(out.front(), "Name");
    EXPECT_EQ(out[1], "Name_1");
    // The first occurrence keeps its plain name, so index i holds Name_i, and the last of the
    // 20000 is at 19999. ID needs no suffix because the primary selection does not contain it.
    EXPECT_EQ(out[19999], "Name_19999");
    EXPECT_EQ(out.back(), "ID");
}

// The two kinds' widths and types: the fields the generated statements add.
TEST(OutputFieldRules, DuplicatesAddedFieldsHaveTheirWidths) {
    Flow flow;
    // Memo is not listed as an other field (the second piece is empty); it reaches the output
    // through its no_match rule.
    auto& task = flow.add("T", "Duplicates",
                          R"(Vendor||DR|{"rules":[{"field":"Vendor","compareType":"exact"},)"
                          R"({"field":"Memo","compareType":"no_match"}],"includeFieldMatchScores":true})");
    task.inputConnections = {"A"};
    task.inputFieldLists = {fields({"Vendor", "Memo"})};
    std::vector<std::string> described;
    // Each field is flattened to one string, so a failure shows name, type, length and decimals
    // together. Missing decimals print as -1, which keeps them apart from a real 0.
    for (const auto& f : FieldPropagationRules::calculateOutputFields(task, task.getPrimaryInputFields()))
        described.push_back(f.name + " " + f.type + " " + std::to_string(f.length) + "," +
                            std::to_string(f.decimals.value_or(-1)));
    // An exact rule adds a Numeric _Score column and a no_match rule a Character _Result column.
    // The copied input fields have no decimals value, hence their -1.
    EXPECT_EQ(described, (std::vector<std::string>{"DuplicateGroup Numeric 10,0", "MatchScore Numeric 12,2",
                                                   "Vendor Character 10,-1", "Memo Character 10,-1",
                                                   "Vendor_Score Numeric 12,2", "Memo_Result Character 12,0"}));
}

// The same name arrives as Numeric and then as Character. One field must come out, with the type
// of the earlier list, so the order of inputFieldLists decides the result. No configuration or
// connections are set, as the prediction here works from the lists alone.
TEST(OutputFieldRules, AppendTypeConflictKeepsTheFirstRecord) {
    Flow flow;
    auto& task = flow.add("T", "Append");
    task.inputFieldLists = {fields({"amount"}, "Numeric"), fields({"amount"}, "Character")};
    const auto output = FieldPropagationRules::calculateAppendOutputFields(task);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0].type, "Numeric");
}

// The case table compares names only. This test looks at the record behind the name: a selected
// field that the secondary input lacks stays in the output, with type Unknown and length 0, rather
// than being dropped.
TEST(OutputFieldRules, JoinPlaceholderForAMissingSelectedField) {
    Flow flow;
    auto& task = flow.add("T", "Join Table", "Id|Id|INNER|A|B|Id|Ghost");
    task.inputConnections = {"A", "B"};
    task.inputFieldLists = {fields({"Id"}), fields({"Id"})};
    const auto output = FieldPropagationRules::calculateJoinTableOutputFields(task);
    // Id comes from the primary input and Ghost from the secondary selection, so the placeholder
    // is at index 1.
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[1].type, "Unknown");
    EXPECT_EQ(output[1].length, 0);
}

}  // namespace
}  // namespace fernhollow
