/*
 * Drives the flow canvas with synthetic mouse, key and drop events on its viewport, then reads the
 * outcome from the model, the scene's tiles and connectors, and the recorded steps. Tests place
 * tasks in the model directly or by a drop, and the view turns canvas points into the pixels where
 * the events are sent. Gestures such as a drag, a picker choice or an automatic layout are also
 * checked to leave exactly one step. Waits stand wherever the picker, the delete dialog or an
 * animation finishes later. Several tests save a screenshot on the way, without checking that it
 * was written.
 */
#include <QApplication>
#include <QScrollBar>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/flow_canvas/connector_curve.h"
#include "core/flow_canvas/flow_geometry.h"
#include "core/flow_canvas/task_palette.h"
#include "support/ui_screenshots.h"
#include "support/gtest_qtry.h"
#include "ui/canvas/canvas_task_strobe.h"
#include "ui/canvas/connection_picker.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_payload.h"
#include "ui/canvas/task_ribbon.h"
#include "ui/canvas/task_tile_item.h"
#include "core/visualization/visualization_flow_task_config.h"

namespace fernhollow::ui {
namespace {

namespace geo = flow_geometry;
using Names = std::vector<std::pair<std::string, std::string>>;

// A window holding the ribbon and the canvas over a model whose ids count up from 1000.
class FlowCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock reads the fixture's field at each call. No test changes that field, so the
        // model sees the same time in every run.
        model.setClock([this] { return now; });
        // Keeps a copy of each recorded step. Tests compare the count before and after a gesture,
        // and the layout test hands the last one back to be reverted.
        model.hooks().stepRecorded = [this](const FlowStep& step) { steps.push_back(step); };
        window.resize(1280, 820);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new TaskRibbon(AppMode::Fernhollow, &window));
        view = new FlowCanvasView(model, &window);
        layout->addWidget(view, 1);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    FlowCanvasScene& scene() { return *view->canvasScene(); }
    QWidget* viewport() { return view->viewport(); }
    // Uses the view's scroll position at the moment of the call, so a pixel worked out before a
    // scroll or layout must not be reused after it.
    QPoint at(Point p) { return view->mapFromScene(QPointF(p.x, p.y)); }
    QPoint at(double x, double y) { return at(Point{x, y}); }
    // Adds straight to the model, without a drop. The type must be one the palette knows, because
    // the result of find() is dereferenced unchecked. Tasks get the names Task001, Task002 and so
    // on in the order they are added, which the connector checks rely on.
    std::string add(const std::string& type, Point position) {
        return model.addTask(*TaskPalette::find(type), position);
    }
    // The id must belong to a task that still exists; the pointer is not checked.
    const AnalyticsTask& task(const std::string& id) { return *model.task(id); }
    // Gives the connections as source and target names in the model's own order, so the tests that
    // compare against it check that order too.
    Names connectorNames() {
        Names names;
        for (const auto& c : model.connections()) names.emplace_back(task(c.sourceTaskId).name, task(c.targetTaskId).name);
        return names;
    }
    // Press on the output point of `source`, move in steps, release at `target` (canvas points).
    void dragConnection(const std::string& source, Point target) {
        const QPoint start = at(geo::outputPointCentre(task(source).position));
        QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
        const QPoint end = at(target);
        // Multiplying before dividing makes the last step land exactly on the end. A drag from x
        // 100 to x 400 passes 150, 200, 250, 300, 350 and 400.
        for (int i = 1; i <= 6; ++i) QTest::mouseMove(viewport(), start + (end - start) * i / 6);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, end);
    }
    // Moves a tile by an offset in viewport pixels. The press is 70 right of and 40 below the
    // tile's corner, well inside it and away from the connection points, so it starts a move and
    // not a connection.
    void dragTile(const std::string& id, QPoint by, Qt::KeyboardModifiers modifiers = {}) {
        const Point p = task(id).position;
        const QPoint start = at(p.x + 70, p.y + 40);
        QTest::mousePress(viewport(), Qt::LeftButton, modifiers, start);
        // Eight small moves instead of one, as a hand would make them: an offset of 280 is covered
        // in steps of 35.
        for (int i = 1; i <= 8; ++i) QTest::mouseMove(viewport(), start + by * i / 8);
        QTest::mouseRelease(viewport(), Qt::LeftButton, modifiers, start + by);
    }
    // Stands in for a real drag, which would run its own event loop. Enter, move and drop are sent
    // in the order Qt delivers them, and the mime data has to outlive all three because the events
    // only point to it.
    void sendDrop(const nlohmann::ordered_json& payload, Point canvasPoint) {
        std::unique_ptr<QMimeData> mime(FlowPayload::toMime(payload, QPoint(0, 0)));
        const QPoint pos = at(canvasPoint);
        QDragEnterEvent enter(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport(), &move);
        QDropEvent drop(QPointF(pos), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport(), &drop);
    }
    void shot(const QString& name) { fernhollow::testing::saveScreenshot(&window, QStringLiteral("canvas"), name); }

    long long now = 1000;
    FlowModel model;
    std::vector<FlowStep> steps;
    // Members are destroyed in reverse order, so the window, which owns the view, goes before the
    // model that the view works on.
    QWidget window;
    FlowCanvasView* view = nullptr;
};

TEST_F(FlowCanvasTest, RibbonDropsPlaceTasksAndSidebarTablesConfigureThem) {
    // The prompt needs both an open project and an empty canvas: it is hidden here, shown once a
    // project is open, and hidden again after the first drop.
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("dragPrompt"))->isVisible());  // no project yet
    view->setProjectOpen(true);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("dragPrompt"))->isVisible());
    shot(QStringLiteral("empty_canvas"));
    sendDrop(TaskRibbon::payloadFor(*TaskPalette::find("Sort Data")), {300, 200});
    ASSERT_EQ(model.tasks().size(), 1u);
    EXPECT_EQ(model.tasks()[0].type, "Sort Data");
    // The drop point becomes the tile's position as it stands, with no offset for where the ribbon
    // entry was held.
    EXPECT_EQ(model.tasks()[0].position, (Point{300, 200}));
    EXPECT_TRUE(scene().tileFor(model.tasks()[0].id)->isVisible());
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("dragPrompt"))->isVisible());

    sendDrop({{"type", "Open Table"}, {"tableName", "Vendors"}}, {40, 500});
    ASSERT_EQ(model.tasks().size(), 2u);
    EXPECT_EQ(model.tasks()[1].inputData, "Vendors");
    sendDrop({{"type", "Visual Flow"}, {"flowName", "Year end"}}, {600, 500});
    EXPECT_EQ(model.tasks().size(), 2u);  // flows are refused
    // One step for each of the two accepted drops; the refused one leaves no step behind.
    EXPECT_EQ(steps.size(), 2u);
}

// A stored visualization dropped from the sidebar arrives configured with its chart once the record
// is read; without a project it gets the default chart; its editor never opens by itself.
TEST_F(FlowCanvasTest, SidebarVisualizationsArriveConfiguredWithTheirStoredChart) {
    QSignalSpy editors(view, &FlowCanvasView::taskEditorRequested);
    std::vector<std::string> asked;
    std::function<void(std::optional<VisualizationRecord>)> answer;
    // The loader only notes the id and keeps the callback, so the test decides when the record
    // arrives and can look at the canvas in between.
    view->setVisualizationLoader([&](const std::string& id, std::function<void(std::optional<VisualizationRecord>)> done) {
        asked.push_back(id);
        answer = std::move(done);
    });
    // The dragged name differs from the stored one on purpose: the name a task ends up with tells
    // whether it came from the payload or from the record.
    const nlohmann::ordered_json payload = {
        {"type", "Visualization"}, {"visualizationId", "1718"}, {"visualizationName", "Dragged name"}};
    // No project open: nothing to read, the default chart under the dragged name.
    sendDrop(payload, {200, 300});
    ASSERT_EQ(model.tasks().size(), 1u);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(model.tasks()[0].name, "Dragged name");
    EXPECT_EQ(VisualizationFlowTaskConfig::tryParse(model.tasks()[0].inputData)->visualizationId, "1718");

    view->setProjectOpen(true);
    sendDrop(payload, {500, 300});
    EXPECT_EQ(asked, std::vector<std::string>{"1718"});
    EXPECT_EQ(model.tasks().size(), 1u);  // placed once the record is read
    const VisualizationConfig chart =
        VisualizationConfig("Ledger").copyWith({.chartType = VisualizationChartType::bar, .categoryField = "vendor",
                                                .valueField = "amount"});
    const VisualizationRecord record = VisualizationRecord::fromConfig(
        chart, "1718", "Ledger", "Ledger", VisualizationCreationSource::manualSource(), {}, {});
    VisualizationRecord named = record;
    // Renamed after the record was built, so the checks below show that the stored name replaces
    // the dragged one, both on the task and in its configuration.
    named.name = "Spend by vendor";
    answer(named);
    ASSERT_EQ(model.tasks().size(), 2u);
    const AnalyticsTask& placed = model.tasks()[1];
    EXPECT_EQ(placed.type, "Visualization");
    EXPECT_EQ(placed.name, "Spend by vendor");
    // The task appears where the drop was made, although it was placed only when the record came.
    EXPECT_EQ(placed.position, (Point{500, 300}));
    EXPECT_EQ(placed.outputTableName, "");
    const auto config = VisualizationFlowTaskConfig::tryParse(placed.inputData);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->visualizationName, "Spend by vendor");
    EXPECT_EQ(config->config.categoryField, "vendor");
    EXPECT_EQ(config->config.sourceTable, "Ledger");
    EXPECT_EQ(placed.settingsStatus, "Correct");
    EXPECT_EQ(steps.size(), 2u);
    // Gives a queued request for the editor time to arrive; counting at once could miss it.
    QTest::qWait(20);
    EXPECT_EQ(editors.count(), 0);
    shot(QStringLiteral("visualization_dropped"));
}

TEST_F(FlowCanvasTest, ConnectingFollowsTheRulesAndRefusesCycles) {
    const std::string a = add("Open Table", {40, 60}), b = add("Sort Data", {340, 60}), c = add("Extract Data", {640, 60});
    // Over a valid target the hint names it and the line ends on its input.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, at(geo::outputPointCentre(task(a).position)));
    // The first move leaves the source over empty canvas, the second enters the tile of b, whose
    // corner is at (340, 60).
    QTest::mouseMove(viewport(), at(250, 200));
    QTest::mouseMove(viewport(), at(400, 120));
    EXPECT_EQ(scene().hoveredTask(), std::optional<std::string>(b));
    QLabel* hint = view->findChild<QLabel*>(QStringLiteral("connectionHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    // The hint uses the task's name, and b was added second, hence Task002.
    EXPECT_EQ(hint->text(), QStringLiteral("Release to connect to Task002"));
    shot(QStringLiteral("connecting"));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(400, 120));
    EXPECT_FALSE(hint->isVisible());
    dragConnection(b, {700, 120});
    EXPECT_EQ(connectorNames(), (Names{{"Task001", "Task002"}, {"Task002", "Task003"}}));
    EXPECT_EQ(scene().connectorCount(), 2u);

    // C -> A would close a cycle: A is never a target, so the release does nothing.
    const std::size_t before = steps.size();
    const QPoint start = at(geo::outputPointCentre(task(c).position));
    QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport(), at(300, 200));
    // The point lies on the tile of a, which already leads to c through b. The drag goes on, but
    // no task is hovered.
    QTest::mouseMove(viewport(), at(100, 120));
    EXPECT_TRUE(scene().isConnecting());
    EXPECT_FALSE(scene().hoveredTask().has_value());
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(100, 120));
    EXPECT_EQ(model.connections().size(), 2u);
    EXPECT_EQ(steps.size(), before);
    EXPECT_FALSE(scene().isConnecting());
    // Nothing is pending either, so a release on a refused tile does not open the picker as one on
    // empty canvas does.
    EXPECT_FALSE(scene().pendingDrop().has_value());

    // A release back over the source (its buffer zone) ends the drag quietly.
    dragConnection(b, {400, 100});
    EXPECT_FALSE(scene().pendingDrop().has_value());
    EXPECT_EQ(model.connections().size(), 2u);
}

TEST_F(FlowCanvasTest, ReleaseOnEmptyCanvasOpensThePickerAndAddsAConnectedTask) {
    const std::string a = add("Open Table", {40, 60});
    // No tile is near (500, 300), so the release keeps the drop pending and opens the picker
    // instead of connecting.
    dragConnection(a, {500, 300});
    ASSERT_TRUE(scene().pendingDrop().has_value());
    ConnectionPickerOverlay* overlay = view->pickerOverlay();
    ASSERT_NE(overlay, nullptr);
    ConnectionPicker* picker = overlay->picker();
    QTRY_VERIFY(picker->searchField()->hasFocus());
    // Typed in capitals to show that the search ignores case.
    QTest::keyClicks(picker->searchField(), QStringLiteral("SORT"));
    ASSERT_EQ(picker->filteredEntries().size(), 1u);
    EXPECT_EQ(picker->filteredEntries()[0].name, "Sort Data");
    // The keys are added to the text already there, so the search is now for "SORTzzz" and nothing
    // matches.
    QTest::keyClicks(picker->searchField(), QStringLiteral("zzz"));
    EXPECT_TRUE(picker->filteredEntries().empty());
    // isHidden() looks at the label's own flag, whatever the state of its parents, so it tells
    // whether the picker itself hid the notice.
    EXPECT_FALSE(picker->findChild<QWidget*>(QStringLiteral("pickerEmpty"))->isHidden());
    picker->searchField()->clear();
    // A single common letter leaves many rows in the list, enough to show whether they are
    // squeezed.
    QTest::keyClicks(picker->searchField(), QStringLiteral("e"));
    EXPECT_TRUE(picker->findChild<QWidget*>(QStringLiteral("pickerEmpty"))->isHidden());
    // Every row keeps its full height; the list scrolls instead of squeezing them.
    QWidget* sortRow = picker->findChild<QWidget*>(QStringLiteral("pickerRow_Sort Data"));
    ASSERT_NE(sortRow, nullptr);
    QTRY_COMPARE(sortRow->height(), 40);
    QTRY_VERIFY(picker->findChild<QWidget*>(QStringLiteral("pickerRow_Open Table"))->isVisible());
    shot(QStringLiteral("picker_open"));
    picker->searchField()->setText(QStringLiteral("sort"));
    QTRY_VERIFY(sortRow->isVisible());
    const std::size_t before = steps.size();
    QTest::mouseClick(sortRow, Qt::LeftButton, {}, QPoint(100, 20));
    QTRY_VERIFY(view->pickerOverlay() == nullptr);
    ASSERT_EQ(model.tasks().size(), 2u);
    const AnalyticsTask& added = model.tasks()[1];
    EXPECT_EQ(added.type, "Sort Data");
    // The expected position is computed from the release point by the geometry helper, since that
    // point is the connector's end and not the tile's corner.
    EXPECT_EQ(added.position, geo::taskPositionForTargetAnchor({500, 300}));
    EXPECT_EQ(connectorNames(), (Names{{"Task001", "Task002"}}));
    EXPECT_EQ(steps.size(), before + 1);  // one gesture, one step
}

// Four kinds can follow this task, so the index runs from 0 to 3: Up from the first entry wraps to
// 3, and Down from there wraps to 0.
TEST_F(FlowCanvasTest, PickerKeysWrapAndEscapeCancels) {
    const std::string a = add("Do SCRIPT", {40, 60});
    dragConnection(a, {500, 300});
    ConnectionPicker* picker = view->pickerOverlay()->picker();
    ASSERT_EQ(picker->filteredEntries().size(), 4u);
    QTest::keyClick(picker->searchField(), Qt::Key_Up);
    EXPECT_EQ(picker->highlightedIndex(), 3);
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    EXPECT_EQ(picker->highlightedIndex(), 0);
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    QTRY_VERIFY(view->pickerOverlay() == nullptr);
    EXPECT_EQ(model.tasks().size(), 1u);
    EXPECT_FALSE(scene().pendingDrop().has_value());

    // Enter adds the highlighted kind.
    dragConnection(a, {500, 300});
    // The first picker went away with its overlay, so the pointer has to be fetched again for the
    // new one.
    picker = view->pickerOverlay()->picker();
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    // Read before Return is pressed, because the picker and its entries are gone once the choice
    // is made.
    const std::string second = picker->filteredEntries()[1].name;
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    QTRY_VERIFY(view->pickerOverlay() == nullptr);
    ASSERT_EQ(model.tasks().size(), 2u);
    EXPECT_EQ(model.tasks()[1].type, second);
    EXPECT_EQ(connectorNames(), (Names{{"Task001", "Task002"}}));
}

TEST_F(FlowCanvasTest, DroppingOnAConnectorInsertsTheTask) {
    const std::string a = add("Open Table", {40, 60}), b = add("Export to Excel", {640, 60});
    model.connectTasks(a, b);
    const ConnectorCurve curve(geo::outputAnchor(task(a).position), geo::inputAnchor(task(b).position));
    // Aimed at the midpoint of the curve between the two anchors, so the drop falls on the line
    // itself and clear of both tiles.
    sendDrop(TaskRibbon::payloadFor(*TaskPalette::find("Sort Data")), curve.midpoint());
    // The new task is the third one added. The old link from Task001 to Task002 is replaced by two
    // that run through Task003.
    EXPECT_EQ(connectorNames(), (Names{{"Task001", "Task003"}, {"Task003", "Task002"}}));
    EXPECT_EQ(scene().connectorCount(), 2u);
}

TEST_F(FlowCanvasTest, DeleteKeyAsksThenDeletesAndBridges) {
    const std::string a = add("Open Table", {40, 60}), b = add("Sort Data", {340, 60}), c = add("Extract Data", {640, 60});
    model.connectTasks(a, b);
    model.connectTasks(b, c);
    // Shift and click selects the tile of b without opening or moving it.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, at(400, 100));
    EXPECT_EQ(scene().selection(), std::vector<std::string>{b});
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Delete);
    QMessageBox* box = nullptr;
    // The confirmation appears only after the key is handled, so the search for it is repeated
    // until it is found.
    QTRY_VERIFY((box = view->findChild<QMessageBox*>(QStringLiteral("deleteTasksDialog"))) != nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Are you sure you want to delete 1 task from the flow?"));
    QTRY_VERIFY(box->isVisible());
    fernhollow::testing::saveScreenshot(box, QStringLiteral("canvas"), QStringLiteral("delete_confirmation"));
    box->findChild<QPushButton*>(QStringLiteral("confirmAction"))->click();
    // Removing the middle task joins its neighbours: a to b to c becomes a to c, and one connector
    // is left of two.
    EXPECT_EQ(connectorNames(), (Names{{"Task001", "Task003"}}));
    EXPECT_EQ(scene().tileCount(), 2u);
    EXPECT_EQ(scene().connectorCount(), 1u);
    EXPECT_TRUE(scene().selection().empty());
}

// A tile dragged onto a later one lies over it, during the drag and after the drop.
TEST_F(FlowCanvasTest, ADraggedTileLiesOverTheTileItIsDroppedOn) {
    // b is added after a, so a's place on top cannot come from the order in which the tiles were
    // made.
    const std::string a = add("Open Table", {100, 100}), b = add("Sort Data", {400, 100});
    dragTile(a, QPoint(280, 20));
    const Point lands = task(a).position;
    ASSERT_GT(lands.x, 300);  // the drag moved it over b
    // A move of 280 by 20 puts a at (380, 120), so this point is (450, 160). That is also inside
    // b, whose corner is at (400, 100), so both tiles compete for it.
    const QPointF inside(lands.x + 70, lands.y + 40);
    TaskTileItem* top = nullptr;
    // The scene lists items from the top down, so the first tile found is the one on top; items
    // that are not tiles are passed over.
    for (QGraphicsItem* item : scene().items(inside)) {
        if ((top = dynamic_cast<TaskTileItem*>(item))) break;
    }
    EXPECT_EQ(top, scene().tileFor(a));
    EXPECT_NE(scene().tileFor(b), nullptr);
    shot(QStringLiteral("tile_dragged_over"));
}

TEST_F(FlowCanvasTest, MarqueeSelectsAndDragMovesTheSelection) {
    const std::string a = add("Open Table", {100, 100}), b = add("Sort Data", {400, 100}), c = add("Sort Data", {700, 400});
    // The frame runs from (60, 40) to (600, 300). It takes in a and b, while c at (700, 400) stays
    // outside.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, at(60, 40));
    QTest::mouseMove(viewport(), at(300, 200));
    QTest::mouseMove(viewport(), at(600, 300));
    EXPECT_TRUE(scene().marqueeActive());
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(600, 300));
    EXPECT_EQ(scene().selection(), (std::vector<std::string>{a, b}));

    const std::size_t before = steps.size();
    // The drag holds a only, yet b moves by the same 50 and 30 because both are selected; c stays
    // where it was.
    dragTile(a, QPoint(50, 30));
    EXPECT_EQ(task(a).position, (Point{150, 130}));
    EXPECT_EQ(task(b).position, (Point{450, 130}));
    EXPECT_EQ(task(c).position, (Point{700, 400}));
    EXPECT_EQ(steps.size(), before + 1);  // a whole drag is one step
    EXPECT_EQ(scene().selection().size(), 2u);

    // Dragging an unselected task clears the selection and moves it alone.
    dragTile(c, QPoint(-20, 0));
    EXPECT_TRUE(scene().selection().empty());
    EXPECT_EQ(task(c).position, (Point{680, 400}));
}

TEST_F(FlowCanvasTest, SnappedDragKeepsTheTileOnTheGrid) {
    // This is a copy, so the change takes effect only when it is handed back through
    // setSettings().
    CanvasSettings settings = scene().settings();
    settings.snapToGrid = true;
    scene().setSettings(settings);
    const std::string a = add("Sort Data", {58, 74});
    const std::string source = add("Open Table", {18, 434}), target = add("Export to Excel", {618, 274});
    model.connectTasks(source, a);
    model.connectTasks(a, target);
    const Point p = task(a).position;
    const QPoint start = at(p.x + 70, p.y + 40);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
    // Ten moves of 13 by 9 reach (130, 90), the same point as the release, so the final position
    // does not hang on a last jump.
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(viewport(), start + QPoint(13 * i, 9 * i));
    // Asked while the button is still down, since the release ends the drag.
    EXPECT_TRUE(scene().isDraggingTask());
    shot(QStringLiteral("drag_in_progress"));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, start + QPoint(130, 90));
    // Without snapping the tile would stand at (188, 164). It ends 120 right of and 80 below its
    // start, not 130 and 90.
    EXPECT_EQ(task(a).position, (Point{178, 154}));
}

TEST_F(FlowCanvasTest, AutoLayoutGlidesToTheGridAsOneStep) {
    const std::string a = add("Open Table", {500, 400}), b = add("Sort Data", {90, 20}), c = add("Extract Data", {300, 600});
    model.connectTasks(a, b);
    model.connectTasks(b, c);
    const std::size_t before = steps.size();
    // The tasks start scattered and out of order, so the columns at 18, 218 and 418 can only
    // follow from the chain a, b, c.
    view->autoLayout();
    EXPECT_TRUE(view->isLayoutAnimating());
    QTRY_VERIFY_WITH_TIMEOUT(!view->isLayoutAnimating(), 5000);
    EXPECT_EQ(task(a).position, (Point{18, 34}));
    EXPECT_EQ(task(b).position, (Point{218, 34}));
    EXPECT_EQ(task(c).position, (Point{418, 34}));
    // The tiles pass many positions during the glide, but one step is recorded, and reverting it
    // brings a back to where it started.
    EXPECT_EQ(steps.size(), before + 1);
    model.revertStep(steps.back());
    EXPECT_EQ(task(a).position, (Point{500, 400}));
}

TEST_F(FlowCanvasTest, AStrobedTaskIsPannedToInAnEasedScrollNotAJump) {
    // The second task lies far beyond the viewport, so both bars get a range to scroll through.
    const std::string nearTask = add("Open Table", {18, 34}), farTask = add("Sort Data", {3200, 2400});
    CanvasTaskStrobe strobe(view);
    QScrollBar* bars[] = {view->horizontalScrollBar(), view->verticalScrollBar()};
    // The ranges are waited for, as the bars cannot be set to a start or end until the view has
    // worked them out.
    QTRY_VERIFY(bars[0]->maximum() > bars[0]->minimum() && bars[1]->maximum() > bars[1]->minimum());
    struct Case {
        const std::string* task;
        bool startAtEnd;
    };
    // Scrolls both ways: to the far task with the bars at their minimum, then back to the near one
    // with them at their maximum.
    for (const Case& c : {Case{&farTask, false}, Case{&nearTask, true}}) {
        SCOPED_TRACE(*c.task);
        for (QScrollBar* bar : bars) bar->setValue(c.startAtEnd ? bar->maximum() : bar->minimum());
        std::vector<int> seen[2];
        QMetaObject::Connection watching[2];
        for (int i = 0; i < 2; ++i)
            watching[i] = QObject::connect(bars[i], &QScrollBar::valueChanged, [&seen, i](int value) { seen[i].push_back(value); });
        // Taken before the strobe starts; the bars must still show these values right after the
        // call, with the pan only under way.
        const int start[] = {bars[0]->value(), bars[1]->value()};
        ASSERT_TRUE(strobe.strobe(*c.task));
        // No jump: the bars start from where they were.
        EXPECT_EQ(bars[0]->value(), start[0]);
        EXPECT_EQ(bars[1]->value(), start[1]);
        EXPECT_TRUE(view->isPanning());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isPanning(), 5000);
        // The handlers write to seen, which ends with this round of the loop, so they must be gone
        // before the next one.
        for (const auto& connection : watching) QObject::disconnect(connection);
        for (int i = 0; i < 2; ++i) {
            ASSERT_FALSE(seen[i].empty());
            // The comparison turns round with the direction, and equal neighbours are allowed.
            // Going back, 900, 640, 640, 0 passes, while 900, 640, 700 fails.
            EXPECT_TRUE(std::is_sorted(seen[i].begin(), seen[i].end(), [&c](int a, int b) { return c.startAtEnd ? a > b : a < b; }))
                << "the scroll goes one way";
        }
        // The tile's centre is in the middle of the viewport, unless the scroll range ends first.
        const Point p = task(*c.task).position;
        // The tile's centre lies 78 right of and 60 below its corner. It is mapped after the pan,
        // so it is the pixel where the tile is now.
        const QPoint centre = view->mapFromScene(QPointF(p.x + 78, p.y + 60));
        const QPoint middle = viewport()->rect().center();
        EXPECT_TRUE(viewport()->rect().contains(centre)) << "the task is on view";
        // A bar at either end of its range could not scroll further, so on that axis the centre
        // need not be within 40 pixels of the middle.
        const bool atEnd[] = {bars[0]->value() == bars[0]->minimum() || bars[0]->value() == bars[0]->maximum(),
                              bars[1]->value() == bars[1]->minimum() || bars[1]->value() == bars[1]->maximum()};
        EXPECT_TRUE(atEnd[0] || std::abs(centre.x() - middle.x()) <= 40) << centre.x() << " vs " << middle.x();
        EXPECT_TRUE(atEnd[1] || std::abs(centre.y() - middle.y()) <= 40) << centre.y() << " vs " << middle.y();
        if (c.startAtEnd) {
            // A task in the top left corner: the scroll stops at its start.
            EXPECT_EQ(bars[0]->value(), bars[0]->minimum());
            EXPECT_EQ(bars[1]->value(), bars[1]->minimum());
        }
        shot(QStringLiteral("panned_to_") + QString::fromStdString(task(*c.task).name));
        // Ended before the next case, so that the two strobes do not overlap.
        strobe.stop();
    }
}

TEST_F(FlowCanvasTest, TwelveTasksShowEveryTileState) {
    CanvasSettings settings = scene().settings();
    settings.showOutputName = true;
    settings.snapToGrid = true;
    scene().setSettings(settings);
    // Laid out so that no connector runs behind a tile.
    auto place = [&](const char* type, double col, double row) { return add(type, {18 + col * 200, 34 + row * 200}); };
    const std::string open = place("Open Table", 0, 0), open2 = place("Open Table", 0, 1), script = place("Do SCRIPT", 0, 2);
    const std::string extract = place("Extract Data", 1, 0), join = place("Join Table", 2, 1), sort = place("Sort Data", 1, 1);
    const std::string append = place("Append", 4, 1), excel = place("Export to Excel", 5, 1), benford = place("Benford Analysis", 3, 0);
    const std::string png = place("Export to PNG", 4, 0), dupes = place("Duplicates", 2, 2), summary = place("Summarize", 3, 2);
    // Eleven links over twelve tasks; script stays unconnected. Both join and append receive two,
    // which the input point checks below rely on.
    for (auto [s, t] : std::vector<std::pair<std::string, std::string>>{{open, extract}, {open2, sort}, {extract, join},
                                                                         {sort, join}, {join, append}, {extract, benford},
                                                                         {summary, append}, {benford, png}, {append, excel},
                                                                         {sort, dupes}, {dupes, summary}}) {
        model.connectTasks(s, t);
    }
    auto edit = [&](const std::string& id, std::function<void(AnalyticsTask&)> change) { model.editTask(id, change); };
    edit(open, [](AnalyticsTask& t) { t.inputData = t.outputTableName = "Vendors"; t.status = TaskStatus::completed; t.fieldPropagationStatus = kStatusComplete; });
    edit(open2, [](AnalyticsTask& t) { t.inputData = t.outputTableName = "Ledger_2025"; t.status = TaskStatus::completed; t.fieldPropagationStatus = kStatusComplete; });
    edit(extract, [](AnalyticsTask& t) { t.filter = "AMOUNT > 10000"; t.status = TaskStatus::inProgress; t.fieldPropagationStatus = kStatusComplete; });
    edit(sort, [](AnalyticsTask& t) { t.status = TaskStatus::completed; t.fieldPropagationStatus = kStatusComplete; });
    edit(join, [](AnalyticsTask& t) { t.status = TaskStatus::failed; });
    edit(script, [](AnalyticsTask& t) { t.inputData = "monthly_checks.sql"; t.fieldPropagationStatus = kStatusComplete; });
    edit(excel, [](AnalyticsTask& t) { t.exportFilename = "vendor_payments.xlsx"; });
    // The blanks around the path and its backslashes are deliberate: the tile has to show just the
    // file name, benford.png.
    edit(png, [](AnalyticsTask& t) { t.inputData = " C:\\out\\charts\\benford.png "; });
    // Disabled although it is marked completed, to show that the tile still reports the user's
    // choice.
    edit(dupes, [](AnalyticsTask& t) { t.isDisabled = true; t.status = TaskStatus::completed; });
    // Set only now because the id exists only after the tasks were added; the changed copy has to
    // be handed to the scene again.
    settings.liveFollowedTaskId = sort;
    scene().setSettings(settings);
    scene().setSelection({benford});
    view->resize(view->width(), view->height());
    // Leaves the pointer resting on the tile of append, so that the picture includes a hovered
    // one.
    QTest::mouseMove(viewport(), at(task(append).position.x + 60, task(append).position.y + 40));
    EXPECT_EQ(scene().tileCount(), 12u);
    EXPECT_EQ(scene().connectorCount(), 11u);
    EXPECT_TRUE(scene().tileFor(dupes)->look().userDisabled);
    // No edit touched summary, so it keeps its first status even though it follows the disabled
    // dupes.
    EXPECT_EQ(scene().tileFor(summary)->look().runStatus, TaskStatus::notProcessed);
    // Two tasks already lead into join, and it offers no further input. Append also has two but
    // still shows its point.
    EXPECT_FALSE(scene().tileFor(join)->look().showInputPoint);
    EXPECT_TRUE(scene().tileFor(append)->look().showInputPoint);
    EXPECT_EQ(scene().tileFor(png)->look().details, QStringList{QStringLiteral("benford.png")});
    shot(QStringLiteral("twelve_task_flow"));
}

// An Import Data task shows the kind of its source and its table only once its import is set up;
// it never shows an output line.
TEST_F(FlowCanvasTest, AConfiguredImportDataTileShowsItsKindAndName) {
    CanvasSettings settings = scene().settings();
    // Output names are switched on, so the empty output lines below come from the kind of task and
    // not from the setting.
    settings.showOutputName = true;
    scene().setSettings(settings);
    const std::string bare = add("Import Data", {18, 34});
    const std::string csv = add("Import Data", {218, 34});
    const std::string excel = add("Import Data", {418, 34});
    // Kind, path and separator are divided by bars. The tile's name comes from the path, without
    // folder and extension: "vendor ledger".
    model.editTask(csv, [](AnalyticsTask& t) { t.inputData = "CSV|/data/vendor ledger.csv|,"; });
    model.editTask(excel, [](AnalyticsTask& t) {
        t.inputData = "EXCEL";
        // Here the name comes from tableName in the JSON, so the tile says Payments and not Q1
        // after the file.
        t.excelImportJson =
            R"({"filePath":"/d/Q1.xlsx","sheetName":"s","tableName":"Payments","columnNames":[],"columnTypes":[]})";
    });
    EXPECT_TRUE(scene().tileFor(bare)->look().importKind.isEmpty());
    EXPECT_TRUE(scene().tileFor(bare)->look().outputLine.isEmpty());
    EXPECT_EQ(scene().tileFor(csv)->look().importKind, QStringLiteral("CSV"));
    EXPECT_EQ(scene().tileFor(csv)->look().importName, QStringLiteral("vendor ledger"));
    EXPECT_EQ(scene().tileFor(excel)->look().importKind, QStringLiteral("Excel"));
    EXPECT_EQ(scene().tileFor(excel)->look().importName, QStringLiteral("Payments"));
    EXPECT_TRUE(scene().tileFor(excel)->look().outputLine.isEmpty());
    shot(QStringLiteral("import_data_summaries"));
}

}  // namespace
}  // namespace fernhollow::ui
