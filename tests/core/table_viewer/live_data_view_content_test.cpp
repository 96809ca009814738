/*
 * Checks what the pane shows for one task. The resolver takes the task, the mode, the open
 * project's path and, for charts, the upstream table, and gives back a table, a chart or a
 * message; a table or chart comes with a subtitle and a viewer key. A second group finds that
 * upstream table from the task's input connections, and a last one turns a ratio or a drag into a
 * canvas height. Tasks are built in memory, and the project paths are plain text for which no test
 * creates a file.
 */
#include <gtest/gtest.h>

#include "core/table_viewer/live_data_view_content.h"
#include "core/visualization/visualization_flow_task_config.h"

namespace fernhollow {
namespace {

// The titles, viewer keys and default table name expected below contain the fixed id t1 and name
// Task002, so changing either here breaks those literals.
AnalyticsTask task(const std::string& type, TaskStatus status, const std::string& inputData = {}) {
    AnalyticsTask t("t1", type, "", 0, "Task002", {});
    t.status = status;
    t.inputData = inputData;
    return t;
}

TEST(LiveDataViewContentTest, ThePaneShowsATableOnlyForAReadyTask) {
    const std::optional<std::string> db = std::string("/p/a.qxj");
    // With no task selected a null pointer is valid input and yields the prompt.
    EXPECT_EQ(LiveDataViewContent::resolve(nullptr, AppMode::Fernhollow, db, true).message,
              "Add a task to preview it, or right-click a task and choose Preview Live Data.");
    // An Open Table task needs no run: notProcessed with a table name in its input is enough to
    // show that table, while the Sort tasks below depend on their status.
    const auto open = task("Open Table", TaskStatus::notProcessed, "Sales 2024");
    const auto shown = LiveDataViewContent::resolve(&open, AppMode::Fernhollow, db, false);
    EXPECT_EQ(shown.table, "Sales 2024");
    EXPECT_EQ(shown.title, "Live Data View \u2014 Task002");
    EXPECT_EQ(shown.subtitle, "Table: Sales 2024");
    // The key joins task id, status and table name, so a change in one of them gives a different
    // key.
    EXPECT_EQ(shown.viewerKey, "live_data_t1_TaskStatus.notProcessed_Sales 2024");
    const auto failed = task("Sort Data", TaskStatus::failed);
    EXPECT_EQ(LiveDataViewContent::resolve(&failed, AppMode::Fernhollow, db, false).message,
              "This task has not completed successfully. Run the task to view its data.");
    const auto done = task("Sort Data", TaskStatus::completed);
    EXPECT_EQ(LiveDataViewContent::resolve(&done, AppMode::Fernhollow, db, false).table, "Task002");
    // The path is present but empty, which counts as no open project even though the task itself
    // is ready.
    EXPECT_EQ(LiveDataViewContent::resolve(&done, AppMode::Fernhollow, std::string(), false).message,
              "No Fernhollow project is open.");
    // A re-run gives a new key, so the pane opens a fresh viewer.
    EXPECT_NE(LiveDataViewContent::resolve(&done, AppMode::Fernhollow, db, false).viewerKey,
              LiveDataViewContent::resolve(&open, AppMode::Fernhollow, db, false).viewerKey);
}

// In ACL mode the pane shows the ACL table of the task, read from the open project's data file.
TEST(LiveDataViewContentTest, InAclModeThePaneShowsTheTaskTableOfTheOpenProject) {
    const std::optional<std::string> acl = std::string("/p/Audit.ACL");
    const auto open = task("Open Table", TaskStatus::notProcessed, "Vendors");
    // The project database path is nullopt here and the table is shown all the same: in this mode
    // the last argument decides whether a project is open.
    const auto shown = LiveDataViewContent::resolve(&open, AppMode::ACL_Analytics, std::nullopt, false, std::nullopt, acl);
    EXPECT_EQ(shown.table, "Vendors");
    EXPECT_EQ(shown.aclProjectPath, acl);
    EXPECT_FALSE(shown.message);
    EXPECT_EQ(shown.subtitle, "Table: Vendors");
    // The acl part keeps this key apart from the one the same task has in the other mode, so
    // switching modes changes the key.
    EXPECT_EQ(shown.viewerKey, "live_data_acl_t1_TaskStatus.notProcessed_Vendors");
    auto sort = task("Sort Data", TaskStatus::completed);
    // An assigned outputTableName wins over the name Task002 that the helper passed in.
    sort.outputTableName = "Sorted";
    EXPECT_EQ(LiveDataViewContent::resolve(&sort, AppMode::ACL_Analytics, std::nullopt, false, std::nullopt, acl).table,
              "Sorted");
    // A path made of blanks must behave like an absent one, and the table stays unset so that the
    // message stands alone.
    for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>(" ")}) {
        const auto content = LiveDataViewContent::resolve(&open, AppMode::ACL_Analytics, std::nullopt, false, std::nullopt, none);
        EXPECT_EQ(content.message, "No ACL project is open.");
        EXPECT_FALSE(content.table);
    }
    // The own mode does not read ACL files.
    EXPECT_FALSE(LiveDataViewContent::resolve(&open, AppMode::Fernhollow, std::string("/p/a.qxj"), false, std::nullopt, acl)
                     .aclProjectPath);
}

// Serialises a real configuration into the task's input text, so the tests follow the same format
// the resolver parses. The id v7 reappears at the end of the viewer key. With the default empty
// sourceTable the chart has no table of its own, and the source must come from the caller.
std::string chartTask(const std::string& name, const std::string& category, const std::string& sourceTable = "") {
    VisualizationFlowTaskConfig config;
    config.visualizationId = "v7";
    config.visualizationName = name;
    config.config = VisualizationConfig(sourceTable);
    config.config.categoryField = category;
    config.config.valueField = "amount";
    return config.toInputData();
}

// A completed Visualization task shows its chart on the upstream table; each missing piece gets its
// message, in the order the pane checks them.
TEST(LiveDataViewContentTest, AReadyVisualizationTaskDrawsItsChartOnItsSource) {
    const std::optional<std::string> db = std::string("/p/a.qxj");
    const auto viz = task("Visualization", TaskStatus::completed, chartTask("Spend", "vendor"));
    // The blanks around Ledger are trimmed before the name reaches the chart, the subtitle and the
    // key, which is why the later call without blanks yields the same key.
    const auto shown = LiveDataViewContent::resolve(&viz, AppMode::Fernhollow, db, false, std::string(" Ledger "));
    // The next lines dereference the chart, so the test has to stop here when it is absent.
    ASSERT_TRUE(shown.chart);
    EXPECT_EQ(shown.chart->sourceTable, "Ledger");
    EXPECT_EQ(shown.chart->categoryField, "vendor");
    EXPECT_EQ(shown.subtitle, "Source: Ledger");
    EXPECT_FALSE(shown.table);
    EXPECT_FALSE(shown.message);
    EXPECT_EQ(shown.viewerKey, "live_viz_t1_TaskStatus.completed_Ledger_v7");
    // The same task read twice is the same chart (no fresh id per rebuild).
    EXPECT_EQ(LiveDataViewContent::resolve(&viz, AppMode::Fernhollow, db, false, std::string("Ledger")).viewerKey,
              shown.viewerKey);

    struct Case {
        AnalyticsTask task;
        AppMode mode;
        std::optional<std::string> dbPath;
        std::optional<std::string> source;
        std::string message;
    };
    // Each row is a complete setup with one piece spoiled, so its message can be traced to that
    // piece. The row whose source is two blanks, for example, keeps mode, path and chart fields
    // valid; its chart names no table either, so no fallback hides the gap.
    const std::vector<Case> cases = {
        {viz, AppMode::ACL_Analytics, db, "Ledger", "Visualization Live Data View is only available in Fernhollow mode."},
        {viz, AppMode::Fernhollow, std::string(), "Ledger", "No Fernhollow project is open."},
        {task("Visualization", TaskStatus::completed, ""), AppMode::Fernhollow, db, "Ledger",
         "This Visualization task is not configured. Open the task editor to set it up."},
        {task("Visualization", TaskStatus::completed, chartTask(" ", "vendor")), AppMode::Fernhollow, db, "Ledger",
         "This Visualization task is not configured. Open the task editor to set it up."},
        {task("Visualization", TaskStatus::completed, chartTask("Spend", "")), AppMode::Fernhollow, db, "Ledger",
         "This Visualization is missing required chart fields. Open the task editor to finish setup."},
        {viz, AppMode::Fernhollow, db, std::string("  "),
         "Connect this Visualization to an upstream table and run the flow."},
        {task("Visualization", TaskStatus::failed, chartTask("Spend", "vendor")), AppMode::Fernhollow, db, "Ledger",
         "This task has not completed successfully. Run the task to view its data."},
    };
    for (const auto& c : cases) {
        const auto content = LiveDataViewContent::resolve(&c.task, c.mode, c.dbPath, false, c.source);
        EXPECT_EQ(content.message, c.message) << c.message;
        EXPECT_FALSE(content.chart) << c.message;
    }
    // Without the page's answer the chart's own source table serves.
    const auto own = task("Visualization", TaskStatus::completed, chartTask("Spend", "vendor", "Vendors"));
    EXPECT_EQ(LiveDataViewContent::resolve(&own, AppMode::Fernhollow, db, false).chart->sourceTable, "Vendors");
}

TEST(LiveDataViewContentTest, AVisualizationReadsTheTableOfTheTaskOnItsFirstInput) {
    auto viz = task("Visualization", TaskStatus::completed, chartTask("Spend", "vendor", "Old"));
    AnalyticsTask open("o1", "Open Table", "", 0, "Task001", {});
    // For an Open Table the source is the table it opens, Sales 2024, and not its own name
    // Task001.
    open.inputData = "Sales 2024";
    AnalyticsTask sort("s1", "Sort Data", "", 0, "Task003", {});
    sort.outputTableName = "Task003";
    viz.inputConnections = {"o1"};
    EXPECT_EQ(LiveDataViewContent::visualizationSource(viz, {open, sort, viz}, AppMode::Fernhollow), "Sales 2024");
    viz.inputConnections = {"s1"};
    EXPECT_EQ(LiveDataViewContent::visualizationSource(viz, {open, sort, viz}, AppMode::Fernhollow), "Task003");
    // The id matches no task in the list, so the table stored in the chart's configuration, Old,
    // is used instead.
    viz.inputConnections = {"gone"};
    EXPECT_EQ(LiveDataViewContent::visualizationSource(viz, {open, sort, viz}, AppMode::Fernhollow), "Old");
    // Clearing the input removes the stored table as well, and the connection still matches
    // nothing, so no source is left.
    viz.inputData.clear();
    EXPECT_EQ(LiveDataViewContent::visualizationSource(viz, {viz}, AppMode::Fernhollow), std::nullopt);
}

// Of the total height 6 units are set aside, which leaves 500 of 506 to divide. A ratio of 0.95 is
// held at 0.8 and gives 400; 0.1 is raised to 0.2 and gives 100.
TEST(LiveDataViewContentTest, TheSplitKeepsTheCanvasBetweenAFifthAndFourFifths) {
    EXPECT_DOUBLE_EQ(LiveDataViewSplit::canvasHeight(506, 0.95, std::nullopt), 400);
    EXPECT_DOUBLE_EQ(LiveDataViewSplit::canvasHeight(506, 0.1, std::nullopt), 100);
    // A height in the third argument takes precedence over the ratio: 0.5 alone would give 250,
    // but 450 is used and then capped at 400.
    EXPECT_DOUBLE_EQ(LiveDataViewSplit::canvasHeight(506, 0.5, 450.0), 400);
    EXPECT_DOUBLE_EQ(LiveDataViewSplit::canvasHeight(6, 0.5, std::nullopt), 0);
    // With a total of 6 nothing is left to divide, so a drag has no ratio to report; at 506 the
    // same step is 250 / 500 = 0.5.
    EXPECT_EQ(LiveDataViewSplit::ratioForDrag(6, 10), std::nullopt);
    EXPECT_DOUBLE_EQ(*LiveDataViewSplit::ratioForDrag(506, 250), 0.5);
}

}  // namespace
}  // namespace fernhollow
