/*
 * Opens a task's editor by clicking its tile on the canvas, types a comment, saves, and follows
 * the text into the flow model. The workspace is installed before the opener, which needs it. A
 * second case asks for a task id the flow does not hold and expects no editor.
 */
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/flow_canvas/flow_geometry.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "editor_test_flow.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/editors/editor_frame.h"
#include "ui/shell/main_window.h"

namespace fernhollow::ui::testing {
namespace {

// The window as the application builds it: a click on a tile of the canvas opens the task's
// editor, and its save is one undo step of the flow model that the tile then shows.
TEST(TaskEditorOpener, AClickOnATileOpensItsEditorAndTheSaveReachesTheModel) {
    DuckDbManager db;
    FlowModel model;
    MainWindow window(db);
    window.resize(1280, 820);
    FlowWorkspaceView* workspace = FlowWorkspaceView::install(window, model);
    TaskEditorOpener::install(window, model, *workspace);
    int steps = 0;
    // The hook already in place is kept and called after the counting, so what the installed views
    // rely on still happens. It may be empty, hence the check before the call.
    auto recorded = model.hooks().stepRecorded;
    model.hooks().stepRecorded = [&](const FlowStep& step) {
        ++steps;
        if (recorded) recorded(step);
    };
    window.showMainPage();
    window.pageState().setCurrentFlow(std::string("1"), std::string("Year end"));
    window.pageState().setViewMode(UiViewMode::ViewFlow);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string id = model.addTask(*TaskPalette::find("Comments"), Point{160, 120});
    // Starts the count afresh, so that adding the task is not taken for a step of the save.
    steps = 0;

    FlowCanvasView* canvas = workspace->canvas();
    const FlowRect tile = flow_geometry::tileRect(model.task(id)->position);
    const QPoint centre = canvas->mapFromScene(QPointF(tile.left + tile.width / 2, tile.top + tile.height / 2));
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, centre);
    EditorFrame* editor = nullptr;
    // The assignment sits inside the condition, so each retry searches again until the editor is
    // on view.
    ASSERT_SOON((editor = findVisible<EditorFrame>()) != nullptr);
    auto* text = editor->findChild<QPlainTextEdit*>("commentText");
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(text, "Checked against the ledger");
    shoot(editor, "editors", "opened_from_canvas");
    QTest::mouseClick(editor->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    ASSERT_SOON(findVisible<EditorFrame>() == nullptr);
    EXPECT_EQ(model.task(id)->inputData, "Checked against the ledger");
    // The text is typed key by key, 26 characters in all, yet undo sees a single step.
    EXPECT_EQ(steps, 1);
    // The editor's save goes into the model only, so the flow itself must still count as unsaved.
    EXPECT_FALSE(window.pageState().isSaved());
}

// A task that left the flow opens nothing.
TEST(TaskEditorOpener, AnUnknownTaskOpensNothing) {
    EditorFlow flow("Comments");
    EXPECT_EQ(flow.open("nope"), nullptr);
}

}  // namespace
}  // namespace fernhollow::ui::testing
