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

struct RuleCase {
    const char* label;
    const char* type;
    const char* inputData;
    std::vector<FieldList> inputs;
    std::vector<std::string> expected;
};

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
};

TEST(OutputFieldRules, Cases) {
    for (const auto& c : ruleCases) {
        SCOPED_TRACE(c.label);
        Flow flow;
        auto& task = flow.add("T", c.type, c.inputData);
        task.inputConnections = {"A", "B"};
        task.inputFieldLists = c.inputs;
        EXPECT_EQ(namesOf(FieldPropagationRules::calculateOutputFields(task, task.getPrimaryInputFields())), c.expected);
    }
}

TEST(OutputFieldRules, AppendTypeConflictKeepsTheFirstRecord) {
    Flow flow;
    auto& task = flow.add("T", "Append");
    task.inputFieldLists = {fields({"amount"}, "Numeric"), fields({"amount"}, "Character")};
    const auto output = FieldPropagationRules::calculateAppendOutputFields(task);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0].type, "Numeric");
}

TEST(OutputFieldRules, JoinPlaceholderForAMissingSelectedField) {
    Flow flow;
    auto& task = flow.add("T", "Join Table", "Id|Id|INNER|A|B|Id|Ghost");
    task.inputConnections = {"A", "B"};
    task.inputFieldLists = {fields({"Id"}), fields({"Id"})};
    const auto output = FieldPropagationRules::calculateJoinTableOutputFields(task);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[1].type, "Unknown");
    EXPECT_EQ(output[1].length, 0);
}

}  // namespace
}  // namespace fernhollow
