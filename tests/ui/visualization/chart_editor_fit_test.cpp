// The chart editor in a low laptop window and in the usual one: the inline editor of the main
// window and the Visualization task's dialog keep their button row below the settings pane, and the
// settings scroll inside that pane down to their last control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>

#include "../editors/editor_test_flow.h"
#include "visualization_fixture.h"

namespace fernhollow {
namespace {

using testing::chooseField;
using testing::shootViz;
using testing::shown;

// Opens the chart editor inline in the main window or inside the task dialog, chooses a chart type
// and two fields, and then measures whether everything fits. Both tests run at each window size of
// the suite and wait for the editor to settle before they use or measure it. Both end in
// expectRowsApart, which compares the panes and buttons and scrolls the settings to their end.
// Widgets at different depths become comparable by mapping each into the coordinates of one root,
// which must be an ancestor of the widget.
QRect rectIn(const QWidget* widget, const QWidget* root) { return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size()); }

// The rows of the editor stand apart inside it, the buttons whole below the settings pane, and the
// pane's last control can be scrolled into view.
void expectRowsApart(ui::CreateVisualizationDialog* editor, const QString& shot) {
    // Lets pending layout and resize events run first; otherwise the rectangles below could be
    // those of an earlier size.
    QApplication::processEvents();
    const QRect all = editor->rect();
    const QRect split = rectIn(shown<QWidget>(editor, "visualizationSplit"), editor);
    const QRect pane = rectIn(shown<QWidget>(editor, "settingsPane"), editor);
    const QRect tiles = rectIn(shown<QWidget>(editor, "chartTypeScroll"), editor);
    EXPECT_TRUE(all.contains(split)) << "the panes run past the editor's bottom " << all.bottom() << ": " << split.bottom();
    EXPECT_GT(split.top(), tiles.bottom()) << "the panes run under the chart types";
    for (const char* name : {"visualizationCancel", "visualizationSavePng", "visualizationSave"}) {
        auto* button = shown<QWidget>(editor, name);
        ASSERT_NE(button, nullptr) << name;
        const QRect rect = rectIn(button, editor);
        EXPECT_TRUE(all.contains(rect)) << name << " is cut off";
        // QRect::bottom() is the last row inside the rectangle, so a button starting directly
        // under the pane passes and one sharing a single row with it fails.
        EXPECT_GT(rect.top(), pane.bottom()) << name << " at " << rect.top() << " overlaps the settings pane ending at "
                                             << pane.bottom();
    }
    auto* scroll = shown<QScrollArea>(editor, "settingsScroll");
    ASSERT_NE(scroll, nullptr);
    // The viewport is the part of the settings that can be seen; whatever lies outside this
    // rectangle is clipped.
    const QRect port = rectIn(scroll->viewport(), editor);
    EXPECT_TRUE(pane.contains(port)) << "the settings run past their pane";
    // Scrolled to the end, the lowest control shows whole.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // The children must have moved to their scrolled positions before these are mapped.
    QApplication::processEvents();
    const QWidget* lowest = nullptr;
    // The search goes through all nested children and skips those hidden within the settings,
    // since a hidden control may keep an old position below the visible ones.
    for (QWidget* child : scroll->widget()->findChildren<QWidget*>())
        if (child->isVisibleTo(scroll->widget()) && (!lowest || rectIn(child, editor).bottom() > rectIn(lowest, editor).bottom()))
            lowest = child;
    ASSERT_NE(lowest, nullptr);
    // The whole rectangle has to fit, so a control that is too wide for the viewport fails as
    // well.
    EXPECT_TRUE(port.contains(rectIn(lowest, editor))) << lowest->objectName().toStdString() << " cannot be reached";
    shootViz(editor->window(), shot + "_settings_end");
    scroll->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
}

struct WindowSize {
    int width;
    int height;
};

// Gives, for example, "1024x640", which keeps the pictures of the two sizes apart and also serves
// as the test name, where only letters, digits and underscores may be used.
QString sizeName(const WindowSize& size) { return QString::number(size.width) + "x" + QString::number(size.height); }

class ChartEditorFit : public ::testing::TestWithParam<WindowSize> {};

TEST_P(ChartEditorFit, TheInlineEditorKeepsItsButtonsBelowTheSettings) {
    testing::VisualizationWindow w;
    w.window->resize(GetParam().width, GetParam().height);
    // The spy has to exist before the creator is opened, as the signal may come during that call.
    // The count is therefore checked first, since wait() only notices later signals.
    QSignalSpy opened(w.charts, &ui::VisualizationWorkspaceView::editorOpened);
    w.charts->openCreator(std::string("Ledger"));
    ASSERT_TRUE(opened.count() > 0 || opened.wait(5000));
    ui::CreateVisualizationDialog* editor = w.editor();
    ASSERT_SOON(editor->isSettled());
    QTest::mouseClick(shown<QAbstractButton>(editor, "chartTypeTile_bar"), Qt::LeftButton);
    ASSERT_TRUE(chooseField(editor, "categoryDropdown", "vendor"));
    ASSERT_TRUE(chooseField(editor, "valueDropdown", "amount"));
    // Settled alone is not enough here: the preview must also hold its nine rows, so that the
    // editor is measured with its chart filled in.
    ASSERT_SOON(editor->isSettled() && editor->state().previewRows().size() == 9);
    // A layout that needs more room can keep a window from becoming this small. Without this check
    // the fit could be measured in a larger window than the one intended.
    EXPECT_EQ(w.window->size(), QSize(GetParam().width, GetParam().height));
    const QString shot = "fit_inline_editor_" + sizeName(GetParam());
    shootViz(w.window.get(), shot);
    EXPECT_TRUE(QRect(QPoint(0, 0), w.window->size()).contains(rectIn(editor, w.window.get())));
    expectRowsApart(editor, shot);
}

TEST_P(ChartEditorFit, TheTaskDialogKeepsItsButtonsBelowTheSettings) {
    ui::testing::EditorProject project;
    ui::testing::EditorFlow flow("Visualization", "Chart task");
    flow.setup("t1").status = TaskStatus::completed;
    flow.window.setGeometry(0, 0, GetParam().width, GetParam().height);
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow, project.worker.get(), project.path);
    ASSERT_NE(dialog, nullptr);
    auto* editor = dialog->findChild<ui::CreateVisualizationDialog*>();
    ASSERT_SOON(editor->isSettled());
    QTest::mouseClick(shown<QAbstractButton>(editor, "chartTypeTile_column"), Qt::LeftButton);
    ASSERT_TRUE(chooseField(editor, "categoryDropdown", "Vendor"));
    ASSERT_TRUE(chooseField(editor, "valueDropdown", "Amount"));
    ASSERT_SOON(editor->isSettled());
    const QString shot = "fit_task_dialog_" + sizeName(GetParam());
    shootViz(dialog, shot);
    // The dialog is a window of its own, so both rectangles are compared in global coordinates.
    const QRect window(flow.window.mapToGlobal(QPoint(0, 0)), flow.window.size());
    EXPECT_TRUE(window.contains(QRect(dialog->mapToGlobal(QPoint(0, 0)), dialog->size())))
        << "the dialog " << dialog->width() << "x" << dialog->height() << " runs past the window";
    expectRowsApart(editor, shot);
    dialog->reject();
}

INSTANTIATE_TEST_SUITE_P(LowAndUsualWindow, ChartEditorFit, ::testing::Values(WindowSize{1024, 640}, WindowSize{1280, 800}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) { return sizeName(info.param).toStdString(); });

}  // namespace
}  // namespace fernhollow
