/*
 * Checks how a task is copied: its new name, id and place, what configuration carries over, and
 * how the copy is wired into the flow. Building the copy and inserting it are separate steps. The
 * first returns an unconnected task and takes names and ids from callables, which lets the tests
 * fix them; the second appends the copy to the task list and adds connectors from the original's
 * upstream tasks.
 */
#include <gtest/gtest.h>

#include "core/page/every_kind_flow.h"
#include "core/page/task_duplicator.h"

namespace fernhollow {
namespace {

using testing::placedTask;

TEST(VersionedNameTest, FirstFreeVersion) {
    struct Case {
        std::string name;
        std::vector<std::string> existing;
        std::string expected;
    };
    // A trailing v and number is cut off in either letter case and the search restarts at 2, so
    // Report V7 gives Report v2. Existing names are compared trimmed, so the padded v3 is taken
    // and v4 is the first free one. v3 alone has no base name before it and Totals v has no
    // number, so both are kept whole.
    const std::vector<Case> cases{
        {"Sales chart", {}, "Sales chart v2"},
        {"Sales chart v2", {"Sales chart v2", " Sales chart v3 "}, "Sales chart v4"},
        {"Report V7", {}, "Report v2"},
        {"   ", {}, "Untitled v2"},
        {"v3", {}, "v3 v2"},
        {"Totals v", {}, "Totals v v2"},
    };
    for (const auto& c : cases) EXPECT_EQ(nextQxjVersionedDuplicateName(c.name, c.existing), c.expected) << c.name;
}

// Supplies names from Task005 on. It is passed through std::ref so that the count advances in this
// object and not in a copy of it.
struct Counter {
    int next = 5;
    std::string operator()() { return "Task00" + std::to_string(next++); }
};

TEST(TaskDuplicatorTest, TheCopyKeepsConfigurationAndFieldsButNotConnectionsOrRunState) {
    AnalyticsTask task = placedTask("7", TaskType::importData, "Task004", Point{58, 74});
    task.outputTableName = "Task004";
    task.inputData = "IMPORT";
    task.jsonImportJson = R"({"filePath":"/d/a.json"})";
    task.googleSheetsImportJson = R"({"sheetUrl":"https://x.test"})";
    task.setOutputFields({AclField("Amount", "Numeric", 1, 12, 2)});
    task.inputConnections = {"1"};
    task.outputConnections = {"9"};
    task.status = TaskStatus::completed;
    task.isDisabled = true;
    task.outputRecordCount = 12;
    Counter names;
    const AnalyticsTask copy = TaskDuplicator::duplicateTask({}, std::ref(names), task, {2000, 2000},
                                                             [] { return std::string("100"); });
    EXPECT_EQ(copy.id, "100");
    EXPECT_EQ(copy.name, "Task005");
    EXPECT_EQ(copy.outputTableName, "Task005");
    EXPECT_EQ(copy.jsonImportJson, task.jsonImportJson);
    EXPECT_EQ(copy.googleSheetsImportJson, task.googleSheetsImportJson);
    EXPECT_EQ(copy.outputFieldList.size(), 1u);
    EXPECT_TRUE(copy.inputConnections.empty());
    EXPECT_TRUE(copy.outputConnections.empty());
    EXPECT_EQ(copy.status, TaskStatus::notProcessed);
    EXPECT_FALSE(copy.isDisabled);
    EXPECT_FALSE(copy.outputRecordCount);
    // The copy is offset by 40 each way: 58 + 40 = 98 and 74 + 40 = 114, both already on the grid,
    // so snapping changes nothing.
    EXPECT_EQ(copy.position.x, 98);
    EXPECT_EQ(copy.position.y, 114);

    // An output table named like the task took the copy's new name above; one with a name of its
    // own keeps it.
    task.outputTableName = "Custom";
    EXPECT_EQ(TaskDuplicator::duplicateTask({}, std::ref(names), task, {2000, 2000}).outputTableName, "Custom");
}

TEST(TaskDuplicatorTest, PositionsSnapAndStayInsideTheWorkspace) {
    EXPECT_EQ(TaskDuplicator::duplicatePosition({0, 0}, {1000, 1000}).x, 58);  // 40 -> nearest 18 + 40k
    EXPECT_EQ(TaskDuplicator::duplicatePosition({0, 0}, {1000, 1000}).y, 34);
    // 950 + 40 = 990 lies past the limits of 844 and 860, so the position is pulled back. Neither
    // limit is on the grid, so the clamp has the last word over snapping.
    const Point clamped = TaskDuplicator::duplicatePosition({950, 950}, {1000, 1000});
    EXPECT_EQ(clamped.x, 1000 - 156);
    EXPECT_EQ(clamped.y, 1000 - 140);
}

TEST(TaskDuplicatorTest, VisualizationCopiesGetVersionedNamesAndTheirOwnId) {
    AnalyticsTask chart = placedTask("3", TaskType::visualization, "Task003");
    chart.inputData = R"({"visualizationId":"3","visualizationName":"Revenue","config":{"chartType":"bar"}})";
    Counter names;
    // The version is built on the visualizationName in the input, not on the task's name Task003.
    // Revenue and Revenue v2 are taken, which leaves Revenue v3.
    const std::vector<std::string> inUse{"Task003", "Revenue", "Revenue v2"};
    const AnalyticsTask copy = TaskDuplicator::duplicateTask(inUse, std::ref(names), chart, {2000, 2000},
                                                             [] { return std::string("200"); });
    EXPECT_EQ(copy.name, "Revenue v3");
    EXPECT_EQ(copy.inputData, R"({"visualizationId":"200","visualizationName":"Revenue v3","config":{"chartType":"bar"}})");
    EXPECT_EQ(TaskDuplicator::resolveVisualizationDuplicateName(inUse, "Task009", "Task007"), "Task009");
    EXPECT_EQ(TaskDuplicator::resolveVisualizationDuplicateName(inUse, "Task009", " "), "Task009");
    // Input that does not parse is copied as it stands, with no id or name written into it.
    chart.inputData = "not json";
    EXPECT_EQ(TaskDuplicator::duplicateTask(inUse, std::ref(names), chart, {2000, 2000}).inputData, "not json");
    std::vector<AnalyticsTask> tasks{placedTask("3", TaskType::visualization, " Task003 ")};
    tasks[0].inputData = R"({"name":" Sales "})";
    EXPECT_EQ(TaskDuplicator::namesInUse(tasks), (std::vector<std::string>{"Task003", "Sales"}));
}

TEST(TaskDuplicatorTest, TheCopyIsWiredFromBothUpstreamTasksAndNothingDownstream) {
    std::vector<AnalyticsTask> tasks{placedTask("a", TaskType::openTable, "A"), placedTask("b", TaskType::openTable, "B"),
                                     placedTask("j", TaskType::joinTable, "J"), placedTask("x", TaskType::sortData, "X")};
    // The join lists just a as its input, while the connectors also hold b. The copy must get
    // both, so the connectors have to be read as well.
    tasks[2].inputConnections = {"a"};
    std::vector<TaskConnection> connectors{TaskConnection("a", "j", 1), TaskConnection("b", "j", 2),
                                           TaskConnection("j", "x", 3)};
    AnalyticsTask copy = placedTask("c", TaskType::joinTable, "C");
    TaskDuplicator::applyDuplicate(tasks, connectors, copy, tasks[2]);
    ASSERT_EQ(tasks.size(), 5u);
    EXPECT_EQ(tasks[4].inputConnections, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(tasks[0].outputConnections, std::vector<std::string>{"c"});
    EXPECT_EQ(tasks[1].outputConnections, std::vector<std::string>{"c"});
    ASSERT_EQ(connectors.size(), 5u);
    EXPECT_EQ(connectors[3].sourceTaskId, "a");
    EXPECT_EQ(connectors[3].color, tasks[0].color);
    EXPECT_EQ(connectors[4].sourceTaskId, "b");
    for (const auto& connector : connectors) EXPECT_NE(connector.sourceTaskId, "c");
}

}  // namespace
}  // namespace fernhollow
