/*
 * Puts the flow workspace into a real main window and drives it through shell actions, mouse
 * clicks and synthetic drag events, then checks both the widgets and the flow model behind them.
 * The model is handed to the view at install time, so a test can add tasks to it directly or act
 * on the canvas and read the model back. The window's page state carries the current flow and its
 * saved mark through these steps. Layout, dialogs and worker reads finish later through the event
 * loop, so their results are polled with the QTRY macros.
 */
#include "ui/canvas/flow_workspace_view.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "support/ui_screenshots.h"
#include "support/gtest_qtry.h"
#include "support/queued_project_moves.h"
#include "support/test_support.h"
#include "ui/canvas/flow_payload.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/task_ribbon.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {
namespace {

// The flow view installed in a real main window, as the application does.
TEST(FlowWorkspaceTest, TheFlowViewShowsTheRibbonAndCanvasAndTakesAutoLayout) {
    // Declared ahead of the window because locals are destroyed in reverse order: the window goes
    // first, while the database manager and the model it was given still exist.
    DuckDbManager db;
    FlowModel model;
    MainWindow window(db);
    window.resize(1280, 820);
    FlowWorkspaceView* flow = FlowWorkspaceView::install(window, model);
    window.showMainPage();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAction* layout = window.actions().action(ShellCommand::autoLayout);
    EXPECT_TRUE(layout->isEnabled());

    window.pageState().setCurrentFlow(std::string("1"), std::string("Year end"));
    window.pageState().setViewMode(UiViewMode::ViewFlow);
    QTRY_COMPARE(window.mainPage()->workspace()->currentWidget(), flow);
    EXPECT_TRUE(flow->ribbon()->isVisible());
    EXPECT_TRUE(flow->canvas()->isVisible());
    EXPECT_GT(flow->canvas()->viewport()->height(), 300);
    // The ribbon's tiles are shown whole: nothing cuts them at the top or bottom.
    TaskRibbon* ribbon = flow->ribbon();
    const QWidget* tile = ribbon->findChild<QWidget*>(QStringLiteral("ribbonTile_Sort Data"));
    ASSERT_NE(tile, nullptr);
    // The tile's corner is mapped into the viewport's coordinates first. contains() then holds
    // only if all four edges are inside, which a tile cut at the top or bottom would fail.
    const QRect inViewport(tile->mapTo(ribbon->viewport(), QPoint(0, 0)), tile->size());
    EXPECT_TRUE(ribbon->viewport()->rect().contains(inViewport));
    EXPECT_TRUE(flow->strip()->rect().contains(QRect(ribbon->mapTo(flow->strip(), QPoint(0, 0)), ribbon->size())));
    // The row is wider than the strip: the arrow buttons reach the tiles beyond it.
    const QWidget* last = ribbon->findChild<QWidget*>(QStringLiteral("ribbonTile_Visualization"));
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(ribbon->forwardButton()->isVisible());
    EXPECT_FALSE(ribbon->backButton()->isEnabled());
    // How far one click scrolls isn't fixed here, so the test clicks until the button disables
    // itself at the end of the row. The limit of 10 keeps a button that stays enabled from hanging
    // the test; the check after the loop then fails instead.
    for (int i = 0; i < 10 && ribbon->forwardButton()->isEnabled(); ++i) {
        QTest::mouseClick(ribbon->forwardButton(), Qt::LeftButton);
    }
    EXPECT_FALSE(ribbon->forwardButton()->isEnabled());
    EXPECT_TRUE(ribbon->backButton()->isEnabled());
    EXPECT_TRUE(ribbon->viewport()->rect().contains(QRect(last->mapTo(ribbon->viewport(), QPoint(0, 0)), last->size())));
    fernhollow::testing::saveScreenshot(&window, QStringLiteral("canvas"), QStringLiteral("main_page_ribbon_end"));
    QTest::mouseClick(ribbon->backButton(), Qt::LeftButton);
    for (int i = 0; i < 10 && ribbon->backButton()->isEnabled(); ++i) QTest::mouseClick(ribbon->backButton(), Qt::LeftButton);
    fernhollow::testing::saveScreenshot(&window, QStringLiteral("canvas"), QStringLiteral("main_page_empty_flow"));

    // The second task starts to the left of the first, x 60 against 400, but is the target of the
    // connection. After the layout they stand at x 18 and 218 in one row, so the order follows the
    // connection and not the old positions.
    const std::string a = model.addTask(*TaskPalette::find("Open Table"), {400, 300});
    const std::string b = model.addTask(*TaskPalette::find("Sort Data"), {60, 500});
    model.connectTasks(a, b);
    // Set by hand because adding and connecting tasks may have changed the mark. Only then does a
    // cleared mark after the trigger point to the layout as the edit.
    window.pageState().setSaved(true);
    layout->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!flow->canvas()->isLayoutAnimating(), 5000);
    EXPECT_EQ(model.task(a)->position, (Point{18, 34}));
    EXPECT_EQ(model.task(b)->position, (Point{218, 34}));
    EXPECT_FALSE(window.pageState().isSaved());  // the layout was an edit
    fernhollow::testing::saveScreenshot(&window, QStringLiteral("canvas"), QStringLiteral("main_page_flow"));

    // Delete all asks first, then empties the flow; the flow keeps its id and its name, so the next
    // save updates the stored flow under its name.
    window.pageState().setSaved(true);
    window.actions().action(ShellCommand::deleteAll)->trigger();
    QMessageBox* box = nullptr;
    // The dialog is a descendant of the flow view and is looked up again on each poll, so box is
    // set as soon as it exists. The confirm button is clicked only once it is visible.
    QTRY_VERIFY((box = flow->findChild<QMessageBox*>(QStringLiteral("deleteAllDialog"))) != nullptr);
    QTRY_VERIFY(box->isVisible());
    fernhollow::testing::saveScreenshot(box, QStringLiteral("canvas"), QStringLiteral("delete_all_confirmation"));
    box->findChild<QPushButton*>(QStringLiteral("confirmAction"))->click();
    EXPECT_TRUE(model.tasks().empty());
    EXPECT_TRUE(model.connections().empty());
    EXPECT_EQ(model.taskCounter(), 1);
    EXPECT_EQ(window.pageState().currentFlowId(), std::optional<std::string>("1"));
    EXPECT_EQ(window.pageState().currentFlowName(), std::optional<std::string>("Year end"));
    EXPECT_FALSE(window.pageState().isSaved());
    ASSERT_NE(MessageBar::current(&window), nullptr);
    EXPECT_EQ(MessageBar::current(&window)->text(),
              QStringLiteral("All tasks and connections deleted. ACL project \"None\" remains connected."));

    window.setWorkspaceView(UiViewMode::ViewFlow, nullptr);
    EXPECT_FALSE(layout->isEnabled());
    EXPECT_FALSE(window.actions().action(ShellCommand::deleteAll)->isEnabled());
}


// A visualization dropped from the sidebar is read on the database worker before it is placed. A
// read that finds the project closed or switched before it ran reads nothing, places nothing,
// and opens or closes no project.
TEST(FlowWorkspaceTest, AVisualizationReadQueuedBehindACloseOrASwitchPlacesNothingAndMovesNoProject) {
    for (const auto& move : fernhollow::testing::kQueuedMoves) {
        SCOPED_TRACE(move.name);
        // Each move gets its own folder, database manager and window, so a project closed or
        // switched in one round can't affect the next.
        fernhollow::testing::TempDir dir;
        const std::string path = (dir / "charts.qxj").string();
        DuckDbManager db;
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        FlowModel model;
        MainWindow window(db);
        window.resize(1280, 820);
        FlowWorkspaceView* flow = FlowWorkspaceView::install(window, model);
        window.pageState().resetForMode(AppMode::Fernhollow);
        window.pageState().setProject(path);
        window.pageState().setCurrentFlow(std::string("1"), std::string("Charts"));
        window.pageState().setViewMode(UiViewMode::ViewFlow);
        window.showMainPage();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // Has to stand before the drop: the read that the drop asks for must find the move already
        // queued ahead of it.
        fernhollow::testing::QueuedProjectMove queued(window.databaseWorker(), move, (dir / "other.qxj").string());
        const nlohmann::ordered_json payload = {
            {"type", "Visualization"}, {"visualizationId", "1"}, {"visualizationName", "Stored chart"}};
        // The mime data is owned here and the events only point to it, so it has to outlive all
        // three events, which are sent a second time further down.
        std::unique_ptr<QMimeData> mime(FlowPayload::toMime(payload, QPoint(0, 0)));
        QWidget* viewport = flow->canvas()->viewport();
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent over(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &over);
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        queued.expectProjectAsMoved();
        // Runs what is pending on the UI thread, so a task placed by a result that came back would
        // show before the count is checked.
        QApplication::processEvents();
        EXPECT_TRUE(model.tasks().empty());
        // With the project held again the same drop is read and placed.
        fernhollow::testing::QueuedProjectMove::reopen(db, path);
        QApplication::sendEvent(viewport, &enter);
        QApplication::sendEvent(viewport, &over);
        QApplication::sendEvent(viewport, &drop);
        QTRY_COMPARE_WITH_TIMEOUT(model.tasks().size(), size_t{1}, 10000);
        db.closeProject();
    }
}

}  // namespace
}  // namespace fernhollow::ui
