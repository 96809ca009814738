/*
 * Checks the state behind the join editor, from the rows of conditions to the saved task.
 * JoinKeysSectionState edits the conditions, JoinTableEditorState adds the two inputs, join type
 * and selected fields and writes them as one pipe-separated text, and TaskSettingsSaver applies
 * that text to a task and its connections. The shared JoinFlow supplies three tasks with ids a, b
 * and c. Which input is primary is decided by the ids in the configuration, and several tests
 * check that keys, fields and connections follow that order.
 */
#include <gtest/gtest.h>

#include "core/task_editors/join_keys_section_state.h"
#include "core/task_editors/join_table_editor_state.h"
#include "core/task_editors/task_settings_saver.h"

namespace fernhollow {
namespace {

// Builds one condition for input or expectation. The fuzzy options are filled with defaults just
// for the Fuzzy operator and stay unset otherwise.
JoinCondition condition(const std::string& left, const std::string& op, const std::string& right) {
    JoinCondition c;
    c.left = left;
    c.op = op;
    c.right = right;
    if (op == "Fuzzy") c.fuzzy = FuzzyMatchConfig{};
    return c;
}

TEST(JoinKeysSectionState, BasicModeKeepsOnlyFieldEqualitiesAndNeverHasNoRow) {
    struct Case {
        std::vector<JoinCondition> conditions;
        int unsupported;
        std::vector<JoinCondition> kept;  // after switching to basic
    };
    // Switching to basic drops a comparison other than equality and an equality between
    // expressions, and both count as unsupported. Rows with an empty side are dropped too but are
    // not counted, since they say nothing yet.
    for (const Case& c : std::vector<Case>{
             {{condition("AMOUNT", ">", "100"), condition("ID", "=", "ID")}, 1, {condition("ID", "=", "ID")}},
             {{condition("upper(NAME)", "=", "upper(NAME2)")}, 1, {}},
             {{condition("", "=", ""), condition("A", "Fuzzy", "")}, 0, {}}}) {
        JoinKeysSectionState state(JoinConditionMode::advanced, c.conditions);
        EXPECT_EQ(state.unsupportedInBasic(), c.unsupported);
        state.setMode(JoinConditionMode::basic);
        EXPECT_EQ(state.currentConditions(), c.kept);
        // Even when no condition is kept there is still a row to type into.
        EXPECT_FALSE(state.rows().empty());
    }
    JoinKeysSectionState one(JoinConditionMode::basic, {});
    ASSERT_EQ(one.rows().size(), 1u);
    one.row(0).left = "A";
    // Removing the last remaining row empties it instead: the count stays 1 and the left side is
    // blank.
    one.removeRow(0);
    EXPECT_EQ(one.rows().size(), 1u);
    EXPECT_EQ(one.rows()[0].left, "");
}

TEST(JoinKeysSectionState, FuzzyOptionsStayWithTheRowAndTheThresholdIsTyped) {
    JoinKeysSectionState state(JoinConditionMode::advanced, {condition("Vendor", "=", "Name")});
    EXPECT_FALSE(state.fuzzyWithoutEquality());
    state.setOperator(0, "Fuzzy");
    // A fuzzy match on its own is flagged, because no equality condition stands beside it.
    EXPECT_TRUE(state.fuzzyWithoutEquality());
    state.setFuzzy(0, {std::nullopt, std::string("strict")});
    EXPECT_EQ(state.rows()[0].thresholdText, "0.95");
    // Going from strict to custom keeps the 0.95 that strict had set, as the starting point for
    // typing.
    state.setFuzzy(0, {std::nullopt, std::string("custom")});
    EXPECT_EQ(state.rows()[0].thresholdText, "0.95");
    // A value above the range is stored as 1.0, and after a lone point, which is not a number, the
    // threshold reads 1.0 as well.
    for (const auto& [typed, stored] : std::vector<std::pair<std::string, double>>{{"0.8", 0.8}, {"7", 1.0}, {".", 1.0}}) {
        state.setThresholdText(0, typed);
        EXPECT_DOUBLE_EQ(state.rows()[0].fuzzy->threshold, stored) << typed;
        EXPECT_EQ(state.rows()[0].thresholdText, typed);  // the text is not rewritten
    }
    state.setOperator(0, "=");
    // Fuzzy options outlive a change to another operator and back, so the custom strength need not
    // be entered again.
    state.setOperator(0, "Fuzzy");
    EXPECT_EQ(state.rows()[0].fuzzy->strength, "custom");  // found again
    EXPECT_FALSE(state.currentConditions()[0].fuzzy->includeMatchScore);
}

TEST(JoinKeysSectionState, SwappingSidesKeepsWhatEachConditionMeans) {
    JoinKeysSectionState state(JoinConditionMode::advanced,
                               {condition("Region", "=", "Area"), condition("Amount", ">=", "Limit"),
                                condition("Vendor", "Fuzzy", "Name")});
    state.swapSides();
    // A comparison has to be mirrored along with its sides: Amount >= Limit means the same as
    // Limit <= Amount. Equality and Fuzzy keep their operator.
    EXPECT_EQ(state.currentConditions(), (std::vector<JoinCondition>{condition("Area", "=", "Region"),
                                                                      condition("Limit", "<=", "Amount"),
                                                                      condition("Name", "Fuzzy", "Vendor")}));
}

// Makes a task with an id, type, name, input data and output fields; the field list is taken by
// value and moved into the task.
AnalyticsTask input(const std::string& id, const std::string& type, const std::string& name, const std::string& data,
                    FieldList fields) {
    AnalyticsTask task(id, type, "", 0, name, Point{0, 0});
    task.inputData = data;
    task.setOutputFields(std::move(fields));
    return task;
}

struct JoinFlow {
    // Sales and Areas have fields with different names, so a side mixed up by a swap shows in the
    // expected texts. Areas has no input data.
    std::vector<AnalyticsTask> tasks = {
        input("a", "Open Table", "Sales", "sales", {AclField("Region", "Character", 1, 2), AclField("Amount", "Numeric", 3, 8)}),
        input("b", "Extract Data", "Areas", "", {AclField("Area", "Character", 1, 2), AclField("Limit", "Numeric", 3, 8)}),
        input("c", "Open Table", "Other", "other", {AclField("X", "Character", 1, 2)})};
};

TEST(JoinTableEditorState, InputsFollowTheStoredIdsAndTheConfigurationIsWrittenByItsClass) {
    JoinFlow flow;
    // The stored ids name the second connection as primary.
    JoinTableEditorState state("Area|Region|FULL|b|a|Area,Gone|Amount", {"a", "b", "c"}, flow.tasks, true);
    ASSERT_TRUE(state.hasBothInputs());
    EXPECT_EQ(state.inputs()[0].id, "b");
    EXPECT_EQ(state.inputs()[1].displayName, "Sales (sales)");
    EXPECT_EQ(state.joinType, "FULL");
    EXPECT_EQ(state.conditions, (std::vector<JoinCondition>{condition("Area", "=", "Region")}));
    EXPECT_TRUE(state.isSelected(JoinTableEditorState::primary, "Area"));
    // A selected field the input no longer has is not written.
    EXPECT_EQ(state.config(), "Area|Region|FULL|b|a|Area|Amount");

    state.setConditions(JoinConditionMode::advanced, {condition("upper(Area)", "=", "upper(Region)")});
    // Expressions do not fit the two key parts, so these stay empty and the conditions follow as
    // JSON behind the JC1 marker. The plain equality above was written without that tail.
    EXPECT_EQ(state.config(), "||FULL|b|a|Area|Amount|JC1|{\"mode\":\"advanced\",\"conditions\":[{\"left\":\"upper(Area)\","
                              "\"op\":\"=\",\"right\":\"upper(Region)\"}]}");
    // A lone fuzzy condition is a problem shown in red, and an empty set of conditions has its own
    // message.
    state.setConditions(JoinConditionMode::advanced, {condition("Area", "Fuzzy", "Region")});
    EXPECT_TRUE(state.saveProblem().red);
    state.setConditions(JoinConditionMode::basic, {});
    EXPECT_EQ(state.saveProblem().message, "Add at least one join condition with both sides filled");

    // The field selections move with their tables: Area was selected on the primary side and is
    // found on the secondary side afterwards.
    state.swapInputs();
    EXPECT_EQ(state.inputs()[0].id, "a");
    EXPECT_TRUE(state.isSelected(JoinTableEditorState::secondary, "Area"));
    EXPECT_TRUE(state.isSelected(JoinTableEditorState::primary, "Amount"));

    // Without stored ids the connection order decides, so c becomes primary and the third
    // connection is left out. One condition is offered to start with.
    JoinTableEditorState unmatched("", {"c", "a", "b"}, flow.tasks, true);
    EXPECT_EQ(unmatched.inputs().size(), 2u);  // the first two connections
    EXPECT_EQ(unmatched.inputs()[0].id, "c");
    EXPECT_EQ(unmatched.initialConditions().size(), 1u);
}

TEST(JoinTableEditorState, AclKeysPairInTheOrderTheyWereTicked) {
    JoinFlow flow;
    // The last argument false selects ACL mode, where keys are two lists paired by position and
    // both must have the same length.
    JoinTableEditorState state("Region,Amount|Area|INNER|a|b||", {"a", "b"}, flow.tasks, false);
    EXPECT_TRUE(state.keyCountMismatch());
    EXPECT_EQ(state.saveProblem().message, "Select the same number of join keys on both tables (2 primary, 1 secondary).");
    state.toggleKey(JoinTableEditorState::secondary, "Limit");
    EXPECT_EQ(state.saveProblem().message, "");
    state.toggleKey(JoinTableEditorState::primary, "Region");
    EXPECT_EQ(state.keys(JoinTableEditorState::primary), (std::vector<std::string>{"Amount"}));
    // Unticking and ticking again moves Region to the end, so Amount now pairs with Area and
    // Region with Limit.
    state.toggleKey(JoinTableEditorState::primary, "Region");
    EXPECT_EQ(state.config(), "Amount,Region|Area,Limit|INNER|a|b||");  // no conditions tail in ACL mode

    JoinTableEditorState spaced("A, B|X,,Y|INNER|a|b||", {"a", "b"}, flow.tasks, false);
    // The empty entry between the two commas is not counted, giving two keys, yet the text is
    // written back with it.
    EXPECT_EQ(spaced.keyCount(JoinTableEditorState::secondary), 2);
    EXPECT_EQ(spaced.config(), "A, B|X,,Y|INNER|a|b||");  // unchanged until a key is ticked
    JoinTableEditorState empty("", {"a", "b"}, flow.tasks, false);
    EXPECT_EQ(empty.saveProblem().message, "Select at least one primary and one secondary key field");
}

TEST(JoinTableEditorState, TablesPickedByHandComeWithEveryFieldAndKeepTheJoinsSettings) {
    // The stored ids belong to no task and there are no connections, so the state starts without
    // inputs while join type and ids are kept for later.
    JoinTableEditorState state("||LEFT|vt_join_left|vt_join_right||", {}, {}, true);
    EXPECT_FALSE(state.hasBothInputs());
    state.setConditions(JoinConditionMode::basic, {condition("cust_id", "=", "cust_id")});
    // Each input brings its id, its name and its fields. All fields start out selected, and the
    // condition set before the inputs arrived supplies the keys.
    state.useManualInputs({"vt_join_left", "Order Lines", {AclField("id", "Numeric", 1, 8), AclField("cust_id", "Numeric", 9, 8)}},
                          {"vt_join_right", "Cust", {AclField("cust_id", "Numeric", 1, 8), AclField("name", "Character", 9, 20)}});
    ASSERT_TRUE(state.hasBothInputs());
    EXPECT_TRUE(state.isSelected(JoinTableEditorState::primary, "id"));
    EXPECT_TRUE(state.isSelected(JoinTableEditorState::secondary, "name"));
    const auto written = JoinTableConfig::parse(state.config());
    // The parse result may be empty, so this stops the test before the lines below dereference it.
    ASSERT_TRUE(written);
    EXPECT_EQ(written->joinType, "LEFT");
    EXPECT_EQ(written->primaryTaskId, "vt_join_left");
    EXPECT_EQ(written->secondaryTaskId, "vt_join_right");
    EXPECT_EQ(written->primaryFields, "id,cust_id");
    EXPECT_EQ(written->secondaryFields, "cust_id,name");
    EXPECT_EQ(written->primaryKeys, "cust_id");
    // A failed load leaves no inputs: the form is gone, nothing can be saved.
    state.clearInputs();
    EXPECT_FALSE(state.hasBothInputs());
}

TEST(TaskSettingsSaver, AJoinSaveOrdersTheInputsAsTheConfigurationNamesThem) {
    JoinFlow flow;
    AnalyticsTask join("j", "Join Table", "", 0, "Joined", Point{0, 0});
    join.inputConnections = {"a", "b"};
    // The field lists run parallel to inputConnections: entry 0 belongs to a, entry 1 to b.
    join.inputFieldLists = {flow.tasks[0].getOutputFields(), flow.tasks[1].getOutputFields()};
    // The join is added before the saver is built and before the reference below is taken, as
    // push_back may move the elements and leave earlier references dangling.
    flow.tasks.push_back(join);
    std::vector<TaskConnection> connections = {{"a", "j", 0u}, {"b", "j", 0u}};
    TaskSettingsSaver saver({flow.tasks, connections, AppMode::Fernhollow, std::nullopt, std::nullopt});
    AnalyticsTask& task = flow.tasks.back();
    EXPECT_TRUE(saver.saveJoinTable(task, "Joined", "Area|Region|INNER|b|a|Area|Region"));
    EXPECT_EQ(task.inputConnections, (std::vector<std::string>{"b", "a"}));
    // The field lists have to be reordered together with the connections, so entry 0 is now the
    // list of b, starting with Area.
    EXPECT_EQ(task.inputFieldLists[0].front().name, "Area");
    // The result tells whether anything changed: saving the same text a second time gives false.
    EXPECT_FALSE(saver.saveJoinTable(task, "Joined", "Area|Region|INNER|b|a|Area|Region"));
    // The primary id zz matches no task, so the save reports false and the order from the first
    // save stays.
    EXPECT_FALSE(saver.saveJoinTable(task, "Joined", "Area|Region|INNER|zz|a|Area|Region"));  // no such task
    EXPECT_EQ(task.inputConnections, (std::vector<std::string>{"b", "a"}));
}

}  // namespace
}  // namespace fernhollow
