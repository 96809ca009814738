// The page wired into a real main window as the application does: Undo and Redo from the menu,
// toolbar and keyboard, Save Flow into the project, New Visual Flow behind the unsaved-changes
// guard, and the task context menu on the canvas.
#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/sql_utils/flow_task_table_names.h"
#include "support/gtest_qtry.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "core/page/every_kind_flow.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/dialogs/new_flow_name_dialog.h"
#include "ui/editors/task_editor_opener.h"
#include "ui/page/field_error_badge.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/page/flow_page_controller.h"
#include "ui/page/page_dialogs.h"
#include "ui/page/page_undo_stack.h"
#include "ui/runs/flow_model_run_host.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/status_panel.h"

namespace fernhollow {
namespace {

// Drives a shown main window through its actions, buttons, keys and dialogs, then checks the
// outcome in the flow model, the page state and the rows of the project database. The fixture
// gives each test its own project file with one table, sales, and a flow named Payables that has
// no id yet. The database manager is one instance for the whole process, so the fixture opens the
// project on construction and closes it on destruction, and two of these tests cannot run side by
// side in one process. Dialogs open without blocking, and saves, loads and runs finish through the
// event loop, so their results are polled with a timeout.
const QString kPageWindowSuite = QStringLiteral("page");

// Reads only the first column of the first row, as text, which is why counts are compared with
// strings such as "2". With no rows the result is an empty string.
std::string scalar(const std::string& query) {
    DuckDbManager& manager = DuckDbManager::instance();
    const auto rows = manager.query(query);
    return rows.empty() ? "" : dbValueText(rows.front().value(0));
}

// A main window on a fresh project with the canvas, the run controls, the shell and the page.
class PageWindowTest : public ::testing::Test {
protected:
    // The order matters: the schema needs an open project, the window is built on the manager, the
    // run controller takes the window and the host, and the page is installed last because it
    // takes the shell, the model and the run controller.
    PageWindowTest() : path((dir / "Audit.qxj").string()) {
        DuckDbManager& manager = DuckDbManager::instance();
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        // The end of range is exclusive, so this makes 20 rows: id 1 to 20 and amount 10 to 200. A
        // filter of amount > 100 therefore keeps ids 11 to 20, ten rows, the count that the
        // command-line test expects.
        manager.execute("CREATE TABLE sales AS SELECT i AS id, i * 10 AS amount FROM range(1, 21) r(i)");
        window = std::make_unique<ui::MainWindow>(manager);
        window->resize(1280, 820);
        window->pageState().setProject(path);
        flowView = ui::FlowWorkspaceView::install(*window, model);
        host = std::make_unique<ui::FlowModelRunHost>(model);
        runs = std::make_unique<ui::FlowRunController>(*window, *host);
        shell = std::make_unique<ui::ShellController>(*window, std::nullopt);
        page = ui::FlowPage::install(*window, *shell, model, *runs);
        // A name without an id stands for a flow that has no row in the project yet; the first
        // Save Flow creates the row and sets the id.
        window->pageState().setCurrentFlow(std::nullopt, std::string("Payables"));
        window->pageState().setViewMode(UiViewMode::ViewFlow);
        window->showMainPage();
        window->show();
        // Tests look at isVisible and send mouse and key events, so the window must be on screen
        // before a test body starts. EXPECT is used because the ASSERT macros return from the
        // function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The controllers that were given the window go first, then the window, and the project closes
    // last, while the model, the host and the directory still stand as members. A test may already
    // have reset these pointers; resetting an empty one does nothing.
    ~PageWindowTest() override {
        shell.reset();
        runs.reset();
        window.reset();
        if (DuckDbManager::instance().isOpen()) DuckDbManager::instance().closeProject();
    }
    QAction* action(ShellCommand command) { return window->actions().action(command); }
    ui::FlowCanvasScene* scene() { return flowView->canvas()->canvasScene(); }
    // The visible top-level widget of a kind and name (dialogs and menus open without blocking).
    template <class W>
    W* shown(const QString& name) {
        // The search covers all descendants of the window, and a null name matches any object
        // name, leaving type and visibility to decide. Skipping hidden widgets keeps a dialog that
        // was closed but not yet deleted from being taken for a new one. The null result lets
        // callers poll until the widget appears.
        for (W* widget : window->findChildren<W*>(name)) {
            if (widget->isVisible()) return widget;
        }
        return nullptr;
    }
    // The palette entry is dereferenced directly, so type must be a name that the palette holds,
    // spelled exactly as there.
    std::string add(const std::string& type, Point at) { return model.addTask(*TaskPalette::find(type), at); }

    // Declared first, so it exists when path is built from it and is destroyed last, after the
    // destructor body has closed the project inside it.
    testing::TempDir dir;
    std::string path;
    // Declared before the window and the controllers that work on it, so it outlives them all.
    FlowModel model;
    std::unique_ptr<ui::MainWindow> window;
    ui::FlowWorkspaceView* flowView = nullptr;
    // Declared before runs, which holds on to it, so that it is destroyed after it.
    std::unique_ptr<ui::FlowModelRunHost> host;
    std::unique_ptr<ui::FlowRunController> runs;
    std::unique_ptr<ui::ShellController> shell;
    ui::FlowPage* page = nullptr;
};

// Three gestures are taken back and replayed by different routes: the toolbar removes the
// connector, Ctrl+Z removes the second task, Ctrl+Y returns that task and the action returns the
// connector. Tasks and connectors go from 2 and 1 to 2 and 0, 1 and 0, 2 and 0, then 2 and 1
// again.
TEST_F(PageWindowTest, UndoAndRedoFromTheMenuToolbarAndKeyboard) {
    QAction* undo = action(ShellCommand::undo);
    QAction* redo = action(ShellCommand::redo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    const std::string open = add("Open Table", {18, 34});
    const std::string sort = add("Sort Data", {218, 34});
    model.connectTasks(open, sort);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Undo (Ctrl+Z)"));
    EXPECT_FALSE(window->pageState().isSaved());

    auto* undoButton = window->findChild<QToolButton*>(QStringLiteral("toolButton_undo"));
    ASSERT_TRUE(undoButton);
    QTest::mouseClick(undoButton, Qt::LeftButton);
    EXPECT_TRUE(model.connections().empty());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model.tasks().size(), 1u);
    EXPECT_TRUE(redo->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(model.tasks().size(), 2u);
    redo->trigger();
    // The ids were taken before the undos, so this holds only if redo restores the task under its
    // old id.
    EXPECT_TRUE(model.hasConnector({open, sort}));
    EXPECT_FALSE(redo->isEnabled());
    // The scene has to follow the restored model as well, so its own tiles and connector are
    // counted.
    EXPECT_EQ(scene()->tileCount(), 2u);
    EXPECT_EQ(scene()->connectorCount(), 1u);
    testing::saveScreenshot(window.get(), kPageWindowSuite, QStringLiteral("main_page_after_redo"));
}

TEST_F(PageWindowTest, SaveFlowWritesTheProjectAndNewFlowAsksFirst) {
    const std::string open = add("Open Table", {18, 34});
    model.editTask(open, [](AnalyticsTask& task) { task.inputData = "sales"; });
    QAction* save = action(ShellCommand::saveFlow);
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    // The save completes through the event loop, so the flow id and the stored row are read only
    // after the saved flag has turned true.
    QTRY_VERIFY_WITH_TIMEOUT(window->pageState().isSaved(), 10000);
    ASSERT_TRUE(window->pageState().currentFlowId().has_value());
    EXPECT_EQ(scalar("SELECT name FROM qxj_meta.flows"), "Payables");
    EXPECT_FALSE(action(ShellCommand::undo)->isEnabled());  // a save restarts the history

    // An unsaved edit: New Visual Flow asks first; Cancel keeps everything.
    add("Sort Data", {218, 34});
    action(ShellCommand::newVisualFlow)->trigger();
    ui::UnsavedChangesDialog* question = nullptr;
    // The lookup sits inside the polled condition so that it is repeated on every try; a pointer
    // fetched once before the wait would stay null.
    QTRY_VERIFY((question = shown<ui::UnsavedChangesDialog>(QStringLiteral("unsavedChangesDialog"))) != nullptr);
    testing::saveScreenshot(question, kPageWindowSuite, QStringLiteral("new_flow_unsaved_changes"));
    question->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_EQ(model.tasks().size(), 2u);
    EXPECT_FALSE(window->pageState().isSaved());

    // "Save" saves the flow, then the name of the new flow is asked; the canvas starts empty.
    action(ShellCommand::newVisualFlow)->trigger();
    // Looked up again, because question still points at the dialog that was cancelled.
    QTRY_VERIFY((question = shown<ui::UnsavedChangesDialog>(QStringLiteral("unsavedChangesDialog"))) != nullptr);
    question->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    ui::NewFlowNameDialog* name = nullptr;
    // Any object name is accepted here, so the type alone identifies the dialog. The longer
    // timeout covers the save that has to finish before the name is asked.
    QTRY_VERIFY_WITH_TIMEOUT((name = shown<ui::NewFlowNameDialog>(QString())) != nullptr, 10000);
    // Read while the name dialog is still open, which shows that the old flow was stored before
    // the new one was named.
    EXPECT_NE(scalar("SELECT flow_json FROM qxj_meta.flows WHERE name = 'Payables'").find("Sort Data"), std::string::npos);
    QTest::keyClicks(name->field(), QStringLiteral("Receivables"));
    testing::saveScreenshot(name, kPageWindowSuite, QStringLiteral("new_flow_name"));
    QTest::keyClick(name->field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(window->pageState().currentFlowName(), std::optional<std::string>("Receivables"), 10000);
    EXPECT_TRUE(model.tasks().empty());
    EXPECT_TRUE(window->pageState().isSaved());
    // Both Payables and Receivables have a row, so a new flow is stored as soon as it is named and
    // does not wait for its first Save Flow.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows"), "2");
    EXPECT_EQ(scalar("SELECT flow_id FROM qxj_meta.flows WHERE name = 'Receivables'"),
              *window->pageState().currentFlowId());
}

TEST_F(PageWindowTest, SaveFlowAsMakesANewRowAndKeepsTheOldOne) {
    add("Open Table", {18, 34});
    action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window->pageState().isSaved(), 10000);
    // Kept from the first save, to show below that Save Flow As switches to another id and does
    // not rename the open row.
    const auto firstId = window->pageState().currentFlowId();
    add("Sort Data", {218, 34});
    action(ShellCommand::saveFlowAs)->trigger();
    ui::FlowNameDialog* name = nullptr;
    QTRY_VERIFY((name = shown<ui::FlowNameDialog>(QStringLiteral("flowNameDialog"))) != nullptr);
    EXPECT_EQ(name->field()->text(), QStringLiteral("Payables"));
    // Replaces the suggested name whole, where typed keys would depend on the cursor and the
    // selection.
    name->field()->setText(QStringLiteral("Payables 2"));
    testing::saveScreenshot(name, kPageWindowSuite, QStringLiteral("save_flow_as"));
    QTest::keyClick(name->field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(window->pageState().currentFlowName(), std::optional<std::string>("Payables 2"), 10000);
    EXPECT_NE(window->pageState().currentFlowId(), firstId);
    EXPECT_TRUE(window->pageState().isSaved());
    // The flow that was open keeps what it had stored.
    EXPECT_EQ(scalar("SELECT flow_json FROM qxj_meta.flows WHERE name = 'Payables'").find("Sort Data"), std::string::npos);
    EXPECT_NE(scalar("SELECT flow_json FROM qxj_meta.flows WHERE name = 'Payables 2'").find("Sort Data"), std::string::npos);
}

TEST_F(PageWindowTest, TheTaskMenuDuplicatesRunsFromHereAndDeletesAfterAsking) {
    const std::string open = add("Open Table", {18, 34});
    model.editTask(open, [](AnalyticsTask& task) { task.inputData = "sales"; });
    const std::string extract = add("Extract Data", {218, 34});
    model.connectTasks(open, extract);

    // Emitting the scene's signal stands in for a right click on the tile, so the test does not
    // depend on where the tile lies in the view. The menu position is in global coordinates.
    emit scene()->taskContextMenuRequested(QString::fromStdString(extract), window->mapToGlobal(QPoint(420, 220)));
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = shown<QMenu>(QStringLiteral("taskContextMenu"))) != nullptr);
    testing::saveScreenshot(menu, kPageWindowSuite, QStringLiteral("canvas_task_menu"));
    QAction* duplicate = nullptr;
    for (QAction* entry : menu->actions()) {
        // Entries are told apart by object name, so the visible wording can change without
        // breaking the test.
        if (entry->objectName() == QStringLiteral("duplicate")) duplicate = entry;
    }
    ASSERT_TRUE(duplicate);
    duplicate->trigger();
    // Triggering an action from code does not close the popup, so it is closed here before the
    // test goes on.
    menu->close();
    ASSERT_EQ(model.tasks().size(), 3u);
    // Copied by value, because the undo below removes this task from the model and a reference to
    // it would dangle.
    const AnalyticsTask copy = model.tasks().back();
    EXPECT_TRUE(model.hasConnector({open, copy.id}));
    action(ShellCommand::undo)->trigger();
    EXPECT_EQ(model.tasks().size(), 2u);

    // Run from here: the upstream task has not run, so the run starts at the flow's start.
    ASSERT_TRUE(runs->canRunFromHere(open));
    page->operations().runTaskAction("run_from_here", open);
    // The run was asked for on the Open Table task, so completion of the Extract task shows that
    // it went on downstream. The end of the whole run is awaited separately, so that the delete
    // below does not meet a run still going.
    QTRY_VERIFY_WITH_TIMEOUT(model.task(extract)->status == TaskStatus::completed, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!window->pageState().isRunning(), 20000);

    // Delete asks first.
    page->operations().runTaskAction("delete", extract);
    QDialog* ask = nullptr;
    QTRY_VERIFY((ask = shown<QDialog>(QStringLiteral("deleteTaskDialog"))) != nullptr);
    testing::saveScreenshot(ask, kPageWindowSuite, QStringLiteral("delete_task_question"));
    ask->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    // A lookup by an id that is gone gives null. It is checked without polling, so the delete has
    // to happen within the click.
    EXPECT_EQ(model.task(extract), nullptr);

    // Edit goes to the editors' opener.
    std::string opened;
    // The opener refers to a local of this test, so it must not be called once the body has ended.
    page->setTaskOpener([&](const std::string& id) { opened = id; });
    page->operations().runTaskAction("edit", open);
    EXPECT_EQ(opened, open);
}

TEST_F(PageWindowTest, TheFieldErrorChipClearsErrorsWithTheProjectsFields) {
    AnalyticsTask open = testing::placedTask("1", TaskType::openTable, "Task001", {18, 34});
    open.inputData = "sales";
    AnalyticsTask sort = testing::placedTask("2", TaskType::sortData, "Task002", {218, 34});
    sort.inputConnections = {"1"};
    // The table sales has only id and amount, so this field has no counterpart in the project. The
    // Open Table task above names its table but carries no output fields yet.
    sort.setPrimaryInputFields({AclField("stale", "Character", 1, 10)});
    // Puts the whole flow in place at once, with no gestures. The link from 1 to 2 is given twice,
    // in the Sort task's inputConnections and in the connection list, and the two have to agree.
    model.restore(FlowState{{open, sort}, {TaskConnection("1", "2", 0)}, 3});

    auto* badge = window->findChild<ui::FieldErrorBadge*>(QStringLiteral("fieldErrorBadge"));
    ASSERT_TRUE(badge);
    QTRY_VERIFY(badge->isVisible());
    EXPECT_EQ(badge->chip()->text(), QStringLiteral(" 2 Field Errors"));
    testing::saveScreenshot(window.get(), kPageWindowSuite, QStringLiteral("main_page_field_errors"));
    // A status bar narrower than 700 pixels keeps its room for the texts: no chip.
    // (The window's own minimum keeps its bar wider; the rule is the bar's, so the bar is narrowed.)
    QWidget* bar = window->mainPage()->statusPanel();
    // One pixel under the limit is the widest bar that must hide the chip.
    bar->setFixedWidth(ui::FieldErrorBadge::kMinimumBarWidth - 1);
    QTRY_VERIFY(!badge->isVisible());
    testing::saveScreenshot(bar, kPageWindowSuite, QStringLiteral("narrow_status_bar"));
    // setFixedWidth set both the minimum and the maximum, so both have to be released before the
    // layout can widen the bar again.
    bar->setMinimumWidth(0);
    bar->setMaximumWidth(QWIDGETSIZE_MAX);
    QTRY_VERIFY(badge->isVisible());
    EXPECT_GE(bar->width(), ui::FieldErrorBadge::kMinimumBarWidth);

    QTest::mouseClick(badge->chip(), Qt::LeftButton);
    ui::ClearFieldErrorsDialog* ask = nullptr;
    QTRY_VERIFY((ask = shown<ui::ClearFieldErrorsDialog>(QStringLiteral("clearFieldErrorsDialog"))) != nullptr);
    ask->findChild<QPushButton*>(QStringLiteral("clearButton"))->click();
    // The Open Table's fields come from the project; the Sort task takes them as its input.
    QTRY_VERIFY_WITH_TIMEOUT(model.task("1")->getOutputFields().size() == 2u, 10000);
    // Stops the test here if the count is wrong, because the next line reads the element at index
    // 1.
    ASSERT_EQ(model.task("2")->getPrimaryInputFields().size(), 2u);
    EXPECT_EQ(model.task("2")->getPrimaryInputFields()[1].name, "amount");
    EXPECT_TRUE(action(ShellCommand::undo)->isEnabled());  // one undo step
    EXPECT_FALSE(window->pageState().isSaved());
}

TEST_F(PageWindowTest, UpdateFieldFlowTakesTheUpstreamFields) {
    AnalyticsTask open = testing::placedTask("1", TaskType::openTable, "Task001", {18, 34});
    open.inputData = "sales";
    open.setOutputFields({AclField("id", "Numeric", 1, 8), AclField("amount", "Numeric", 9, 12, 2)});
    AnalyticsTask sort = testing::placedTask("2", TaskType::sortData, "Task002", {218, 34});
    sort.inputConnections = {"1"};
    // The upstream task offers id and amount while this one knows only id, so taking the fields
    // over raises its count from 1 to 2.
    sort.setPrimaryInputFields({AclField("id", "Numeric", 1, 8)});
    model.restore(FlowState{{open, sort}, {TaskConnection("1", "2", 0)}, 3});
    bool updated = false;
    page->operations().showUpdateFieldFlow("2", [&] { updated = true; });
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = shown<QDialog>(QStringLiteral("fieldFlowUpdateDialog"))) != nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    // Read straight after the click, so the callback has to run before click returns, not later
    // from the event loop.
    EXPECT_TRUE(updated);
    EXPECT_EQ(model.task("2")->getPrimaryInputFields().size(), 2u);
    EXPECT_TRUE(action(ShellCommand::undo)->isEnabled());  // one undo step
    EXPECT_FALSE(window->pageState().isSaved());
}

// Closing the window while the blank workspace shows: the flow view clears its commands as it
// goes, which must not make the blank view rebuild inside the window being deleted.
TEST_F(PageWindowTest, TheWindowClosesWhileTheBlankWorkspaceShows) {
    window->pageState().setViewMode(UiViewMode::Blank);
    // Lets pending events run, so that the blank view is really in place before the teardown
    // starts.
    QCoreApplication::processEvents();
    shell.reset();
    runs.reset();
    // There is no check to read: the test passes when this teardown completes without a crash. The
    // fixture's destructor then finds the three pointers empty and only closes the project.
    window.reset();  // as the application ends
}

// An editor's Update Field Flow opens the page's dialog; taking the fields over reopens the
// editor on the updated task.
TEST_F(PageWindowTest, TheEditorsUpdateFieldFlowButtonOpensThePagesDialog) {
    auto* editors = ui::TaskEditorOpener::install(*window, model, *flowView);
    // The editor does not know the page, so this hook joins them: the button passes the task id
    // and a callback, and the callback travels on to the page's dialog, which calls it once the
    // fields are taken over.
    editors->page().setUpdateFieldFlow([this](const std::string& id, std::function<void()> onFieldsUpdated) {
        page->operations().showUpdateFieldFlow(id, std::move(onFieldsUpdated));
    });
    AnalyticsTask open = testing::placedTask("1", TaskType::openTable, "Task001", {18, 34});
    open.inputData = "sales";
    open.setOutputFields({AclField("id", "Numeric", 1, 8), AclField("amount", "Numeric", 9, 12, 2)});
    AnalyticsTask exportTask = testing::placedTask("2", TaskType::exportToDelimited, "Task002", {218, 34});
    exportTask.inputConnections = {"1"};
    exportTask.setPrimaryInputFields({AclField("id", "Numeric", 1, 8)});
    exportTask.fieldPropagationStatus = kStatusNeedsAttention;
    model.restore(FlowState{{open, exportTask}, {TaskConnection("1", "2", 0)}, 3});

    // QPointer becomes null when the dialog is deleted, which lets the wait below see the old
    // editor go without touching freed memory.
    QPointer<QDialog> editor = editors->open("2");
    ASSERT_TRUE(editor);
    auto* button = editor->findChild<QPushButton*>(QStringLiteral("updateFieldFlowButton"));
    ASSERT_TRUE(button);
    QTRY_VERIFY(button->isVisible());
    testing::saveScreenshot(editor, kPageWindowSuite, QStringLiteral("editor_update_field_flow"));
    button->click();
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = shown<QDialog>(QStringLiteral("fieldFlowUpdateDialog"))) != nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    EXPECT_EQ(model.task("2")->getPrimaryInputFields().size(), 2u);
    QTRY_VERIFY(!editor);  // the old editor closed
    QDialog* reopened = nullptr;
    // Asks for the editor on each try until a dialog comes back.
    QTRY_VERIFY((reopened = editors->open("2")) != nullptr);
    reopened->close();
}

// A flow file named on the command line is checked and loaded, names an ACL project without
// switching the open one, and before its first run the user sees which tasks act beyond the
// project and why: Cancel runs nothing, "Allow and Run" runs, and the review is not asked again.
TEST_F(PageWindowTest, AFlowFileFromTheCommandLineIsReviewedBeforeItsFirstRun) {
    // The folder starts out empty, so anything found in it after the run was written by the
    // export.
    std::filesystem::create_directories(dir / "exports");
    const std::string exportPath = (dir / "exports" / "ledger").string();
    const auto file = dir / "Payables.json";
    testing::writeFile(file, R"({"aclProjectPath":"C:\\Audit\\Year.ACL","taskCounter":4,"tasks":[
        {"id":"1","type":"Open Table","name":"Task001","position":{"x":18,"y":34},"inputData":"sales"},
        {"id":"2","type":"Extract Data","name":"Task002","position":{"x":218,"y":34},"filter":"amount > 100"},
        {"id":"3","type":"Export to Delimited","name":"Task003","position":{"x":418,"y":34},"inputData":")" +
                                 exportPath + R"("}],
        "connections":[{"fromTaskId":"1","toTaskId":"2"},{"fromTaskId":"2","toTaskId":"3"}]})");
    // What the shell hands a command-line file that is not a project.
    ASSERT_TRUE(page->files().loadFlowFile(file.string()));
    // The call above reports success before the tasks are in the model, so their arrival is
    // awaited here.
    QTRY_COMPARE_WITH_TIMEOUT(model.tasks().size(), std::size_t(3), 10000);
    // The flow file names another project, yet the path of the open one must stay as it was.
    EXPECT_EQ(window->pageState().projectDbPath(), std::optional<std::string>(path));
    auto* bar = window->findChild<ui::MessageBar*>(QStringLiteral("messageBar"));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->text().contains(QStringLiteral("names the ACL project C:\\Audit\\Year.ACL; it was not opened")))
        << bar->text().toStdString();

    QAction* run = action(ShellCommand::runFlow);
    QTRY_VERIFY(run->isEnabled());
    run->trigger();
    QDialog* review = nullptr;
    QTRY_VERIFY((review = shown<QDialog>(QStringLiteral("flowReviewDialog"))) != nullptr);
    testing::saveScreenshot(review, kPageWindowSuite, QStringLiteral("flow_file_review_before_run"));
    auto* items = review->findChild<QListWidget*>(QStringLiteral("reviewItems"));
    ASSERT_TRUE(items);
    QStringList lines;
    for (int i = 0; i < items->count(); ++i) lines << items->item(i)->text();
    // The exact list matters, order included: the named ACL project comes first, then the export
    // with .csv added to its path. Open Table and Extract Data do not appear.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("The flow names the ACL project C:\\Audit\\Year.ACL"),
                                  QString::fromStdString("Task \"Task003\" writes the file " + exportPath + ".csv")}));
    review->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    // Waits until this dialog is hidden, so that the next lookup by the same name can only find a
    // new one.
    QTRY_VERIFY(!review->isVisible());
    EXPECT_FALSE(window->pageState().isRunning());
    EXPECT_NE(model.task("2")->status, TaskStatus::completed);
    EXPECT_EQ(page->files().pendingReview().size(), 2u);

    // Saved into the project and opened again, it still waits for its review.
    const auto reopen = [&] {
        // The optional keeps "not answered yet" apart from "answered with false"; a load that
        // never answers fails the wait and also counts as false.
        std::optional<bool> loaded;
        page->files().loadFlowFromProject(*window->pageState().currentFlowId(), [&](bool ok) { loaded = ok; });
        EXPECT_TRUE(fernhollow::testing::waitForEvent([&] { return loaded.has_value(); }, 10000));
        return loaded.value_or(false);
    };
    action(ShellCommand::saveFlow)->trigger();
    // reopen dereferences the flow id, and a flow loaded from a file gets one only from this save,
    // so it has to be awaited first.
    QTRY_VERIFY_WITH_TIMEOUT(window->pageState().currentFlowId().has_value(), 10000);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(page->files().pendingReview().size(), 2u);

    run->trigger();
    QTRY_VERIFY((review = shown<QDialog>(QStringLiteral("flowReviewDialog"))) != nullptr);
    review->findChild<QPushButton*>(QStringLiteral("allowButton"))->click();
    // Task 3 is the last in the chain, so its completion means that the two tasks before it have
    // run.
    QTRY_VERIFY_WITH_TIMEOUT(model.task("3")->status == TaskStatus::completed, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!window->pageState().isRunning(), 20000);
    // The filter amount > 100 keeps ids 11 to 20 of the 20 rows in sales, hence 10. The table name
    // is built from the task name and the flow id, so it is asked for only after the save.
    EXPECT_EQ(scalar("SELECT count(*) FROM " + flowTaskTableName("Task002", window->pageState().currentFlowId())), "10");
    EXPECT_FALSE(std::filesystem::is_empty(dir / "exports"));
    EXPECT_TRUE(page->files().pendingReview().empty());
    // Loaded from the project once more: the review must stay empty, so the approval is stored
    // with the flow and does not live only in memory.
    ASSERT_TRUE(reopen());
    EXPECT_TRUE(page->files().pendingReview().empty());
}

// "Close" at the canvas's top right: with unsaved work the guard asks first (Cancel keeps the
// flow view), then the workspace turns blank and the page counts as saved, the flow's tasks kept.
// From the table view it closes at once and forgets the table.
TEST_F(PageWindowTest, CloseTurnsTheWorkspaceBlankAfterAsking) {
    add("Open Table", {18, 34});
    // The button is a child of the canvas's viewport, so its geometry is in viewport coordinates
    // and can be compared with the viewport's width.
    auto* close = flowView->canvas()->viewport()->findChild<QToolButton*>(QStringLiteral("workspaceCloseButton"));
    ASSERT_TRUE(close);
    QTRY_VERIFY(close->isVisible());
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    // QRect::right is the last pixel inside the rectangle, so this leaves a margin of 8 pixels: in
    // a viewport 1000 wide the button ends at pixel 991 and pixels 992 to 999 stay free.
    EXPECT_EQ(close->geometry().right(), flowView->canvas()->viewport()->width() - 9);
    testing::saveScreenshot(window.get(), kPageWindowSuite, QStringLiteral("flow_view_with_close"));

    QTest::mouseClick(close, Qt::LeftButton);
    ui::UnsavedChangesDialog* question = nullptr;
    QTRY_VERIFY((question = shown<ui::UnsavedChangesDialog>(QStringLiteral("unsavedChangesDialog"))) != nullptr);
    question->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_EQ(window->pageState().viewMode(), UiViewMode::ViewFlow);
    EXPECT_FALSE(window->pageState().isSaved());

    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY((question = shown<ui::UnsavedChangesDialog>(QStringLiteral("unsavedChangesDialog"))) != nullptr);
    question->findChild<QPushButton*>(QStringLiteral("discardButton"))->click();
    QTRY_COMPARE(window->pageState().viewMode(), UiViewMode::Blank);
    // After Discard the page counts as saved although nothing was written; the empty flows table
    // below confirms that.
    EXPECT_TRUE(window->pageState().isSaved());
    EXPECT_EQ(model.tasks().size(), 1u);
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows"), "0");

    window->pageState().setViewedTableName(std::string("sales"));
    window->pageState().setViewMode(UiViewMode::ViewData);
    page->files().closeViewToBlank();
    // No polling here, since the view has to be blank by the time the call returns. The discard
    // above already left the page saved, and changing the view does not make it unsaved.
    EXPECT_EQ(shown<ui::UnsavedChangesDialog>(QStringLiteral("unsavedChangesDialog")), nullptr);
    EXPECT_EQ(window->pageState().viewMode(), UiViewMode::Blank);
    EXPECT_FALSE(window->pageState().viewedTableName().has_value());
}

}  // namespace
}  // namespace fernhollow
