/*
 * Checks the two spellings that tie a variable to a task: name.Task12 with a dot and name_Task12
 * with an underscore. The dotted tests build on each other: splitting a name, reading the task
 * number from its suffix, ordering names by that number, then merging two lists into that order. A
 * further test covers the hint given when a formula leaves the suffix off. Each test works on
 * literal values with no database or shared state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "core/variables/acl_variable_naming.h"
#include "core/variables/flow_variable_names.h"
#include "core/records/task_scalar_variable.h"

namespace fernhollow {
namespace {

TEST(FlowVariableNames, RecognisesAndSplitsQualifiedNames) {
    struct Case {
        std::string name;
        bool taskQualified;
        std::string base;
        std::optional<std::string> key;
    };
    // The split is at the last dot, so "a.b.Task3" gives "a.b" and "Task3". The base and key come
    // back even when the suffix is no task key, as in "v.xTask3"; only the flag demands "Task"
    // plus digits, in either letter case. With nothing before the dot, ".x" stays whole as the
    // base; with nothing after it, "a." has no key.
    const std::vector<Case> cases = {
        {"vTotal.Task12", true, "vTotal", "Task12"},
        {" x.task3_Task4 ", true, "x", "task3_Task4"},
        {"a.b.Task3", true, "a.b", "Task3"},
        {"rate", false, "rate", std::nullopt},
        {".x", false, ".x", "x"},
        {"a.", false, "a", std::nullopt},
        {"v.Task", false, "v", "Task"},
        {"v.Task3_", false, "v", "Task3_"},
        {"v_Task3", false, "v_Task3", std::nullopt},
        {"v.xTask3", false, "v", "xTask3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isTaskQualifiedFlowVariableName(c.name), c.taskQualified) << c.name;
        EXPECT_EQ(baseNameFromQualifiedOrPlain(c.name), c.base) << c.name;
        EXPECT_EQ(taskKeySuffixFromQualifiedName(c.name), c.key) << c.name;
    }
}

TEST(FlowVariableNames, ReadsTaskOrdinals) {
    // Leading zeros drop out, so "Task007" is 7, and reading stops at the first non-digit, so "
    // task12b" is 12. A key without digits has no number, which is different from zero.
    EXPECT_EQ(taskOrdinalFromTaskKey("Task007"), 7);
    EXPECT_EQ(taskOrdinalFromTaskKey(" task12b"), 12);
    EXPECT_EQ(taskOrdinalFromTaskKey("Sales"), std::nullopt);
    EXPECT_EQ(taskOrdinalFromTaskKey("Task"), std::nullopt);
    // A number too large for long long is held at the maximum instead of overflowing or counting
    // as missing.
    EXPECT_EQ(taskOrdinalFromTaskKey("Task99999999999999999999999"), std::numeric_limits<long long>::max());
}

TEST(FlowVariableNames, OrdersByTaskNumberThenName) {
    struct Case {
        std::string first;
        std::string second;
    };
    // Numbers compare as numbers, since as text "Task10" would come before "Task2". A numbered key
    // comes before one without a number, and the number outweighs the base name, so b.Task1
    // precedes a.Task2. Letter case is ignored: by character code "Beta" would come before
    // "alpha".
    const std::vector<Case> inOrder = {
        {"v.Task2", "v.Task10"},
        {"v.Task5", "v.Other"},
        {"b.Task1", "a.Task2"},
        {"v.alpha", "v.Beta"},
        {"a.Task3", "B.Task3"},
    };
    for (const auto& c : inOrder) {
        // Both directions are checked because a sort needs an order that flips its sign when the
        // arguments are swapped.
        EXPECT_LT(compareFlowVariableDisplayKeys(c.first, c.second), 0) << c.first << " < " << c.second;
        EXPECT_GT(compareFlowVariableDisplayKeys(c.second, c.first), 0) << c.second << " > " << c.first;
    }
    EXPECT_EQ(compareFlowVariableDisplayKeys("V.TASK2", "v.task2"), 0);
    // Plain names fall back to the producing task's key.
    EXPECT_LT(compareFlowVariableDisplayKeys("zeta", "alpha", std::string("Task2"), std::string("Task10")), 0);
}

TEST(FlowVariableNames, SortsVariablesAndMergesLiveNames) {
    std::vector<TaskScalarVariable> propagated = {
        {"vCount", "vCount.Task10", "Task10", "Task10", "record_count", "Integer"},
        {"X", "X.TASK4", "TASK4", "TASK4", "variable_value", "Decimal"},
        {"rate", "rate.Task2", "Task2", "Task2", "variable_value", "Text"},
    };
    // The last argument maps lower-case names to types. " vMin.Task3 " is trimmed and finds its
    // type under "vmin.task3", while "plain" has no task suffix and is left out of the result.
    auto merged = mergePropagatedWithLiveFlowVariableNames(
        propagated, {"x.Task4", " vMin.Task3 ", "plain", "late.Task2"}, {{"vmin.task3", " DOUBLE "}});
    std::vector<std::string> names;
    for (const auto& v : merged) names.push_back(v.qualifiedName);
    EXPECT_EQ(names, (std::vector<std::string>{"late.Task2", "rate.Task2", "vMin.Task3", "X.TASK4", "vCount.Task10"}));
    // A live name arrives with no source details, so they are derived from the name: the suffix
    // serves as both task and table, and the column is variable_value.
    const auto& live = merged[2];
    EXPECT_EQ(live.baseVariableName, "vMin");
    EXPECT_EQ(live.sourceTaskId, "Task3");
    EXPECT_EQ(live.sourceTableName, "Task3");
    EXPECT_EQ(live.sourceColumnName, "variable_value");
    EXPECT_EQ(live.dataType, "DOUBLE");
    EXPECT_EQ(merged[0].dataType, "Text");  // no live type
    EXPECT_EQ(merged[3].dataType, "Decimal");  // the propagated X.TASK4 wins over the live x.Task4
}

// A bare name of a variable that reaches the task only under its working name is said, with that
// name; a working name, a name of none of them and a dotted name are not.
TEST(FlowVariableNames, SaysABareNameOfAVariableThatReachesTheTaskUnderItsWorkingName) {
    TaskScalarVariable limit;
    limit.baseVariableName = "vLimit";
    limit.qualifiedName = "vLimit.Task024";
    const std::vector<TaskScalarVariable> reaching{limit};
    struct Case {
        const char* text;
        bool said;
    };
    // {{ VLIMIT }} still matches vLimit, so blanks inside the braces and letter case do not count.
    for (const Case& c : {Case{"amount > {{vLimit}}", true}, Case{"amount > {{ VLIMIT }}", true},
                          Case{"amount > {{vLimit.Task024}}", false}, Case{"amount > {{vOther}}", false},
                          Case{"amount > {{vLimit.Task001}}", false}, Case{"amount > 10", false}}) {
        const auto hint = bareFlowVariableHint(c.text, reaching);
        EXPECT_EQ(hint.has_value(), c.said) << c.text;
    }
    EXPECT_EQ(bareFlowVariableHint("x > {{vLimit}}", reaching).value_or(""),
              "{{vLimit}} is not a name the run can find: this task receives the variable as {{vLimit.Task024}}. Write "
              "that name instead (Save again keeps {{vLimit}}, for a variable the project sets itself).");
}

TEST(AclVariableNaming, QualifiesAndStripsTaskSuffixes) {
    struct Case {
        std::string key;
        std::string name;
        std::string qualified;
    };
    // A name that already ends in the key, in either case, or in another task's suffix such as
    // X_Task9, is kept, so no name gets two suffixes. An empty key adds nothing, and a blank name
    // gives an empty result instead of a lone "_Sales".
    const std::vector<Case> cases = {
        {"Sales", "total", "total_Sales"},
        {"Sales", "total_SALES", "total_SALES"},
        {"Task003", "X_Task9", "X_Task9"},
        {"", "v", "v"},
        {"Sales", "  ", ""},
        {" Task003 ", " COUNT1 ", "COUNT1_Task003"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AclSetVariableNaming::qualify(c.key, c.name), c.qualified) << c.key << "/" << c.name;
    }
    // This undoes qualify for display: the suffix goes only if it matches the given key, ignoring
    // case, so an empty key removes nothing.
    EXPECT_EQ(AclSetVariableNaming::displaySuffix("Task003", "rate_TASK003"), "rate");
    EXPECT_EQ(AclSetVariableNaming::displaySuffix("", "rate_Task003"), "rate_Task003");
    EXPECT_EQ(AclSetVariableNaming::displaySuffix("Task4", " rate "), "rate");
    EXPECT_TRUE(AclSetVariableNaming::isAclQualifiedName(" a_task12 "));
    EXPECT_FALSE(AclSetVariableNaming::isAclQualifiedName("a_Task"));
    EXPECT_FALSE(AclSetVariableNaming::isAclQualifiedName("a.Task1"));
    EXPECT_EQ(AclTotalNaming::qualifyForTask("Task003", " Amount "), "TOTAL1_Amount_Task003");
    EXPECT_EQ(AclCountNaming::qualifyForTask("Task003"), "COUNT1_Task003");
    EXPECT_EQ(AclSetVariableNaming::insertTextForVariable(true, " v "), "%v%");
    EXPECT_EQ(AclSetVariableNaming::insertTextForVariable(false, "v"), "{{v}}");
    // A blank name inserts nothing, where wrapping it would leave an empty {{}} in the text.
    EXPECT_EQ(AclSetVariableNaming::insertTextForVariable(false, " "), "");
}

}  // namespace
}  // namespace fernhollow
