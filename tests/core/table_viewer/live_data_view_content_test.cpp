#include <gtest/gtest.h>

#include "core/table_viewer/live_data_view_content.h"

namespace fernhollow {
namespace {

AnalyticsTask task(const std::string& type, TaskStatus status, const std::string& inputData = {}) {
    AnalyticsTask t("t1", type, "", 0, "Task002", {});
    t.status = status;
    t.inputData = inputData;
    return t;
}

TEST(LiveDataViewContentTest, ThePaneShowsATableOnlyForAReadyTask) {
    const std::optional<std::string> db = std::string("/p/a.qxj");
    EXPECT_EQ(LiveDataViewContent::resolve(nullptr, AppMode::Fernhollow, db, true).message,
              "Add a task to preview it, or right-click a task and choose Preview Live Data.");
    const auto open = task("Open Table", TaskStatus::notProcessed, "Sales 2024");
    const auto shown = LiveDataViewContent::resolve(&open, AppMode::Fernhollow, db, false);
    EXPECT_EQ(shown.table, "Sales 2024");
    EXPECT_EQ(shown.title, "Live Data View \u2014 Task002");
    EXPECT_EQ(shown.subtitle, "Table: Sales 2024");
    EXPECT_EQ(shown.viewerKey, "live_data_t1_TaskStatus.notProcessed_Sales 2024");
    const auto failed = task("Sort Data", TaskStatus::failed);
    EXPECT_EQ(LiveDataViewContent::resolve(&failed, AppMode::Fernhollow, db, false).message,
              "This task has not completed successfully. Run the task to view its data.");
    const auto done = task("Sort Data", TaskStatus::completed);
    EXPECT_EQ(LiveDataViewContent::resolve(&done, AppMode::Fernhollow, db, false).table, "Task002");
    EXPECT_EQ(LiveDataViewContent::resolve(&done, AppMode::Fernhollow, std::string(), false).message,
              "No Fernhollow project is open.");
    // A re-run gives a new key, so the pane opens a fresh viewer.
    EXPECT_NE(LiveDataViewContent::resolve(&done, AppMode::Fernhollow, db, false).viewerKey,
              LiveDataViewContent::resolve(&open, AppMode::Fernhollow, db, false).viewerKey);
}

TEST(LiveDataViewContentTest, TheSplitKeepsTheCanvasBetweenAFifthAndFourFifths) {
    EXPECT_DOUBLE_EQ(LiveDataViewSplit::canvasHeight(506, 0.95, std::nullopt), 400);
    EXPECT_DOUBLE_EQ(LiveDataViewSplit::canvasHeight(506, 0.1, std::nullopt), 100);
    EXPECT_DOUBLE_EQ(LiveDataViewSplit::canvasHeight(506, 0.5, 450.0), 400);
    EXPECT_DOUBLE_EQ(LiveDataViewSplit::canvasHeight(6, 0.5, std::nullopt), 0);
    EXPECT_EQ(LiveDataViewSplit::ratioForDrag(6, 10), std::nullopt);
    EXPECT_DOUBLE_EQ(*LiveDataViewSplit::ratioForDrag(506, 250), 0.5);
}

}  // namespace
}  // namespace fernhollow
