// The ACL mode's script editor and log viewer in a real main window over an ACL project file
// written by the test: reading, editing and saving a script, the unsaved-changes question, a
// project file that cannot be written, and saving commands picked from a log file as a script.
#include <filesystem>

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextCursor>

#include "support/gtest_qtry.h"

#include "../../core/acl/acl_project_fixture.h"
#include "core/acl/acl_project_file_writer.h"
#include "core/acl/acl_project_parser.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/flow_canvas/flow_model.h"
#include "core/shell/main_page_state.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/acl/acl_mode.h"
#include "ui/acl/editor/acl_editor_screens.h"
#include "ui/acl/project/acl_project_install.h"
#include "ui/page/flow_file_controller.h"
#include "ui/acl/editor/acl_log_rows_model.h"
#include "ui/acl/editor/acl_log_viewer.h"
#include "ui/acl/editor/acl_script_editor_inline.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/page/flow_page.h"
#include "ui/page/page_dialogs.h"
#include "ui/runs/flow_model_run_host.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "ui/sidebar/workspace_view_close_button.h"

namespace fernhollow {
namespace {

using testing::AclProjectFixture;
using Kind = AclLogHierarchyRow::Kind;

// Runs the script editor and the log viewer inside a main window and compares three places after
// each step: the widgets, the window's MainPageState and the project file on disk. The fixture
// builds the window with its flow page, run controller and shell, then replaces the project reload
// with a counter. Tests open a script through the window's hooks or a log through the page state,
// wait for loading to end, and act with key presses and mouse clicks. Questions and name dialogs
// are found among the window's visible children and answered by their buttons. Saves are checked
// by parsing the project file again or comparing its text.
const QString kAclEditorSuite = QStringLiteral("acl_editor");

// "Clean" has a folder line and a blank line before its commands, "Other" has neither, and a log
// entry follows them. A save can therefore be checked for both kinds of block and for leaving the
// neighbours alone. Several tests compare exact text, so a change here has to be carried into
// them.
const char* kProject =
    "@ACL1800\n"
    "^BATCH Clean\n"
    "[PARENT_FOLDER_ID] 0\n"
    "\n"
    "OPEN Sales\n"
    "EXTRACT FIELDS ALL TO Clean_Sales\n"
    "^BATCH Other\n"
    "COUNT\n"
    "^LOGFILE Audit.LOG\n";

class AclEditorWindowTest : public ::testing::Test {
protected:
    // The order follows what each part takes: the run controller needs the window and the host,
    // and the page needs the shell, the model and the run controller. The editor screens come last
    // because they are installed on the page.
    AclEditorWindowTest() : project(kProject) {
        window = std::make_unique<ui::MainWindow>(DuckDbManager::instance());
        window->resize(1200, 760);
        flowView = ui::FlowWorkspaceView::install(*window, model);
        host = std::make_unique<ui::FlowModelRunHost>(model);
        runs = std::make_unique<ui::FlowRunController>(*window, *host);
        shell = std::make_unique<ui::ShellController>(*window, std::nullopt);
        page = ui::FlowPage::install(*window, *shell, model, *runs);
        sidebar = ui::SidebarController::install(*window);
        screens = ui::AclEditorScreens::install(*window, *page);
        // Stands in for the real reload. It calls `done` at once, so whatever waits for the reload
        // goes on within the same call, and `reloads` tells how many saves asked for one.
        window->aclHooks().reloadProject = [this](std::function<void()> done) {
            ++reloads;
            done();
        };
        state().resetForMode(AppMode::ACL_Analytics);
        state().setAclProject(project.path());
        window->showMainPage();
        window->show();
        // A constructor cannot use ASSERT macros, so this is an EXPECT. The window has to be on
        // screen because many checks below rest on isVisible() and on mouse clicks.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The shell and the run controller hold references to the window, so they go first. The host
    // and the model are left to the members' own destruction and so outlive the window and its
    // children.
    ~AclEditorWindowTest() override {
        shell.reset();
        runs.reset();
        window.reset();
    }
    MainPageState& state() { return window->pageState(); }
    ui::AclScriptEditorInline* editor() { return screens->editor(); }
    ui::AclLogViewer* viewer() { return screens->logViewer(); }
    template <class W>
    W* shown(const QString& name) {
        // Several children can share one object name, and a closed dialog may still exist for a
        // while. The first visible match is taken, or null, which lets callers poll until a dialog
        // appears.
        for (W* widget : window->findChildren<W*>(name))
            if (widget->isVisible()) return widget;
        return nullptr;
    }
    // Returns an empty string when there is no bar, so it can be polled before a message has been
    // shown.
    QString messageText() {
        auto* bar = ui::MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    void openScript(const std::string& name) {
        window->aclHooks().showScriptEditor(name);
        // All three conditions are needed. When another script is already on view the editor is
        // visible and idle from the start, and the name is what tells that the new one has
        // arrived.
        QTRY_VERIFY(editor()->isVisible() && !editor()->isLoading() && editor()->scriptName() == name);
    }
    std::string shownText() { return editor()->textEdit()->toPlainText().toStdString(); }
    // Sends real key events, with Return between the lines. "\nCOUNT" splits into an empty line
    // and "COUNT", so it presses Return and then types five letters. Text without a leading line
    // break or space joins the last word of the script.
    void typeAtEnd(const QString& text) {
        editor()->textEdit()->moveCursor(QTextCursor::End);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(editor()->textEdit(), Qt::Key_Return);
            QTest::keyClicks(editor()->textEdit(), lines[i]);
        }
    }
    // Answers the open "Unsaved Changes" question.
    void answer(const char* button) {
        ui::UnsavedChangesDialog* question = nullptr;
        // The assignment sits inside the polled condition, so each try looks again and the dialog
        // that was found stays in `question`.
        QTRY_VERIFY((question = shown<ui::UnsavedChangesDialog>(QStringLiteral("unsavedChangesDialog"))) != nullptr);
        auto* push = question->findChild<QPushButton*>(QString::fromLatin1(button));
        // A failure here returns from this helper alone; the calling test goes on.
        ASSERT_NE(push, nullptr);
        QTest::mouseClick(push, Qt::LeftButton);
    }

    AclProjectFixture project;
    // Shared by the flow view, the run host and the page. Declared before the window so that it is
    // destroyed after it.
    FlowModel model;
    std::unique_ptr<ui::MainWindow> window;
    // The raw pointers in this list come from install calls and are not deleted here.
    ui::FlowWorkspaceView* flowView = nullptr;
    std::unique_ptr<ui::FlowModelRunHost> host;
    std::unique_ptr<ui::FlowRunController> runs;
    std::unique_ptr<ui::ShellController> shell;
    ui::FlowPage* page = nullptr;
    ui::SidebarController* sidebar = nullptr;
    ui::AclEditorScreens* screens = nullptr;
    int reloads = 0;
};

TEST_F(AclEditorWindowTest, AScriptOpensEditsAndSavesThroughThePagesSaveCommand) {
    openScript("Clean");
    // Opening a script through the hook also moves the page state: the workspace shows code and
    // the script's name becomes the current one.
    EXPECT_EQ(state().workspaceView(), UiViewMode::ViewCode);
    EXPECT_EQ(state().currentAclScript(), std::optional<std::string>("Clean"));
    EXPECT_EQ(editor()->titleLabel()->text(), QStringLiteral("Edit ACL Script: Clean"));
    // The folder line and the blank line after it are not shown.
    EXPECT_EQ(shownText(), "OPEN Sales\nEXTRACT FIELDS ALL TO Clean_Sales");
    EXPECT_TRUE(state().isSaved());

    // Created after loading, so filling the editor with the script is not counted as a change.
    QSignalSpy changed(editor(), &ui::AclScriptEditorInline::changed);
    typeAtEnd(QStringLiteral("\nCOUNT"));
    EXPECT_EQ(changed.count(), 1);  // the first edit only
    EXPECT_FALSE(state().isSaved());
    EXPECT_TRUE(editor()->hasUnsavedChanges());
    EXPECT_FALSE(testing::saveScreenshot(window.get(), kAclEditorSuite, QStringLiteral("acl_script_editor")).isEmpty());

    // This is the page's general save command, not a button of the editor. It has to be enabled
    // while a script is on view.
    QAction* save = window->actions().action(ShellCommand::saveScript);
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    QTRY_VERIFY(state().isSaved());
    EXPECT_EQ(messageText(), QStringLiteral("Script \"Clean\" saved successfully"));
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(editor()->hasUnsavedChanges());
    // The folder line, which the editor did not show, is put back in front of the text. The blank
    // line after it is not.
    EXPECT_EQ(AclProjectParser::getScriptContent(project.path(), "Clean"),
              "[PARENT_FOLDER_ID] 0\nOPEN Sales\nEXTRACT FIELDS ALL TO Clean_Sales\nCOUNT");
    // The rest of the file must stay as it was, so the whole text is compared and not just the
    // saved block.
    EXPECT_EQ(project.text(),
              "@ACL1800\n^BATCH Clean\n[PARENT_FOLDER_ID] 0\nOPEN Sales\nEXTRACT FIELDS ALL TO Clean_Sales\nCOUNT\n"
              "^BATCH Other\nCOUNT\n^LOGFILE Audit.LOG\n");

    // A second edit after the save clears the saved flag again.
    typeAtEnd(QStringLiteral(" ALL"));
    EXPECT_FALSE(state().isSaved());
    // One signal for each change from clean to edited: the save made the script clean, so the next
    // key press counts again.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(AclEditorWindowTest, LeavingAnEditedScriptAsksFirst) {
    openScript("Clean");
    typeAtEnd(QStringLiteral("TOTAL"));
    // Read once the edits are in the editor, to prove below that neither Cancel nor Don't Save
    // touches the file.
    const std::string stored = project.text();

    // Cancel stays on the edited script.
    window->aclHooks().showScriptEditor("Other");
    answer("cancelButton");
    // The hook returned without switching. The editor keeps its script until the question has been
    // answered.
    EXPECT_EQ(editor()->scriptName(), "Clean");
    EXPECT_TRUE(editor()->textEdit()->toPlainText().endsWith(QStringLiteral("TOTAL")));
    EXPECT_FALSE(state().isSaved());

    // Don't Save shows the other script and writes nothing; the dropped edits are gone when the
    // script is shown again.
    window->aclHooks().showScriptEditor("Other");
    answer("discardButton");
    // Discarding leads to a load that ends later, so both the name and the end of loading are
    // awaited.
    QTRY_VERIFY(editor()->scriptName() == "Other" && !editor()->isLoading());
    EXPECT_EQ(shownText(), "COUNT");
    EXPECT_TRUE(state().isSaved());
    EXPECT_EQ(project.text(), stored);

    // Save from the close button's question writes the block, then the workspace is blank.
    typeAtEnd(QStringLiteral(" IF Amount > 0"));
    auto* close = editor()->findChild<ui::WorkspaceViewCloseButton*>();
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    answer("saveButton");
    // The save has to finish before the view is closed, so Blank is also the sign that the file
    // can be read.
    QTRY_COMPARE(state().viewMode(), UiViewMode::Blank);
    // "Other" has no folder line, so the stored block is just the shown text: "COUNT" with " IF
    // Amount > 0" added.
    EXPECT_EQ(AclProjectParser::getScriptContent(project.path(), "Other"), "COUNT IF Amount > 0");
    EXPECT_FALSE(state().currentAclScript().has_value());
    // Cancel and Don't Save asked for no reload; the one counted here belongs to the save.
    EXPECT_EQ(reloads, 1);

    // A clean script closes without a question.
    openScript("Clean");
    // The "TOTAL" typed earlier was discarded, so the script comes back as it stands in the file.
    EXPECT_EQ(shownText(), "OPEN Sales\nEXTRACT FIELDS ALL TO Clean_Sales");
    // No answer is given after this click. A question would keep the view open and make the wait
    // below fail.
    QTest::mouseClick(editor()->findChild<ui::WorkspaceViewCloseButton*>(), Qt::LeftButton);
    QTRY_COMPARE(state().viewMode(), UiViewMode::Blank);
}

TEST_F(AclEditorWindowTest, ThePagesOwnQuestionSavesTheEditedScriptBeforeAnotherScreenTakesOver) {
    // The project page's saver (the flow's, or the ACL script's while one is on view).
    ui::installAclProjectPage({*window, *shell, model, *page, *sidebar, *runs});
    openScript("Clean");
    typeAtEnd(QStringLiteral("\nCOUNT"));
    // Stays empty until the callback runs, which keeps "not answered yet" apart from the answers
    // themselves.
    std::optional<GuardAnswer> answered;
    page->files().checkUnsavedChangesBeforeSwitch([&](GuardAnswer a) { answered = a; });
    answer("saveButton");
    QTRY_VERIFY(answered.has_value());
    // An answer other than cancel lets the caller go on to the other screen, and by then the
    // script must already be in the file.
    EXPECT_NE(*answered, GuardAnswer::cancel);
    EXPECT_EQ(AclProjectParser::getScriptContent(project.path(), "Clean"),
              "[PARENT_FOLDER_ID] 0\nOPEN Sales\nEXTRACT FIELDS ALL TO Clean_Sales\nCOUNT");
    EXPECT_TRUE(state().isSaved());
}

TEST_F(AclEditorWindowTest, AProjectFileThatCannotBeWrittenStaysWholeAndTheEditsStay) {
    openScript("Clean");
    typeAtEnd(QStringLiteral("COUNT"));
    const std::string stored = project.text();
    // Running as root here, so a read-only file is stood in for by the refusal the platform gives.
    AclProjectFileWriter::ScopedHooks readOnly({[](const std::filesystem::path& target, std::string_view) {
        // Thrown in place of the write. The hook object lives to the end of the test, so the
        // second save, made from the question, fails in the same way.
        throw AclProjectWriteError("cannot open " + target.string(), std::make_error_code(std::errc::read_only_file_system));
    }, {}});
    // Starts as true so that the false expected below can only come from the callback.
    bool result = true;
    bool finished = false;
    window->aclHooks().saveScript([&](bool saved) {
        result = saved;
        finished = true;
    });
    QTRY_VERIFY(finished);
    EXPECT_FALSE(result);
    auto* bar = ui::MessageBar::current(window.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Error saving script \"Clean\""));
    EXPECT_EQ(bar->kind(), ui::MessageBar::Kind::error);
    // The failed save leaves the file's text unchanged, and the editor keeps the edits so that the
    // user can try again.
    EXPECT_EQ(project.text(), stored);
    EXPECT_TRUE(editor()->hasUnsavedChanges());
    EXPECT_FALSE(state().isSaved());
    // A reload follows a successful save; here nothing in the project changed.
    EXPECT_EQ(reloads, 0);
    EXPECT_FALSE(testing::saveScreenshot(window.get(), kAclEditorSuite, QStringLiteral("acl_script_save_failed")).isEmpty());

    // The question's Save that fails keeps the user on the script.
    window->aclHooks().showScriptEditor("Other");
    answer("saveButton");
    QTRY_VERIFY(messageText() == QStringLiteral("Error saving script \"Clean\""));
    // The same message was already up from the first failure, and no signal tells that a switch
    // did not happen. The pause gives a wrong switch time to show before the name is checked.
    QTest::qWait(50);
    EXPECT_EQ(editor()->scriptName(), "Clean");
}

// Two dates; the second holds two table openings.
const char* kLog =
    "@ OPEN Sales\r\n"
    "09:12:01 - 4/17/2016\r\n"
    "   Opening file name Sales.fil\r\n"
    "@ COUNT\r\n"
    "09:12:05 - 4/17/2016\r\n"
    "@ OPEN Stock\r\n"
    "10:00:01 - 4/18/2016\r\n"
    "@ OPEN Sales SECONDARY\r\n"
    "10:00:03 - 4/18/2016\r\n"
    "@ SUMMARIZE ON Region SUBTOTAL Amount TO Region_Totals\r\n"
    "10:00:09 - 4/18/2016\r\n"
    "@ OPEN Region_Totals\r\n"
    "10:01:00 - 4/18/2016\r\n"
    "@ TOTAL FIELDS Amount\r\n"
    "10:01:02 - 4/18/2016\r\n";

// Column 0 holds the check box, column 1 the date or time, and column 2 the command or group
// label.
QString cell(QTableView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

// Item views take mouse events on their viewport, and visualRect() is in viewport coordinates. The
// row has to be scrolled into view for the click to land on it.
void click(QTableView* view, int row, int column) {
    const QRect rect = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

TEST_F(AclEditorWindowTest, TheLogViewerGroupsByDateAndOpeningAndSavesPickedCommands) {
    // The log is written into the project fixture's folder, and the page state is then given just
    // its file name.
    testing::writeFile((project / "Audit.LOG").string(), kLog);
    state().setViewedLogName("Audit.LOG");
    state().setViewMode(UiViewMode::ViewLog);
    QTRY_VERIFY(viewer()->isVisible() && !viewer()->isLoading());
    // Two commands on 4/17 and five on 4/18. The "Opening file name" line is output of the first
    // command and makes no entry.
    ASSERT_EQ(viewer()->entries().size(), 7u);
    QTableView* rows = viewer()->rowsView();
    // The older date collapsed; the newest date open with its last opening open.
    ASSERT_EQ(rows->model()->rowCount(), 6);
    // The six rows are the closed older date, the open newer date, the closed "OPEN Stock" group,
    // the header of the open group, and that group's two commands.
    EXPECT_EQ(cell(rows, 0, 1), QStringLiteral("4/17/2016"));
    EXPECT_EQ(cell(rows, 1, 1), QStringLiteral("4/18/2016"));
    EXPECT_EQ(cell(rows, 2, 2), QStringLiteral("OPEN Stock"));  // a collapsed group shows its label
    EXPECT_EQ(cell(rows, 3, 2), QString());                     // an open one does not
    EXPECT_EQ(cell(rows, 4, 2), QStringLiteral("OPEN Region_Totals"));
    EXPECT_EQ(cell(rows, 5, 1), QStringLiteral("10:01:02 - 4/18/2016"));
    EXPECT_EQ(cell(rows, 5, 2), QStringLiteral("TOTAL FIELDS Amount"));
    // The three are OPEN Stock, OPEN Sales SECONDARY and SUMMARIZE. A secondary open does not
    // start a group, while OPEN Region_Totals does.
    EXPECT_EQ(viewer()->rowsModel()->rowAt(2).entryIds.size(), 3u);  // OPEN ... SECONDARY stays in the group

    // Opening the older date and picking two of its commands.
    click(rows, 0, 1);
    // Opening the date adds one row, its group header, and moves the later rows down by one.
    ASSERT_EQ(rows->model()->rowCount(), 7);
    EXPECT_EQ(cell(rows, 1, 2), QStringLiteral("OPEN Sales"));  // its one group, collapsed
    click(rows, 1, 2);  // a collapsed group's label area opens it too
    // Two more rows for the group's commands. The newer date is now at row 4 and its "OPEN Stock"
    // group at row 5, which the clicks below rely on.
    ASSERT_EQ(rows->model()->rowCount(), 9);
    EXPECT_EQ(cell(rows, 2, 1), QStringLiteral("09:12:01 - 4/17/2016"));
    EXPECT_FALSE(viewer()->saveButton()->isVisible());
    // A click in column 0 picks a row, where a click in the other columns opened it.
    click(rows, 2, 0);
    click(rows, 3, 0);
    // Both commands of the date are picked, so the date itself shows as checked.
    EXPECT_EQ(rows->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    click(rows, 5, 0);  // the newest date's OPEN Stock group: three more
    // Three of the date's five commands are picked, which makes it partial.
    EXPECT_EQ(rows->model()->index(4, 0).data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    click(rows, 4, 0);  // a date with some picked clears them all
    // Entry ids count from 0 in log order, so these are the two commands of 4/17. Clearing the
    // newer date left them alone.
    EXPECT_EQ(viewer()->selectedIds(), (std::set<std::string>{"acl_log_0", "acl_log_1"}));
    EXPECT_EQ(viewer()->selectionLabel()->text(), QStringLiteral("2 selected"));
    ASSERT_TRUE(viewer()->saveButton()->isVisible());
    EXPECT_FALSE(testing::saveScreenshot(window.get(), kAclEditorSuite, QStringLiteral("acl_log_viewer")).isEmpty());

    QTest::mouseClick(viewer()->saveButton(), Qt::LeftButton);
    ui::NameDialog* name = nullptr;
    QTRY_VERIFY((name = shown<ui::NameDialog>(QStringLiteral("nameDialog"))) != nullptr);
    EXPECT_EQ(name->windowTitle(), QStringLiteral("Save As ACL Script"));
    EXPECT_FALSE(testing::saveScreenshot(name, kAclEditorSuite, QStringLiteral("acl_log_save_as_script")).isEmpty());
    // The spaces around the name are cut off: the message and the saved script both use "From
    // log".
    name->field()->setText(QStringLiteral("  From log  "));
    QTest::mouseClick(name->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(messageText() == QStringLiteral("Script \"From log\" saved successfully"));
    // The commands are written in log order, one to a line, without the "@" mark, the times or the
    // output line.
    EXPECT_EQ(AclProjectParser::getScriptContent(project.path(), "From log"), "OPEN Sales\nCOUNT\n");
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(viewer()->selectedIds().size(), 2u);  // the selection stays

    // The same name again: Cancel on the overwrite question changes nothing.
    const std::string stored = project.text();
    QTest::mouseClick(viewer()->saveButton(), Qt::LeftButton);
    QTRY_VERIFY((name = shown<ui::NameDialog>(QStringLiteral("nameDialog"))) != nullptr);
    name->field()->setText(QStringLiteral("From log"));
    QTest::mouseClick(name->confirmButton(), Qt::LeftButton);
    ui::ConfirmDialog* overwrite = nullptr;
    QTRY_VERIFY((overwrite = shown<ui::ConfirmDialog>(QStringLiteral("confirmDialog"))) != nullptr);
    EXPECT_EQ(overwrite->windowTitle(), QStringLiteral("Script Already Exists"));
    QTest::mouseClick(overwrite->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    // Cancelling gives no signal to wait for, so the event loop gets a moment in which an unwanted
    // write would happen.
    QTest::qWait(50);
    EXPECT_EQ(project.text(), stored);
    EXPECT_EQ(reloads, 1);
}

TEST_F(AclEditorWindowTest, ALongLogScrollsToItsNewestCommandsAndAMissingOneSaysSo) {
    std::string log;
    // The commands share one date and contain no OPEN, so they fall into a single group. Lines end
    // in a bare line feed here, unlike in the log above, and must be read as well.
    for (int i = 0; i < 3000; ++i) log += "@ TOTAL FIELDS Amount" + std::to_string(i) + "\n10:00:00 - 5/2/2016\n";
    testing::writeFile((project / "Big.LOG").string(), log);
    state().setViewedLogName("Big.LOG");
    state().setViewMode(UiViewMode::ViewLog);
    QTRY_VERIFY(viewer()->isVisible() && !viewer()->isLoading());
    // 3000 commands, one date row and one group row.
    EXPECT_EQ(viewer()->rowsView()->model()->rowCount(), 3002);
    QScrollBar* bar = viewer()->rowsView()->verticalScrollBar();
    // The maximum is checked first because a bar without any range is at its end already, which
    // would prove nothing.
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());

    // Changing the name while the viewer is open loads the other log without a change of view
    // mode.
    state().setViewedLogName("Missing.LOG");
    // Loading may not have begun at the first look, so the empty list is required too: it shows
    // that the old log's 3000 entries are gone.
    QTRY_VERIFY(!viewer()->isLoading() && viewer()->entries().empty());
    auto* notice = viewer()->findChild<QLabel*>(QStringLiteral("aclViewNotice"), Qt::FindChildrenRecursively);
    ASSERT_NE(notice, nullptr);
    QLabel* visible = nullptr;
    // The viewer has more than one notice label under this name, so the test looks for the one on
    // view.
    for (auto* label : viewer()->findChildren<QLabel*>(QStringLiteral("aclViewNotice")))
        if (label->isVisible()) visible = label;
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->text(), QStringLiteral("No log entries found"));
    EXPECT_FALSE(testing::saveScreenshot(window.get(), kAclEditorSuite, QStringLiteral("acl_log_viewer_empty")).isEmpty());
    // The viewer holds several close buttons, and index 1 takes the second in child order, so a
    // change in how the viewer is built can move it.
    QTest::mouseClick(viewer()->findChildren<ui::WorkspaceViewCloseButton*>().at(1), Qt::LeftButton);
    EXPECT_EQ(state().viewMode(), UiViewMode::Blank);
}

}  // namespace
}  // namespace fernhollow
