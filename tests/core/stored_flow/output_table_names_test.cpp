/*
 * Checks how output table names are worked out for a whole flow and for a single task. updateAll
 * follows the input links and rewrites outputTableName in place: some tasks name a table of their
 * own, others take over the name of their upstream. Its optional second argument switches to ACL
 * rules, under which Define Field passes its upstream table on. detectOutputTableName looks at one
 * task without its neighbours and may return no name at all.
 */
#include <gtest/gtest.h>

#include "core/page/every_kind_flow.h"
#include "core/stored_flow/output_table_names.h"

namespace fernhollow {
namespace {

using testing::placedTask;

// Records the link on both tasks, by id, as a loaded flow would hold it. The arguments are
// positions in the vector, not ids, and must be in range.
void connect(std::vector<AnalyticsTask>& tasks, std::size_t from, std::size_t to) {
    tasks[to].inputConnections.push_back(tasks[from].id);
    tasks[from].outputConnections.push_back(tasks[to].id);
}

TEST(OutputTableNamesTest, AChainHandsItsTablesDownstream) {
    std::vector<AnalyticsTask> tasks{placedTask("1", TaskType::openTable, "Task001"),
                                     placedTask("2", TaskType::extractData, "Task002"),
                                     placedTask("3", TaskType::exportToExcel, "Task003")};
    // An Open Table task is named after its inputData, so Vendors wins over the task name. The
    // extract writes a table under its own name, and the export hands on what it received.
    tasks[0].inputData = "Vendors";
    connect(tasks, 0, 1);
    connect(tasks, 1, 2);
    OutputTableNames::updateAll(tasks);
    EXPECT_EQ(tasks[0].outputTableName, "Vendors");
    EXPECT_EQ(tasks[1].outputTableName, "Task002");
    EXPECT_EQ(tasks[2].outputTableName, "Task002");
}

TEST(OutputTableNamesTest, PassThroughTasksFollowTheirUpstreamWhateverTheCanvasOrder) {
    // Canvas order: the last pass-through first, its pass-through upstream next, the source last.
    std::vector<AnalyticsTask> tasks{placedTask("c", TaskType::count, "Task004"),
                                     placedTask("d", TaskType::defineField, "Task003"),
                                     placedTask("s", TaskType::sortData, "Task002"),
                                     placedTask("o", TaskType::openTable, "Task001")};
    tasks[3].inputData = "Ledger";
    connect(tasks, 3, 2);
    connect(tasks, 2, 1);
    connect(tasks, 1, 0);
    // Stale names show that old values are replaced, not taken for custom names. They would also
    // spread if the tasks were handled once in canvas order, because the count at the front would
    // copy its upstream before that was updated.
    for (auto& task : tasks) task.outputTableName = "stale";
    OutputTableNames::updateAll(tasks);
    EXPECT_EQ(tasks[2].outputTableName, "Task002");
    EXPECT_EQ(tasks[1].outputTableName, "Task003");  // Define Field writes a table of its own
    EXPECT_EQ(tasks[0].outputTableName, "Task003");
    // An ACL script's DEFINE FIELD adds its field to the open table.
    OutputTableNames::updateAll(tasks, true);
    // This second run starts from the names of the first. Define Field must give up Task003 for
    // the sort's Task002, and the count behind it has to follow.
    EXPECT_EQ(tasks[1].outputTableName, "Task002");
    EXPECT_EQ(tasks[0].outputTableName, "Task002");
}

TEST(OutputTableNamesTest, CustomNamesMissingUpstreamsAndCycles) {
    std::vector<AnalyticsTask> tasks{placedTask("1", TaskType::extractData, "Task001"),
                                     placedTask("2", TaskType::sortData, "Task002"),
                                     placedTask("3", TaskType::count, "Task003"),
                                     placedTask("4", TaskType::total, "Task004"),
                                     placedTask("5", TaskType::setVariable, "Task005"),
                                     placedTask("6", TaskType::setVariable, "Task006")};
    // Extract and sort start with the same preset name. The extract keeps it as a custom name,
    // while the sort goes back to its task name, Task002.
    tasks[0].outputTableName = "Vendors_Filtered";
    tasks[1].outputTableName = "Vendors_Filtered";
    tasks[3].inputConnections = {"gone"};  // names no task: no table, never the first task's
    tasks[3].outputTableName = "stale";
    connect(tasks, 4, 5);  // a cycle of two pass-through tasks ends without looping
    connect(tasks, 5, 4);
    OutputTableNames::updateAll(tasks);
    EXPECT_EQ(tasks[0].outputTableName, "Vendors_Filtered");
    EXPECT_EQ(tasks[1].outputTableName, "Task002");
    // A count with no input has no table to report on, so its name is empty and does not fall back
    // to Task003.
    EXPECT_EQ(tasks[2].outputTableName, "");
    EXPECT_EQ(tasks[3].outputTableName, "");
    EXPECT_EQ(tasks[4].outputTableName, "");
}

// An import's table is the one its wizard was told to write; a connection made, or a reopen,
// must not send it to a table named after its file.
TEST(OutputTableNamesTest, AnImportKeepsTheTableItsWizardNamedAndHandsItOn) {
    std::vector<AnalyticsTask> tasks{placedTask("i", TaskType::importData, "Task001"),
                                     placedTask("c", TaskType::count, "Task002"),
                                     placedTask("u", TaskType::importData, "Task003")};
    tasks[0].inputData = "CSV|/data/mth_copy.csv|,";
    tasks[0].outputTableName = "cp_task";
    connect(tasks, 0, 1);
    // The ACL pass runs on the result of the first pass, so the import's name has to survive
    // repeated updates as well as both modes.
    for (bool acl : {false, true}) {
        OutputTableNames::updateAll(tasks, acl);
        EXPECT_EQ(tasks[0].outputTableName, "cp_task");
        EXPECT_EQ(tasks[1].outputTableName, "cp_task");
        EXPECT_EQ(tasks[2].outputTableName, "");  // unnamed: its generator picks the file's name
    }
}

TEST(OutputTableNamesTest, DetectedTablesInAclMode) {
    struct Case {
        TaskType type;
        std::string inputData, exportFilename, outputTableName;
        // An absent value means that no table was detected, which is different from an empty name.
        std::optional<std::string> expected;
    };
    // Only the last extension is cut, so out.v2.csv gives out.v2. A blank export name falls back
    // to the task name, and surrounding blanks are trimmed from table names. A comment task
    // normally yields nothing, but a name already set on it is used: " Kept " gives Kept.
    const std::vector<Case> cases{
        {TaskType::exportToDelimited, "", "out.v2.csv", "", "out.v2"},
        {TaskType::exportToExcel, "", "  ", "", "Task001"},
        {TaskType::exportToExcel, "", "plain", "", "plain"},
        {TaskType::comments, "", "", "", std::nullopt},
        {TaskType::defineField, "", "", "", std::nullopt},
        {TaskType::openTable, "  Sales ", "", "", "Sales"},
        {TaskType::openTable, "", "", "", std::nullopt},
        {TaskType::setVariable, "", "", "", "Task001"},
        {TaskType::comments, "", "", " Kept ", "Kept"},
    };
    for (const auto& c : cases) {
        AnalyticsTask task = placedTask("1", c.type, "Task001");
        task.inputData = c.inputData;
        task.exportFilename = c.exportFilename;
        task.outputTableName = c.outputTableName;
        EXPECT_EQ(OutputTableNames::detectOutputTableName(task), c.expected) << task.type;
    }
}

}  // namespace
}  // namespace fernhollow
