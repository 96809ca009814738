/*
 * These tests fix how a canvas task keeps its input and output fields, when it accepts another
 * input, how coordinates snap to the grid, and what reaches the model built from it. The canvas
 * tests start from makeTask, change the task through its setters or public members, and then read
 * it back. Model tests pass such a task to fromCanvasTask or construct a model directly, and one
 * compares the JSON text as a whole. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/models/analytics_task.h"
#include "core/models/analytics_task_model.h"

namespace fernhollow {
namespace {

// The type text goes into the task unchanged while icon and color come from the kind it resolves
// to, so a name that is not a known kind still gives a usable task. The id also ends the name: id
// "42" gives "Task42".
AnalyticsTask makeTask(const std::string& type, const std::string& id = "1") {
    const auto style = TaskTypeInfo::getStyle(TaskTypeInfo::getTaskTypeFromString(type));
    return AnalyticsTask(id, type, style.icon, style.color, "Task" + id, Point{10.0, 20.0});
}

TEST(AnalyticsTask, NewTaskStartsUnprocessedAndEmpty) {
    const AnalyticsTask task = makeTask("Sort Data");
    EXPECT_EQ(task.fieldPropagationStatus, "Needs attention");
    EXPECT_EQ(task.settingsStatus, "Incorrect");
    EXPECT_EQ(task.status, TaskStatus::notProcessed);
    EXPECT_FALSE(task.isDisabled);
    EXPECT_FALSE(task.inputFields.has_value());
    EXPECT_TRUE(task.inputFieldLists.empty());
    EXPECT_TRUE(task.outputFieldList.empty());
    EXPECT_EQ(task.inputData, "");
    EXPECT_FALSE(task.hasInputFields());
    EXPECT_FALSE(task.hasOutputFields());
}

// Reading the primary fields must not create a list as a side effect, so inputFieldLists is still
// empty after the read. The first set creates list 0, and a later set replaces list 0 alone: C
// takes the place of A, while B stays in list 1.
TEST(AnalyticsTask, PrimaryInputFieldsOfATaskWithoutListsAreNotStored) {
    AnalyticsTask task = makeTask("Sort Data");
    EXPECT_TRUE(task.getPrimaryInputFields().empty());
    EXPECT_TRUE(task.inputFieldLists.empty());

    task.setPrimaryInputFields({AclField("A", "Character", 1, 5)});
    ASSERT_EQ(task.inputFieldLists.size(), 1u);
    task.addInputFieldList({AclField("B", "Numeric", 1, 5)});
    task.setPrimaryInputFields({AclField("C", "Date", 1, 10)});
    ASSERT_EQ(task.inputFieldLists.size(), 2u);
    EXPECT_EQ(task.getPrimaryInputFields().at(0).name, "C");
    EXPECT_EQ(task.inputFieldLists[1].at(0).name, "B");
}

// A list that exists but holds no fields does not count as input, so the answer cannot come from
// the number of lists alone.
TEST(AnalyticsTask, HasInputFieldsNeedsOneNonEmptyList) {
    AnalyticsTask task = makeTask("Append");
    task.addInputFieldList({});
    EXPECT_FALSE(task.hasInputFields());
    task.addInputFieldList({AclField("A", "Character", 1, 5)});
    EXPECT_TRUE(task.hasInputFields());
    task.clearInputFieldLists();
    EXPECT_FALSE(task.hasInputFields());
}

// The type is compared case-sensitively: "Ignore" is hidden and "ignore" stays visible. The filter
// works on the result only, so the stored list keeps all three fields.
TEST(AnalyticsTask, OutputFieldsDropOnlyTheExactIgnoreType) {
    AnalyticsTask task = makeTask("Import Data");
    task.setOutputFields({AclField("Keep", "Character", 1, 5), AclField("Drop", "Ignore", 6, 5),
                          AclField("Lower", "ignore", 11, 5)});
    const FieldList visible = task.getOutputFields();
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0].name, "Keep");
    EXPECT_EQ(visible[1].name, "Lower");
    EXPECT_EQ(task.outputFieldList.size(), 3u);
    task.clearOutputFields();
    EXPECT_FALSE(task.hasOutputFields());
}

TEST(AnalyticsTask, CanAcceptInputFollowsTheKindsInputLimit) {
    struct Case {
        const char* type;
        int inputs;
        bool expected;
    };
    // Append still accepts after five connections, Join Table stops at two, and Open Table takes
    // none. Cross Tab refuses at one input and the unknown kind accepts at zero.
    const Case cases[] = {
        {"Append", 5, true},           {"Join Table", 1, true},  {"Join Table", 2, false},
        {"Find and Replace", 2, false}, {"Export to Excel", 0, true}, {"Open Table", 1, false},
        {"Open Table", 0, true},       {"Cross Tab", 1, false},  {"No Such Kind", 0, true},
    };
    for (const auto& c : cases) {
        AnalyticsTask task = makeTask(c.type);
        for (int i = 0; i < c.inputs; ++i) {
            task.inputConnections.push_back("up" + std::to_string(i));
        }
        EXPECT_EQ(task.canAcceptInput(), c.expected) << c.type << " with " << c.inputs;
    }
}

// The expected values agree with adding 10, dividing by 40 and dropping the fraction toward zero.
// So 29.999 gives 0 and 30 gives 40, while -45 becomes -35 and gives 0, and -50 becomes -40 and
// gives -40.
TEST(RoundToNearest20, SnapsToMultiplesOfForty) {
    const std::pair<double, int> cases[] = {{29.0, 0},  {30.0, 40}, {69.0, 40}, {70.0, 80},
                                            {-45.0, 0}, {10.0, 0},  {50.0, 40}, {-50.0, -40},
                                            {0.0, 0},   {29.999, 0}};
    for (const auto& [x, expected] : cases) {
        EXPECT_EQ(roundToNearest20(x), expected) << x;
    }
}

// Converting a NaN or an out-of-range double to an integer is undefined in C++, so these inputs
// need handling before the conversion. NaN maps to 0, the others keep their sign, and a huge value
// still lands on a multiple of 40.
TEST(RoundToNearest20, NonFiniteAndHugeCoordinatesDoNotOverflow) {
    EXPECT_EQ(roundToNearest20(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_GT(roundToNearest20(std::numeric_limits<double>::infinity()), 0);
    EXPECT_LT(roundToNearest20(-1e300), 0);
    EXPECT_EQ(roundToNearest20(1e300) % 40, 0);
}

TEST(AnalyticsTaskModel, BuiltFromACanvasTaskCopiesItsPersistedFields) {
    AnalyticsTask task = makeTask("Cross Tab", "42");
    task.inputData = "A|B|C";
    task.filter = "X > 1";
    task.outputTableName = "Task042";
    task.excelImportJson = "{}";
    task.setOutputFields({AclField("A", "Character", 1, 5), AclField("Skip", "Ignore", 6, 1)});
    const auto model = AnalyticsTaskModel::fromCanvasTask(task, {TaskConnectionModel("43")});
    EXPECT_EQ(model.type, TaskType::openTable);  // the stale name is not a kind
    EXPECT_EQ(model.inputData, "A|B|C");
    EXPECT_EQ(model.filter, "X > 1");
    EXPECT_EQ(model.outputTableName, "Task042");
    EXPECT_EQ(model.excelImportJson, "{}");
    EXPECT_FALSE(model.showNumbers);
    // The model takes the visible output fields, so the "Ignore" entry is already gone here.
    ASSERT_EQ(model.availableFields.size(), 1u);
    EXPECT_EQ(model.availableFields[0].name, "A");
}

TEST(AnalyticsTaskModel, DefineFieldWithoutOutputsOffersItsPrimaryInputs) {
    AnalyticsTask task = makeTask("Define Field");
    task.setPrimaryInputFields({AclField("A", "Character", 1, 5), AclField("B", "Numeric", 6, 5)});
    EXPECT_EQ(AnalyticsTaskModel::fromCanvasTask(task, {}).availableFields.size(), 2u);

    task.setOutputFields({AclField("C", "Numeric", 1, 5)});
    const auto withOutputs = AnalyticsTaskModel::fromCanvasTask(task, {});
    ASSERT_EQ(withOutputs.availableFields.size(), 1u);
    EXPECT_EQ(withOutputs.availableFields[0].name, "C");
}

TEST(AnalyticsTaskModel, OutputFieldsLeaveOutIgnoreButAvailableFieldsKeepIt) {
    AnalyticsTaskModel model("1", "Task001", TaskType::importData, {}, "CSV|a.csv|,", Point{}, "Task001");
    model.availableFields = {AclField("A", "Character", 1, 5), AclField("B", "Ignore", 6, 5)};
    EXPECT_EQ(model.getOutputFields().size(), 1u);
    EXPECT_EQ(model.availableFields.size(), 2u);
}

// The comparison covers key order and number form too: 120.0 must stay a real, an unset
// exportFilename is written as null, and each connection is an object with only its targetId.
TEST(AnalyticsTaskModel, ToJsonWritesTheGeneratorFormExactly) {
    AnalyticsTaskModel model("7", "Task007", TaskType::extractData,
                             {TaskConnectionModel("8"), TaskConnectionModel("9")}, "A,B", Point{120.0, 40.5},
                             "Task007");
    model.filter = "A = 1";
    EXPECT_EQ(model.toJson().dump(),
              R"({"id":"7","name":"Task007","type":"TaskType.extractData",)"
              R"("connections":[{"targetId":"8"},{"targetId":"9"}],"inputData":"A,B","filter":"A = 1",)"
              R"("exportFilename":null,"position":{"dx":120.0,"dy":40.5},"showNumbers":false})");
}

}  // namespace
}  // namespace fernhollow
