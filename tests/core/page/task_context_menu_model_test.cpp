/*
 * Checks the menu offered for a task and what switching a task off or on does to the flow. Menu
 * entries are computed from the task's type, status, flags and input together with a separate set
 * of offer flags. The toggle test changes tasks in place within one shared list, so later messages
 * depend on the calls before them and their order must stay.
 */
#include <gtest/gtest.h>

#include "core/page/every_kind_flow.h"
#include "core/page/task_context_menu_model.h"

namespace fernhollow {
namespace {

using testing::placedTask;

// Folds presence, order and enabled state into one comparison: a disabled view_data entry reads
// view_data(off), an enabled one just view_data.
std::vector<std::string> actions(const std::vector<TaskMenuEntry>& entries) {
    std::vector<std::string> list;
    for (const auto& entry : entries) list.push_back(entry.action + (entry.enabled ? "" : "(off)"));
    return list;
}

TEST(TaskContextMenuModelTest, EntriesFollowKindStateAndOffer) {
    AnalyticsTask sort = placedTask("1", TaskType::sortData, "Task001");
    EXPECT_EQ(actions(TaskContextMenuModel::entries(sort, {})),
              (std::vector<std::string>{"edit", "view_data(off)", "preview_live_data", "properties", "toggle_disabled",
                                        "duplicate", "delete"}));
    // The first flag puts run_from_here in front, which shifts view_data from index 1 to 2. With
    // the other flags false the entry is listed but disabled, and its tooltip says why.
    const auto offered = TaskContextMenuModel::entries(sort, {true, false, false});
    EXPECT_EQ(offered.front().action, "run_from_here");
    EXPECT_FALSE(offered.front().enabled);
    EXPECT_EQ(offered.front().tooltip, "All input tasks must be completed (green)");
    EXPECT_EQ(offered[2].tooltip, "Task must be completed to view data");

    AnalyticsTask benford = placedTask("2", TaskType::benfordAnalysis, "Task002");
    EXPECT_EQ(actions(TaskContextMenuModel::entries(benford, {}))[3], "view_results(off)");
    benford.status = TaskStatus::completed;
    EXPECT_EQ(actions(TaskContextMenuModel::entries(benford, {false, false, true}))[3], "view_results");

    AnalyticsTask disabled = placedTask("3", TaskType::extractData, "Task003");
    disabled.isDisabled = true;
    const auto entries = TaskContextMenuModel::entries(disabled, {});
    EXPECT_EQ(entries[4].label, "Enable task");
    EXPECT_EQ(entries.back().labelTone, TaskMenuEntry::Tone::danger);

    AnalyticsTask chart = placedTask("4", TaskType::visualization, "Task004");
    // Completion does not bring view_data back: a visualization has no such entry at all, not even
    // a disabled one.
    chart.status = TaskStatus::completed;
    EXPECT_EQ(actions(TaskContextMenuModel::entries(chart, {})),
              (std::vector<std::string>{"edit", "preview_live_data", "properties", "toggle_disabled", "duplicate",
                                        "delete"}));
}

TEST(TaskContextMenuModelTest, ViewDataNeedsATableToShow) {
    struct Case {
        TaskType type;
        std::string inputData;
        std::optional<std::string> printReport;
        bool expected;
    };
    // An open table qualifies with no input at all. An import needs a source, and PRINT_REPORT
    // also needs report text that is not blank: null and a single space fail, while {} passes.
    // EXCEL passes without a report.
    const std::vector<Case> cases{
        {TaskType::openTable, "", std::nullopt, true},
        {TaskType::importData, "", std::nullopt, false},
        {TaskType::importData, "PRINT_REPORT", std::nullopt, false},
        {TaskType::importData, "PRINT_REPORT", " ", false},
        {TaskType::importData, "PRINT_REPORT", "{}", true},
        {TaskType::importData, "EXCEL", std::nullopt, true},
        {TaskType::summarize, "x", std::nullopt, false},
    };
    for (const auto& c : cases) {
        AnalyticsTask task = placedTask("1", c.type, "T");
        task.inputData = c.inputData;
        task.printReportJson = c.printReport;
        EXPECT_EQ(TaskContextMenuModel::canViewData(task), c.expected) << task.type << " " << c.inputData;
    }
    const AnalyticsTask import = placedTask("1", TaskType::importData, "Pull");
    EXPECT_EQ(TaskContextMenuModel::entries(import, {})[1].tooltip, "Configure import settings first");
    EXPECT_EQ(TaskContextMenuModel::deleteQuestion(import), "Are you sure you want to delete \"Pull\"?");
}

TEST(TaskDisableToggleTest, DisablingCountsTheBlockedTasksOfTheWholeFlow) {
    std::vector<AnalyticsTask> tasks{placedTask("a", TaskType::openTable, "A"), placedTask("b", TaskType::sortData, "B"),
                                     placedTask("c", TaskType::sortData, "C"), placedTask("d", TaskType::sortData, "D"),
                                     placedTask("e", TaskType::openTable, "E"), placedTask("f", TaskType::sortData, "F")};
    const std::vector<TaskConnection> connectors{TaskConnection("a", "b", 0), TaskConnection("b", "c", 0),
                                                 TaskConnection("c", "d", 0), TaskConnection("e", "f", 0)};
    tasks[0].status = TaskStatus::completed;
    MessageBar bar = TaskDisableToggle::toggle(tasks[0], tasks, connectors);
    EXPECT_EQ(bar.text, "\"A\" disabled — 3 downstream task(s) will not run");
    EXPECT_EQ(bar.kind, MessageBarKind::warning);
    EXPECT_EQ(tasks[0].status, TaskStatus::notProcessed);
    // The count covers the blocked tasks of the whole flow, not just those below E: A is still
    // disabled and blocks B, C and D, and E adds F, which makes 4.
    EXPECT_EQ(TaskDisableToggle::toggle(tasks[4], tasks, connectors).text, "\"E\" disabled — 4 downstream task(s) will not run");
    // Enabling A again leaves it notProcessed; the completed status it lost when disabled is not
    // restored.
    EXPECT_EQ(TaskDisableToggle::toggle(tasks[0], tasks, connectors).text, "\"A\" enabled");
    EXPECT_EQ(tasks[0].status, TaskStatus::notProcessed);
    // Without connectors nothing lies downstream, so the message drops the count instead of giving
    // 0.
    EXPECT_EQ(TaskDisableToggle::toggle(tasks[3], tasks, {}).text, "\"D\" disabled — it will not run");
}

}  // namespace
}  // namespace fernhollow
