/*
 * Exercises the flow model: naming, connecting, inserting, deleting, undo steps and observer
 * events. The tests drive it through a RecordingModel, whose lists gather the recorded steps and
 * the notices; where one operation is to be counted, the lists are cleared after the setup or
 * their size is noted first. A connector is held twice, in the connection list and in the input
 * and output lists of the tasks at its ends, and several tests check both. Recorded steps are
 * handed back through revertStep and applyStep, so undo and redo run on what an operation really
 * stored.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/flow_canvas/flow_geometry.h"
#include "core/flow_canvas/flow_model.h"
#include "flow_canvas_fixture.h"

namespace fernhollow {
namespace {

using testing::RecordingModel;
using testing::makeTask;
using Names = std::vector<std::pair<std::string, std::string>>;

// The counter holds the next number to try, and a number found anywhere inside a task's name
// counts as used. Renaming the task to MyTask012b therefore pushes the next name to Task013 and
// the counter to 14.
TEST(FlowModelNamingTest, NamesSkipEveryTaskNumberInUse) {
    RecordingModel flow;
    const std::string first = flow.add("Sort Data");
    EXPECT_EQ(flow.task(first).name, "Task001");
    EXPECT_EQ(flow.model.taskCounter(), 2);

    flow.model.editTask(first, [](AnalyticsTask& t) { t.name = "MyTask012b"; });
    EXPECT_EQ(flow.model.generateTaskName(), "Task013");
    EXPECT_EQ(flow.model.taskCounter(), 14);

    FlowState big;
    big.taskCounter = 1000;
    flow.model.restore(big);
    // Three digits are a minimum width, not a limit: 1000 is written in full.
    EXPECT_EQ(flow.model.generateTaskName(), "Task1000");
}

TEST(FlowModelNamingTest, NewTasksStartWithTheirKindsDefaults) {
    RecordingModel flow;
    const std::string sample = flow.add("Sample");
    EXPECT_EQ(flow.task(sample).inputData, "Random Rows|100|");
    EXPECT_EQ(flow.task(sample).outputTableName, flow.task(sample).name);
    // Open Table starts without an output table, unlike Sample and Import Data, whose output table
    // takes the task's own generated name.
    EXPECT_EQ(flow.task(flow.add("Open Table")).outputTableName, "");
    EXPECT_EQ(flow.task(flow.add("Import Data")).outputTableName, "Task003");
    // An empty id means that no task was added, so there is nothing to look up afterwards.
    EXPECT_EQ(flow.add("Python"), "");
    const std::string table = flow.model.addTableTask("Vendors", {10, 10});
    EXPECT_EQ(flow.task(table).inputData, "Vendors");
    EXPECT_EQ(flow.task(table).outputTableName, "Vendors");
}

TEST(FlowModelNamingTest, IdsStayUniqueWithinOneMillisecond) {
    RecordingModel flow;
    const std::string a = flow.add("Sort Data");
    const std::string b = flow.add("Sort Data");
    // The second id is the first plus one, so two tasks added in the same instant cannot share
    // one. Event texts further down rely on these values too.
    EXPECT_EQ(a, "1000");
    EXPECT_EQ(b, "1001");
}

TEST(FlowModelConnectTest, DrawnConnectionsFollowTheRules) {
    RecordingModel flow;
    const std::string a = flow.add("Open Table"), b = flow.add("Sort Data");
    EXPECT_EQ(flow.model.connectByDrag(a, b), ConnectOutcome::connected);
    EXPECT_EQ(flow.task(a).outputConnections, std::vector<std::string>{b});
    EXPECT_EQ(flow.task(b).inputConnections, std::vector<std::string>{a});
    // A duplicate is turned down silently, while the backward connector below posts an error. That
    // is why one notice is expected after both attempts.
    EXPECT_EQ(flow.model.connectByDrag(a, b), ConnectOutcome::duplicate);
    EXPECT_EQ(flow.model.connectByDrag(b, a), ConnectOutcome::refused);
    // Stops the test here when the list is empty, since the next lines index its first element.
    ASSERT_EQ(flow.notices.size(), 1u);
    EXPECT_EQ(flow.notices[0].level, NoticeLevel::error);
    EXPECT_EQ(flow.notices[0].text, "Invalid connection: Cannot connect a task back to its source.");
    EXPECT_EQ(flow.steps.size(), 3u);  // two tasks, one connector
    EXPECT_EQ(flow.model.connections().size(), 1u);
}

// An Append keeps its inputs in inputData as ids joined by commas and closed with a bar. The order
// is that of connecting, not of creation: b is connected first and stays first, whichever of the
// two connect calls is used. Deleting a connector takes its id out again.
TEST(FlowModelConnectTest, EveryNewConnectionExtendsAnAppendsInputOrder) {
    RecordingModel flow;
    const std::string a = flow.add("Open Table"), b = flow.add("Open Table"), append = flow.add("Append");
    flow.model.connectByDrag(b, append);
    flow.model.connectTasks(a, append);  // the program's path too
    EXPECT_EQ(flow.task(append).inputData, b + "," + a + "|");
    flow.model.deleteConnector({b, append});
    EXPECT_EQ(flow.task(append).inputData, a + "|");
}

TEST(FlowModelConnectTest, ProgramConnectionsRespectInputCapacity) {
    RecordingModel flow;
    const std::string a = flow.add("Open Table"), b = flow.add("Open Table"), sort = flow.add("Sort Data");
    EXPECT_TRUE(flow.model.connectTasks(a, sort));
    // A Sort Data takes one input, so the second connection is refused with false even though no
    // drag is involved.
    EXPECT_FALSE(flow.model.connectTasks(b, sort));
}

TEST(FlowModelStepTest, ConnectorDeletionIsOneUndoableStep) {
    RecordingModel flow;
    const std::string a = flow.add("Open Table"), b = flow.add("Sort Data");
    flow.model.connectByDrag(a, b);
    const std::size_t before = flow.steps.size();
    flow.model.deleteConnector({a, b});
    ASSERT_EQ(flow.steps.size(), before + 1);
    EXPECT_TRUE(flow.task(a).outputConnections.empty());
    // Undo has to restore both records of the connector: the connection list and the id lists of
    // the tasks at its ends.
    flow.model.revertStep(flow.steps.back());
    EXPECT_TRUE(flow.model.hasConnector({a, b}));
    EXPECT_EQ(flow.task(b).inputConnections, std::vector<std::string>{a});
}

TEST(FlowModelStepTest, PickerCompletionIsOneStepPlacedOnTheAnchor) {
    RecordingModel flow;
    const std::string a = flow.add("Open Table", {100, 100});
    flow.steps.clear();
    // The given point is where the new task's input anchor should lie, so the position is (403 -
    // 3, 359 - 59) = (400, 300). The rectangle bounds where the tile may go.
    const std::string added = flow.model.addConnectedTask(a, *TaskPalette::find("Sort Data"), {403, 359}, FlowRect{0, 0, 1200, 800});
    EXPECT_EQ(flow.task(added).position, (Point{400, 300}));
    EXPECT_TRUE(flow.model.hasConnector({a, added}));
    // The new task and its connector share one step, so a single undo removes both and a single
    // redo brings both back.
    ASSERT_EQ(flow.steps.size(), 1u);
    flow.model.revertStep(flow.steps[0]);
    EXPECT_EQ(flow.model.tasks().size(), 1u);
    EXPECT_TRUE(flow.model.connections().empty());
    flow.model.applyStep(flow.steps[0]);
    EXPECT_TRUE(flow.model.hasConnector({a, added}));

    // The corner lies on the source's tile: the new task goes the nearest free row down instead.
    const std::string corner = flow.model.addConnectedTask(a, *TaskPalette::find("Sort Data"), {2, 40}, FlowRect{0, 0, 1200, 800});
    // The anchor asks for (-1, -19), which the bounds turn into (0, 0). That overlaps the source
    // at (100, 100), as would a tile 180 lower, so the second row down, 360, is taken.
    EXPECT_EQ(flow.task(corner).position, (Point{0, 360}));
    // Released on the tile just added there: the row below it is the nearest free one.
    const std::string onTop = flow.model.addConnectedTask(a, *TaskPalette::find("Sort Data"), {403, 359}, FlowRect{0, 0, 1200, 800});
    EXPECT_EQ(flow.task(onTop).position, (Point{400, 480}));
    // Selecting with the new tile's own rectangle finds one task, the new one itself, so it covers
    // no neighbour.
    EXPECT_EQ(flow_geometry::tasksInRect(flow.model.tasks(), flow_geometry::tileRect(flow.task(onTop).position)).size(), 1u);
    const std::string edge = flow.model.addConnectedTask(a, *TaskPalette::find("Sort Data"), {5000, 5000}, FlowRect{0, 0, 1200, 800});
    // Far outside the bounds the tile is held at their lower right corner: 1200 - 156 = 1044 and
    // 800 - 160 = 640.
    EXPECT_EQ(flow.task(edge).position, (Point{1044, 640}));
}

// Between beginStep and endStep the single operations record no steps of their own. Five moves of
// 10 add up to x = 50 under one step that carries the gesture's label.
TEST(FlowModelStepTest, GestureStepsAbsorbTheirOperations) {
    RecordingModel flow;
    const std::string a = flow.add("Sort Data");
    flow.steps.clear();
    flow.model.beginStep("Drag");
    for (int i = 0; i < 5; ++i) flow.model.moveTasks({a}, 10, 0);
    flow.model.endStep();
    ASSERT_EQ(flow.steps.size(), 1u);
    EXPECT_EQ(flow.steps[0].label, "Drag");
    EXPECT_EQ(flow.task(a).position.x, 50);
    flow.model.beginStep("Nothing");
    flow.model.endStep();
    EXPECT_EQ(flow.steps.size(), 1u);  // an empty gesture records nothing
}

TEST(FlowModelInsertTest, InsertionSplitsTheConnectorInOneStep) {
    RecordingModel flow;
    const std::string a = flow.add("Open Table", {0, 0}), b = flow.add("Export to Excel", {600, 0});
    flow.model.connectByDrag(a, b);
    // The target is marked as completed so that the test can see the insertion set it back: its
    // input now comes from another task, and its earlier result no longer stands.
    flow.model.editTask(b, [](AnalyticsTask& t) { t.status = TaskStatus::completed; });
    flow.steps.clear();
    flow.notices.clear();
    const auto result = flow.model.insertTaskOnConnection(*TaskPalette::find("Sort Data"), {300, 80}, {a, b});
    ASSERT_TRUE(result.inserted);
    const AnalyticsTask& middle = flow.task(result.newTaskId);
    // The drop point becomes the tile's centre line at anchor height: 300 - 136 / 2 = 232 and 80 -
    // 59 = 21.
    EXPECT_EQ(middle.position, (Point{232, 21}));
    EXPECT_EQ(flow.connectorNames(), (Names{{"Task001", "Task003"}, {"Task003", "Task002"}}));
    EXPECT_EQ(flow.task(b).status, TaskStatus::notProcessed);
    EXPECT_EQ(flow.steps.size(), 1u);
    ASSERT_FALSE(flow.notices.empty());
    EXPECT_EQ(flow.notices.back().text, "Inserted Task003 between Task001 and Task002");
    // Undoing the one step must also bring back the direct connector that the insertion replaced.
    flow.model.revertStep(flow.steps[0]);
    EXPECT_EQ(flow.connectorNames(), (Names{{"Task001", "Task002"}}));
}

// A task inserted between close tiles goes below them rather than over them, past a tile already
// there too; with room at the drop point it lands centred on it.
TEST(FlowModelInsertTest, AnInsertedTaskCoversNoOtherTile) {
    struct Case {
        const char* name;
        Point target;
        std::optional<Point> beneath;
        Point expected;
    };
    // The target at x = 200 overlaps a tile at x = 232, so the new one moves below it to 0 + 160 =
    // 160. With a third tile at y = 170 that place is taken as well, and it moves on to 170 + 160
    // = 330. The x of the drop stays the same throughout.
    const std::vector<Case> cases = {
        {"room between", {600, 0}, std::nullopt, {232, 21}},
        {"close tiles", {200, 0}, std::nullopt, {232, 160}},
        {"a tile beneath too", {200, 0}, Point{180, 170}, {232, 330}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingModel flow;
        const std::string a = flow.add("Open Table", {0, 0}), b = flow.add("Export to Excel", c.target);
        if (c.beneath) flow.add("Sort Data", *c.beneath);
        flow.model.connectByDrag(a, b);
        const auto result = flow.model.insertTaskOnConnection(*TaskPalette::find("Sort Data"), {300, 80}, {a, b});
        ASSERT_TRUE(result.inserted);
        const AnalyticsTask& middle = flow.task(result.newTaskId);
        EXPECT_EQ(middle.position, c.expected);
        const FlowRect placed = flow_geometry::tileRect(middle.position);
        for (const auto& other : flow.model.tasks()) {
            if (other.id == middle.id) continue;
            const FlowRect tile = flow_geometry::tileRect(other.position);
            // Two tiles overlap only when they cross on both axes. The comparisons are strict, so
            // tiles that merely share an edge pass, as the results 160 and 330 need.
            EXPECT_FALSE(placed.left < tile.right() && tile.left < placed.right() && placed.top < tile.bottom() &&
                         tile.top < placed.bottom())
                << other.name;
        }
    }
}

TEST(FlowModelInsertTest, RefusedInsertionLeavesTheTaskUnconnected) {
    RecordingModel flow;
    const std::string a = flow.add("Benford Analysis"), b = flow.add("Export to PNG");
    flow.model.connectByDrag(a, b);
    // The last argument names the table that the new task opens. The task is created even though
    // the connector cannot be split, and the old connector stays whole.
    const auto result = flow.model.insertTaskOnConnection(*TaskPalette::find("Open Table"), {300, 80}, {a, b}, "Vendors");
    EXPECT_FALSE(result.inserted);
    EXPECT_TRUE(flow.model.hasConnector({a, b}));
    EXPECT_EQ(flow.task(result.newTaskId).inputData, "Vendors");
    EXPECT_EQ(flow.notices.back().level, NoticeLevel::warning);
    EXPECT_EQ(flow.notices.back().text,
              "Cannot insert \"Open Table\" on this connection (Task001 \u2192 Task002).");
}

TEST(FlowModelInsertTest, AJoinInsertedOnAConnectorStillTakesASecondInput) {
    RecordingModel flow;
    const std::string a = flow.add("Open Table"), b = flow.add("Sort Data"), other = flow.add("Open Table");
    flow.model.connectByDrag(a, b);
    const auto result = flow.model.insertTaskOnConnection(*TaskPalette::find("Join Table"), {300, 80}, {a, b});
    ASSERT_TRUE(result.inserted);
    // The insertion uses up one input of the join, the one from a; the second must stay free for a
    // connector drawn later.
    EXPECT_TRUE(flow.task(result.newTaskId).canAcceptInput());
    EXPECT_EQ(flow.model.connectByDrag(other, result.newTaskId), ConnectOutcome::connected);
}

// Deleting a task in the middle connects its upstream task straight to its downstream one. The
// downstream task loses its completed status, because its input has changed, and the whole
// operation is undone as one step.
TEST(FlowModelDeleteTest, DeletingBridgesTheChainInOneStep) {
    RecordingModel flow;
    const std::string a = flow.add("Open Table"), b = flow.add("Sort Data"), c = flow.add("Extract Data");
    flow.model.connectByDrag(a, b);
    flow.model.connectByDrag(b, c);
    flow.model.editTask(c, [](AnalyticsTask& t) { t.status = TaskStatus::completed; });
    flow.steps.clear();
    flow.notices.clear();
    EXPECT_EQ(flow.model.deleteTasks({b}), 1u);
    EXPECT_EQ(flow.connectorNames(), (Names{{"Task001", "Task003"}}));
    EXPECT_EQ(flow.task(c).inputConnections, std::vector<std::string>{a});
    EXPECT_EQ(flow.task(c).status, TaskStatus::notProcessed);
    ASSERT_EQ(flow.steps.size(), 1u);
    ASSERT_FALSE(flow.notices.empty());
    EXPECT_EQ(flow.notices.back().text, "1 task deleted");
    flow.model.revertStep(flow.steps[0]);
    EXPECT_EQ(flow.connectorNames(), (Names{{"Task001", "Task002"}, {"Task002", "Task003"}}));
}

TEST(FlowModelDeleteTest, BridgingRespectsTheTargetsInputCapacity) {
    RecordingModel flow;
    const std::string a = flow.add("Open Table"), x = flow.add("Open Table"), replace = flow.add("Find and Replace"),
                      c = flow.add("Sort Data");
    flow.model.connectByDrag(a, replace);
    flow.model.connectByDrag(x, replace);
    flow.model.connectByDrag(replace, c);
    flow.model.deleteTasks({replace});
    // A Sort Data takes one input: the first upstream task is bridged, the second is not.
    EXPECT_EQ(flow.connectorNames(), (Names{{"Task001", "Task004"}}));
    EXPECT_EQ(flow.task(c).inputConnections.size(), 1u);
}

TEST(FlowModelDeleteTest, RulesAndModeLimitTheBridges) {
    RecordingModel flow;
    const std::string script = flow.add("Do SCRIPT"), extract = flow.add("Extract Data"), sort = flow.add("Sort Data");
    flow.model.editTask(extract, [&](AnalyticsTask&) {});
    // Do SCRIPT -> Extract is refused by the rules, so build the flow as a load would.
    FlowState state = flow.model.state();
    // The state holds each connector twice, so the task lists are filled here to agree with the
    // connection list set below.
    for (auto& task : state.tasks) {
        if (task.id == script) task.outputConnections = {extract};
        if (task.id == extract) task.inputConnections = {script}, task.outputConnections = {sort};
        if (task.id == sort) task.inputConnections = {extract};
    }
    state.connections = {{script, extract, 0}, {extract, sort, 0}};
    flow.model.restore(state);
    // A bridge would join Do SCRIPT to Sort Data, which the connection rules do not allow, so no
    // connector is left.
    flow.model.deleteTasks({extract});
    EXPECT_TRUE(flow.model.connections().empty());

    // With no mode selected nothing is bridged, although a chain of this shape is bridged in the
    // deletion test above.
    RecordingModel unset;
    unset.model.setMode(AppMode::NotSelected);
    const std::string p = unset.add("Open Table"), q = unset.add("Sort Data"), r = unset.add("Sort Data");
    unset.model.connectTasks(p, q);
    unset.model.connectTasks(q, r);
    unset.model.deleteTasks({q});
    EXPECT_TRUE(unset.model.connections().empty());
}

TEST(FlowModelDeleteTest, DeleteAllRestartsTheHistory) {
    RecordingModel flow;
    bool reset = false;
    // Deleting everything is reported through this hook, and the name counter starts again, so the
    // next task is Task001.
    flow.model.hooks().historyReset = [&] { reset = true; };
    flow.add("Sort Data");
    flow.model.deleteAll();
    EXPECT_TRUE(reset);
    EXPECT_TRUE(flow.model.tasks().empty());
    EXPECT_EQ(flow.task(flow.add("Sort Data")).name, "Task001");
}

// Writes each notification as a short text in the order received, so a test can compare the whole
// sequence at once, including repeated or missing events.
struct EventLog : FlowModelObserver {
    std::vector<std::string> events;
    void taskAdded(const std::string& id) override { events.push_back("+task " + id); }
    void taskRemoved(const std::string& id) override { events.push_back("-task " + id); }
    void taskMoved(const std::string& id) override { events.push_back("move " + id); }
    void taskChanged(const std::string& id) override { events.push_back("change " + id); }
    void connectorAdded(const ConnectorId& c) override { events.push_back("+link " + c.sourceTaskId + ">" + c.targetTaskId); }
    void connectorRemoved(const ConnectorId& c) override {
        events.push_back("-link " + c.sourceTaskId + ">" + c.targetTaskId);
    }
};

TEST(FlowModelEventsTest, ObserversHearEachChangeOnce) {
    RecordingModel flow;
    EventLog log;
    flow.model.addObserver(&log);
    const std::string a = flow.add("Open Table"), b = flow.add("Sort Data");
    flow.model.connectByDrag(a, b);
    flow.model.moveTasks({b}, 5, 5);
    flow.model.editTask(b, [](AnalyticsTask& t) { t.isDisabled = true; });
    // A new connector also reports a change of its target, but none of its source.
    EXPECT_EQ(log.events, (std::vector<std::string>{"+task 1000", "+task 1001", "+link 1000>1001", "change 1001",
                                                    "move 1001", "change 1001"}));
    log.events.clear();
    // A step restores the flow as it stood before that step, not just its own difference.
    // Reverting the third step therefore also takes back the later move and the disabling, each of
    // which is reported once.
    flow.model.revertStep(flow.steps[2]);  // back before the connector
    EXPECT_EQ(log.events, (std::vector<std::string>{"-link 1000>1001", "move 1001", "change 1001"}));
    // The log is declared after the model and so is destroyed first; it is removed here so that
    // the model is not left with a pointer to it.
    flow.model.removeObserver(&log);
}

TEST(FlowModelStepTest, ReplacingTheFlowIsOneStep) {
    RecordingModel flow;
    const std::string a = flow.add("Open Table");
    FlowState next = flow.model.state();
    next.tasks[0].name = "Vendors";
    next.tasks.push_back(makeTask("2000", "Sort Data", {300, 0}));
    const std::size_t steps = flow.steps.size();
    // A flow prepared elsewhere is taken over whole: the renamed task and the added one arrive in
    // one step under the given label, and undo reverses both.
    flow.model.replaceFlow(next, "Duplicate task");
    ASSERT_EQ(flow.steps.size(), steps + 1);
    EXPECT_EQ(flow.steps.back().label, "Duplicate task");
    EXPECT_EQ(flow.task(a).name, "Vendors");
    ASSERT_NE(flow.model.task("2000"), nullptr);
    flow.model.revertStep(flow.steps.back());
    EXPECT_EQ(flow.task(a).name, "Task001");
    EXPECT_EQ(flow.model.task("2000"), nullptr);
}

TEST(FlowModelEventsTest, RunStatusesRepaintWithoutAStep) {
    RecordingModel flow;
    EventLog log;
    const std::string a = flow.add("Open Table");
    // Observing starts after the task was added, so the log holds status events only.
    flow.model.addObserver(&log);
    const std::size_t steps = flow.steps.size();
    flow.model.setTaskStatus(a, TaskStatus::inProgress);
    flow.model.setTaskStatus(a, TaskStatus::inProgress);  // unchanged: no repaint
    // An id that no task has is ignored: no event and no step.
    flow.model.setTaskStatus("missing", TaskStatus::failed);
    EXPECT_EQ(flow.task(a).status, TaskStatus::inProgress);
    EXPECT_EQ(log.events, (std::vector<std::string>{"change 1000"}));
    EXPECT_EQ(flow.steps.size(), steps);
    flow.model.removeObserver(&log);
}

}  // namespace
}  // namespace fernhollow
