#include <gtest/gtest.h>

#include "../run_control/run_control_fixture.h"
#include "core/table_viewer/live_data_follow.h"

namespace fernhollow {
namespace {

using testing::flowTask;

// Open -> Extract -> Sort, and an Export below the Sort: the flow the steps read.
class LiveDataFollowTest : public ::testing::Test {
protected:
    LiveDataFollowTest() {
        tasks = {flowTask("open", "Open Table", 0), flowTask("extract", "Extract Data", 100),
                 flowTask("sort", "Sort Data", 200), flowTask("export", "Export to Excel", 300)};
        tasks[0].inputData = "Ledger";
        connections = {{"open", "extract", 0}, {"extract", "sort", 0}, {"sort", "export", 0}};
        on.enabled = true;
        on.liveUpdate = true;
    }
    LiveDataFlow flow(AppMode mode = AppMode::Fernhollow) const { return {tasks, connections, mode}; }
    AnalyticsTask& task(const std::string& id) { return testing::byId(tasks, id); }

    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;
    LiveDataViewSettings on;
    LiveDataFollow follow;
};

TEST_F(LiveDataFollowTest, PlacedTasksAreFollowedExceptFileExportsAndOnlyWhileLiveUpdateIsOn) {
    struct Case {
        const char* type;
        bool followed;
    };
    for (const Case& c : {Case{"Extract Data", true}, Case{"Summarize", true}, Case{"Export to Excel", false},
                          Case{"Export to Delimited", false}, Case{"Export to PNG", false}}) {
        tasks.push_back(flowTask("new", c.type, 400));
        follow.clear();
        follow.taskAdded(on, flow(), "new");
        EXPECT_EQ(follow.followTaskId() == std::optional<std::string>("new"), c.followed) << c.type;
        tasks.pop_back();
    }
    LiveDataViewSettings off = on;
    off.liveUpdate = false;
    follow.clear();
    follow.taskAdded(off, flow(), "sort");
    follow.taskAdded(on, flow(AppMode::ACL_Analytics), "sort");
    EXPECT_FALSE(follow.followTaskId());
    follow.taskAdded(on, flow(), "sort");
    follow.tasksDeleted({"extract", "sort"});
    EXPECT_FALSE(follow.followTaskId()) << "the follow id goes with its task";
}

TEST_F(LiveDataFollowTest, SwitchingLiveUpdateOnFollowsTheLastTaskThatIsNoExportAndContinues) {
    LiveDataViewSettings settings = on;
    settings.liveUpdate = false;
    auto step = follow.setLiveUpdate(settings, true, flow());
    EXPECT_TRUE(step.settings.liveUpdate);
    EXPECT_TRUE(step.store);
    EXPECT_TRUE(step.continueAfter);
    EXPECT_EQ(follow.followTaskId(), std::optional<std::string>("sort"));  // the export below it is skipped

    // The Continue ran: the followed task completed and becomes the preview.
    EXPECT_FALSE(follow.afterLiveUpdateContinue(step.settings, flow()).store) << "not completed yet";
    task("sort").status = TaskStatus::completed;
    auto after = follow.afterLiveUpdateContinue(step.settings, flow());
    EXPECT_EQ(after.settings.selectedTaskId, std::optional<std::string>("sort"));
    EXPECT_TRUE(after.store);
    EXPECT_FALSE(follow.followTaskId());

    // No Continue with the pane off or in ACL mode.
    settings.enabled = false;
    EXPECT_FALSE(follow.setLiveUpdate(settings, true, flow()).continueAfter);
    settings.enabled = true;
    EXPECT_FALSE(follow.setLiveUpdate(settings, true, flow(AppMode::ACL_Analytics)).continueAfter);
}

TEST_F(LiveDataFollowTest, SwitchingLiveUpdateOffPinsTheFollowedTask) {
    follow.taskAdded(on, flow(), "extract");
    LiveDataViewSettings settings = on;
    settings.selectedTaskId = "open";
    auto step = follow.setLiveUpdate(settings, false, flow());
    EXPECT_FALSE(step.settings.liveUpdate);
    EXPECT_FALSE(step.continueAfter);
    EXPECT_EQ(step.settings.selectedTaskId, std::optional<std::string>("extract"));
    EXPECT_FALSE(follow.followTaskId());
}

TEST_F(LiveDataFollowTest, SavingATaskFollowsLeavesMarksOpenTablesDoneAndContinues) {
    // An Open Table task with a table is done at once and shown.
    auto open = follow.taskSaved(on, flow(), "open");
    EXPECT_TRUE(open.markCompleted);
    EXPECT_EQ(open.settings.selectedTaskId, std::optional<std::string>("open"));
    EXPECT_TRUE(open.store);

    // A task in the middle: Continue runs, the preview stays where it is.
    LiveDataViewSettings settings = on;
    settings.selectedTaskId = "open";
    auto middle = follow.taskSaved(settings, flow(), "extract");
    EXPECT_TRUE(middle.continueAfter);
    EXPECT_FALSE(follow.followTaskId());
    EXPECT_FALSE(follow.afterSaveContinue(settings, flow(), "extract").store);

    // A leaf: followed, and shown after the Continue.
    connections.pop_back();  // the Sort is now the last task of its branch
    auto leaf = follow.taskSaved(settings, flow(), "sort");
    EXPECT_TRUE(leaf.continueAfter);
    EXPECT_EQ(follow.followTaskId(), std::optional<std::string>("sort"));
    auto shown = follow.afterSaveContinue(leaf.settings, flow(), "sort");
    EXPECT_EQ(shown.settings.selectedTaskId, std::optional<std::string>("sort"));
    EXPECT_TRUE(shown.store);
    EXPECT_FALSE(follow.followTaskId());

    // An export is never followed and clears its own follow id; its Continue leaves exports out.
    follow.taskAdded(on, flow(), "sort");
    EXPECT_TRUE(follow.taskSaved(settings, flow(), "export").continueAfter);
    EXPECT_EQ(follow.followTaskId(), std::optional<std::string>("sort"));
    EXPECT_FALSE(follow.afterSaveContinue(settings, flow(), "export").store);

    // Live update off: nothing is followed or run.
    LiveDataViewSettings off = settings;
    off.liveUpdate = false;
    follow.clear();
    auto quiet = follow.taskSaved(off, flow(), "sort");
    EXPECT_FALSE(quiet.continueAfter);
    EXPECT_FALSE(follow.followTaskId());
}

// A table dropped on the canvas: once its Open Table has read the table, a following pane shows it
// and the flow continues from it; the pane's settings are stored whenever the pane is on.
TEST_F(LiveDataFollowTest, ADroppedTableBecomesThePreviewAndTheFlowContinues) {
    follow.taskAdded(on, flow(), "open");
    ASSERT_EQ(follow.followTaskId(), std::optional<std::string>("open"));
    const auto step = follow.openTableConfigured(on, flow(), "open");
    EXPECT_EQ(step.settings.selectedTaskId, std::optional<std::string>("open"));
    EXPECT_TRUE(step.store);
    EXPECT_TRUE(step.continueAfter);
    EXPECT_FALSE(follow.followTaskId()) << "the follow id is used up";

    struct Case {
        const char* what;
        bool enabled, liveUpdate;
        AppMode mode;
        bool selected, store, continues;
    };
    const Case cases[] = {{"pane on, live update off", true, false, AppMode::Fernhollow, false, true, false},
                          {"pane off", false, true, AppMode::Fernhollow, false, false, false},
                          {"ACL mode", true, true, AppMode::ACL_Analytics, true, true, false}};
    for (const Case& c : cases) {
        LiveDataViewSettings settings;
        settings.enabled = c.enabled;
        settings.liveUpdate = c.liveUpdate;
        const auto other = follow.openTableConfigured(settings, flow(c.mode), "open");
        EXPECT_EQ(other.settings.selectedTaskId.has_value(), c.selected) << c.what;
        EXPECT_EQ(other.store, c.store) << c.what;
        EXPECT_EQ(other.continueAfter, c.continues) << c.what;
    }
    // Only an Open Table that knows its table.
    EXPECT_FALSE(follow.openTableConfigured(on, flow(), "sort").store);
    task("open").inputData.clear();
    task("open").outputTableName.clear();
    EXPECT_FALSE(follow.openTableConfigured(on, flow(), "open").store);
}

TEST_F(LiveDataFollowTest, ASavedTaskAffectsThePreviewWhenItIsOrFeedsThePreviewedTask) {
    LiveDataViewSettings settings = on;
    settings.liveUpdate = false;
    struct Case {
        std::optional<std::string> selected;
        const char* saved;
        bool affects;
    };
    for (const Case& c : {Case{std::nullopt, "sort", true}, Case{std::string(""), "sort", true},
                          Case{std::string("sort"), "sort", true}, Case{std::string("sort"), "open", true},
                          Case{std::string("extract"), "sort", false}, Case{std::string("open"), "export", false}}) {
        settings.selectedTaskId = c.selected;
        EXPECT_EQ(follow.savedTaskAffectsPreview(settings, flow(), c.saved), c.affects)
            << c.saved << " with " << c.selected.value_or("<none>");
    }
    settings.liveUpdate = true;
    EXPECT_TRUE(follow.savedTaskAffectsPreview(settings, flow(), "export"));
}

// A deleted preview is replaced by the first surviving task below the deleted ones that is no file
// export, else by the nearest surviving task above it (read before its connectors go, through the
// deleted tasks), else by none; outside the flow view it is left empty.
TEST_F(LiveDataFollowTest, ADeletedPreviewGivesWayToTheFirstTaskBelowElseTheNearestAbove) {
    struct Case {
        const char* preview;
        std::vector<std::string> deleted;
        std::vector<std::string> affected;  // the survivors below, as the model reports them
        bool flowView;
        std::optional<std::string> next;
    };
    const Case cases[] = {
        {"extract", {"extract"}, {"sort", "export"}, true, std::string("sort")},
        {"sort", {"sort"}, {"export"}, true, std::string("extract")},
        {"extract", {"extract", "sort"}, {"export"}, true, std::string("open")},
        {"sort", {"open", "extract", "sort"}, {"export"}, true, std::nullopt},
        {"extract", {"extract"}, {"sort", "export"}, false, std::nullopt},
        {"open", {"sort"}, {"export"}, true, std::string("open")},  // the preview stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preview + std::string(" without ") + std::to_string(c.deleted.size()) + " tasks");
        LiveDataFollow deleting;
        LiveDataViewSettings settings = on;
        settings.selectedTaskId = c.preview;
        deleting.taskAdded(settings, flow(), c.deleted.front());
        deleting.tasksDeleting(settings, flow(), c.deleted);
        const auto gone = [&c](const std::string& id) {
            return std::find(c.deleted.begin(), c.deleted.end(), id) != c.deleted.end();
        };
        std::vector<AnalyticsTask> left;
        for (const auto& t : tasks)
            if (!gone(t.id)) left.push_back(t);
        std::vector<TaskConnection> links;
        for (const auto& link : connections)
            if (!gone(link.sourceTaskId) && !gone(link.targetTaskId)) links.push_back(link);
        const auto step = deleting.afterTasksDeleted(settings, {left, links, AppMode::Fernhollow}, c.deleted,
                                                     c.affected, c.flowView);
        EXPECT_EQ(step.settings.selectedTaskId, c.next);
        EXPECT_FALSE(deleting.followTaskId()) << "the follow id goes with its task";
        EXPECT_EQ(step.continueAfter, c.flowView) << "live update on and tasks left below: Continue";
    }
    // The walk passes a file export by and does not repeat.
    connections.push_back({"export", "sort", 0});
    EXPECT_EQ(LiveDataFollow::upstreamFallbackForDeletedPreview(flow(), "sort", {"sort", "extract"}), "open");
    EXPECT_EQ(LiveDataFollow::upstreamFallbackForDeletedPreview(flow(), "missing", {"missing"}), std::nullopt);
}

}  // namespace
}  // namespace fernhollow
