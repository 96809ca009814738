/*
 * Drives the main window in ACL mode against a small project file in a temporary folder, with the
 * canvas, sidebar, flow page and run controller joined together. A test acts through a tile's
 * menu, a shell command, a hook or a dialog and then checks the file, the sidebar lists, the page
 * state and the message bar. Loading and saving may finish after the action returns, so tests wait
 * for the project page's reloaded signal or poll for the result. Several changes to the file are
 * checked byte for byte against the same change made by the parser on a copy.
 */
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/acl/acl_project_parser.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/flow_document.h"
#include "core/flow_canvas/flow_model.h"
#include "core/shell/main_page_state.h"
#include "core/shell/recent_acl_projects.h"
#include "core/shell/shell_command.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/acl/acl_mode.h"
#include "ui/acl/project/acl_name_dialog.h"
#include "ui/acl/project/acl_project_dialogs.h"
#include "ui/acl/project/acl_project_install.h"
#include "ui/acl/project/acl_project_page.h"
#include "ui/acl/project/acl_sidebar_actions.h"
#include "ui/acl/project/recent_acl_projects_menu.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/dialogs/new_flow_name_dialog.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/page/page_dialogs.h"
#include "ui/runs/flow_model_run_host.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/menu_bar_view.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "ui/sidebar/sidebar_page_link.h"
#include "ui/sidebar/sidebar_tile_list.h"

namespace fernhollow::ui {
namespace {

using testing::saveScreenshot;
namespace fs = std::filesystem;

const QString kAclProjectSidebarSuite = QStringLiteral("acl_sidebar");

// The pieces join into one line of JSON. It holds a single task, so a canvas with one task is the
// sign that this flow has loaded, and copies of the flow are compared with this exact text.
const std::string kYearEnd =
    R"({"version":"1.3.1","createdDate":"2024-01-02","tasks":[{"id":"1","type":"Open Table","name":"Task001",)"
    R"("position":{"x":40,"y":60},"inputData":"Sales"}],"connections":[],"taskCounter":2})";

// An ACL project with tables the sidebar shows and hides, two scripts, a stored flow and a log.
std::string projectText() {
    // Of the four tables the sidebar lists MyTask001 and Sales and hides Task001 and T_TEMP_X.
    // MyTask001 is there to show that a name merely containing "Task001" is not hidden. Sales has
    // records of 10 bytes and is the only table with a ^FORMAT line, which the linking test needs.
    return "@ACL1800\n"
           "^LAYOUT   Sales                10 D.T,\nInvoice              ASCII           1   10\n"
           "^LAYOUT   Task001              30 D.T,\nInvoice              ASCII           1   10\n"
           "^LAYOUT   T_TEMP_X             30 D.T,\nInvoice              ASCII           1   10\n"
           "^LAYOUT   MyTask001            30 D.T,\nInvoice              ASCII           1   10\n"
           "^FORMAT   Sales Sales \"\" \"Sales.fil\" 0 ASCII\n"
           "^LOGFILE Audit.LOG\n"
           "^BATCH Clean\nOPEN Sales\n"
           "^BATCH Load\nIMPORT DELIMITED\n"
           "^FLOW     Year end\n[PARENT_FOLDER_ID] 0\n\\n" + kYearEnd + "\n";
}

// A saved document stamps the time it was built; the rest must be the canvas's exactly.
std::string withoutCreatedDate(const std::string& text) {
    // The ordered type keeps the keys in the order they were written, so a change of order counts
    // as a difference. Empty text makes parse throw: a flow missing from the project fails the
    // test instead of comparing as equal.
    auto document = nlohmann::ordered_json::parse(text);
    document.erase("createdDate");
    return document.dump();
}

// The fixture owns the model, window, run host, run controller and shell controller; the sidebar
// and the two pages are held as plain pointers that it never deletes. SetUp opens the project and
// waits for the load, so a test begins with its lists filled.
class AclProjectSidebarTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "Audit.ACL").string();
        testing::writeFile(path, projectText());
        // 60 bytes make 6 records of 10, the count that the table properties test expects.
        testing::writeFile(dir / "Sales.fil", std::string(60, 'x'));
        window = std::make_unique<MainWindow>(DuckDbManager::instance());
        // The parts are built in the order they need each other: the run controller takes the run
        // host, the flow page takes the shell and run controllers, and the ACL page comes last
        // because it takes the flow page and the sidebar as well.
        FlowWorkspaceView::install(*window, model);
        host = std::make_unique<FlowModelRunHost>(model);
        runs = std::make_unique<FlowRunController>(*window, *host);
        shell = std::make_unique<ShellController>(*window, std::nullopt);
        sidebar = SidebarController::install(*window);
        page = FlowPage::install(*window, *shell, model, *runs);
        linkSidebarToFlowPage(*sidebar, *page, *runs);
        acl = installAclProjectPage({*window, *shell, model, *page, *sidebar, *runs});
        // The mode is set before the project is opened below, so the window is already in ACL mode
        // when the lists arrive.
        window->pageState().resetForMode(AppMode::ACL_Analytics);
        window->resize(1100, 720);
        window->showMainPage();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(reloadedAfter([&] { window->aclHooks().openProject(path); }));
    }
    // The shell and run controllers were given the window by reference, so they go before it. The
    // run host and the model are left to the fixture's own destruction, which comes after the
    // window is gone.
    void TearDown() override {
        shell.reset();
        runs.reset();
        window.reset();
    }

    // The spy is connected before the action runs. A signal sent during the action is then already
    // counted, and only otherwise is there a wait of up to 5 seconds; waiting alone would miss the
    // early signal.
    bool reloadedAfter(const std::function<void()>& action) {
        QSignalSpy reloaded(acl, &AclProjectPage::reloaded);
        action();
        return reloaded.count() > 0 || reloaded.wait(5000);
    }
    // Names come in the order of the tile model, so comparing them with a list checks the sorting
    // as well as the contents.
    QStringList names(SidebarItemKind kind) {
        QStringList out;
        for (const auto& item : sidebar->view()->list(kind)->tileModel()->items()) out << QString::fromStdString(item.name);
        return out;
    }
    // Sends the right click to the list's viewport at the middle of the tile and waits up to 3
    // seconds for the menu. Returns null when there is no tile of that name or the menu does not
    // appear.
    QMenu* openMenu(SidebarItemKind kind, const QString& name, const QString& menuName) {
        auto* list = sidebar->view()->list(kind);
        const int row = static_cast<int>(names(kind).indexOf(name));
        if (row < 0) return nullptr;
        const QPoint at = list->tileRect(row).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QMenu* menu = nullptr;
        static_cast<void>(fernhollow::testing::waitForEvent([&] { return (menu = window->findChild<QMenu*>(menuName)) != nullptr && menu->isVisible(); }, 3000));
        return menu;
    }
    // Scripts have a menu of their own name; the other kinds share one. An ASSERT here leaves only
    // this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void choose(SidebarItemKind kind, const QString& name, const QString& entry) {
        const QString menuName = kind == SidebarItemKind::script ? QStringLiteral("aclScriptMenu") : QStringLiteral("sidebarItemMenu");
        QMenu* menu = openMenu(kind, name, menuName);
        ASSERT_NE(menu, nullptr) << name.toStdString();
        QAction* action = menu->findChild<QAction*>(entry);
        ASSERT_NE(action, nullptr) << entry.toStdString();
        action->trigger();
        // Triggering the action from code does not close the menu as a user's click would, so it
        // is closed by hand.
        menu->close();
    }
    // Looks through every dialog of that name and takes a visible one, because a closed dialog can
    // remain a child of the window for a while. It gives null after 3 seconds without recording a
    // failure, so callers assert on the result.
    template <class Dialog>
    Dialog* waitForDialog(const QString& objectName) {
        Dialog* dialog = nullptr;
        static_cast<void>(fernhollow::testing::waitForEvent([&] {
            for (auto* candidate : window->findChildren<Dialog*>(objectName))
                if (candidate->isVisible()) dialog = candidate;
            return dialog != nullptr;
        }, 3000));
        return dialog;
    }
    // Reads the bar's text without asking whether it is visible; no bar gives an empty string.
    QString shownMessage() {
        auto* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    // The same change made by the parser on a copy of the file as it was: what the file must hold.
    std::string expected(const std::string& before, const std::function<void(const std::string&)>& change) {
        // The copy is written afresh from `before` on each call, so changes from an earlier
        // comparison do not carry over.
        const std::string copy = (dir / "expected.ACL").string();
        testing::writeFile(copy, before);
        change(copy);
        return testing::readFile(copy);
    }
    std::string text() { return testing::readFile(path); }

    testing::TempDir dir;
    std::string path;
    // Declared ahead of the window and the run host, so it is destroyed after both of them.
    FlowModel model;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<FlowModelRunHost> host;
    std::unique_ptr<FlowRunController> runs;
    std::unique_ptr<ShellController> shell;
    SidebarController* sidebar = nullptr;
    FlowPage* page = nullptr;
    AclProjectPage* acl = nullptr;
};

TEST_F(AclProjectSidebarTest, OpeningTheProjectShowsItsFourListsRecordsItAndNamesTheWindow) {
    // The file lists Sales first, so the order shows that the names are sorted.
    EXPECT_EQ(names(SidebarItemKind::table), (QStringList{"MyTask001", "Sales"}));
    EXPECT_EQ(names(SidebarItemKind::script), (QStringList{"Clean", "Load"}));
    EXPECT_EQ(names(SidebarItemKind::flow), (QStringList{"Year end"}));
    EXPECT_EQ(names(SidebarItemKind::log).size(), 1);
    EXPECT_FALSE(window->pageState().isAclLoading());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fernhollow - Audit"));
    const auto recent = RecentAclProjectsManager::getRecentProjects();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent.front()["path"], path);
    EXPECT_FALSE(saveScreenshot(window.get(), kAclProjectSidebarSuite, QStringLiteral("acl_sidebar")).isEmpty());

    // The sidebar's refresh reads the project file again.
    testing::writeFile(path, projectText() + "^BATCH Extra\nx\n");
    ASSERT_TRUE(reloadedAfter([&] { window->actions().action(ShellCommand::refreshSidebar)->trigger(); }));
    // Extra was appended after Load in the file and appears between Clean and Load.
    EXPECT_EQ(names(SidebarItemKind::script), (QStringList{"Clean", "Extra", "Load"}));
    EXPECT_EQ(shownMessage(), QStringLiteral("Sidebar refreshed successfully"));

    // A load overtaken by a later one is dropped; the later one's lists stay.
    int firstDone = 0;
    QSignalSpy reloaded(acl, &AclProjectPage::reloaded);
    // Its callback counts only if this load is carried through; the second reload starts before
    // the event loop can run again.
    acl->reload([&] { ++firstDone; });
    testing::writeFile(path, "@ACL1800\n^BATCH Only\nx\n");
    acl->reload();
    ASSERT_TRUE(reloaded.wait(5000));
    // The signal above belongs to one load only. The extra 200 ms give the overtaken load time to
    // arrive, so that the checks below would notice it.
    QTest::qWait(200);
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(names(SidebarItemKind::script), (QStringList{"Only"}));
    EXPECT_TRUE(names(SidebarItemKind::flow).isEmpty());
}

TEST_F(AclProjectSidebarTest, AStoredFlowLoadsOntoTheCanvasAndSavingWritesTheCanvasBack) {
    // Only the kind and the name are filled in, which is all the page needs to find the flow when
    // a tile is activated.
    SidebarItem flow;
    flow.kind = SidebarItemKind::flow;
    flow.name = "Year end";
    emit sidebar->view()->itemActivated(flow);
    // The flow arrives after the signal has returned, so the test polls for its single task before
    // reading the state.
    QTRY_COMPARE(model.tasks().size(), 1u);
    auto& state = window->pageState();
    EXPECT_EQ(state.currentFlowName(), "Year end");
    EXPECT_EQ(state.viewMode(), UiViewMode::ViewFlow);
    EXPECT_EQ(model.tasks().front().inputData, "Sales");

    // Save: into the project under the flow's name, the canvas's document exactly.
    model.editTask(model.tasks().front().id, [](AnalyticsTask& task) { task.inputData = "Sales2"; });
    // Taken from the canvas before the save, so the stored text is compared with what the user had
    // and not with something the save itself changed.
    const std::string document = withoutCreatedDate(FlowDocument::serialize(page->files().currentDocument()));
    ASSERT_TRUE(reloadedAfter([&] { window->actions().action(ShellCommand::saveFlow)->trigger(); }));
    EXPECT_EQ(withoutCreatedDate(AclProjectParser::getFlowJson(path, "Year end").value_or("")), document);
    EXPECT_TRUE(state.isSaved());
    // Still one name: the save replaced the stored flow and did not add a second.
    EXPECT_EQ(AclProjectParser::getFlowNames(path), (std::vector<std::string>{"Year end"}));

    // A flow without a name is asked one; a taken name is replaced only when the user says so.
    state.setCurrentFlow(std::nullopt, std::nullopt);
    const std::string stored = text();
    window->actions().action(ShellCommand::saveFlow)->trigger();
    auto* dialog = waitForDialog<AclNameDialog>(QStringLiteral("saveWorkflowNameDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("Untitled Workflow"));
    dialog->field()->setText(QStringLiteral("Year end"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    auto* replace = waitForDialog<ChoiceDialog>(QStringLiteral("replaceWorkflowDialog"));
    ASSERT_NE(replace, nullptr);
    EXPECT_FALSE(saveScreenshot(replace, kAclProjectSidebarSuite, QStringLiteral("save_workflow_replace_question")).isEmpty());
    QTest::mouseClick(replace->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    // Cancelling the question leaves the file byte for byte as it was, and the flow remains
    // without a name.
    EXPECT_EQ(text(), stored);
    EXPECT_EQ(state.currentFlowName(), std::nullopt);

    window->actions().action(ShellCommand::saveFlow)->trigger();
    dialog = waitForDialog<AclNameDialog>(QStringLiteral("saveWorkflowNameDialog"));
    ASSERT_NE(dialog, nullptr);
    // The spaces around the name are dropped, so the flow is stored as "Q1 review".
    dialog->field()->setText(QStringLiteral("  Q1 review "));
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton); }));
    EXPECT_EQ(names(SidebarItemKind::flow), (QStringList{"Q1 review", "Year end"}));
    EXPECT_EQ(state.currentFlowName(), "Q1 review");
    EXPECT_EQ(withoutCreatedDate(AclProjectParser::getFlowJson(path, "Q1 review").value_or("")), document);

    // With an ACL script on view, Save is the script editor's.
    std::vector<std::string> savedScripts;
    // This hook only records the script's name and reports success. It writes nothing, so a change
    // in the file further down could come only from a flow save.
    window->aclHooks().saveScript = [&](std::function<void(bool)> done) {
        savedScripts.push_back(window->pageState().currentAclScript().value_or(""));
        done(true);
    };
    // A flow is still on the canvas at this point; what is on view decides which of the two Save
    // means.
    state.setCurrentAclScript(std::string("Clean"));
    state.setViewMode(UiViewMode::ViewCode);
    const std::string before = text();
    window->actions().action(ShellCommand::saveFlow)->trigger();
    EXPECT_EQ(savedScripts, (std::vector<std::string>{"Clean"}));
    EXPECT_EQ(text(), before);
}

TEST_F(AclProjectSidebarTest, SaveAsAndTheFirstSaveOfANewFlowAskForTheNameAndTheUndoHistoryStartsAgain) {
    auto& state = window->pageState();
    auto& actions = window->actions();
    // Loaded through the page directly; the tile's activation has its own test.
    acl->loadFlow("Year end");
    QTRY_COMPARE(model.tasks().size(), 1u);

    // Save Flow As: the new name, then the save's own question, pre-filled with it.
    actions.action(ShellCommand::saveFlowAs)->trigger();
    auto* as = waitForDialog<AclNameDialog>(QStringLiteral("saveWorkflowAsDialog"));
    ASSERT_NE(as, nullptr);
    EXPECT_EQ(as->windowTitle(), QStringLiteral("Save Workflow As"));
    EXPECT_EQ(as->field()->text(), QStringLiteral("Year end"));
    as->field()->setText(QStringLiteral("Copy"));
    EXPECT_FALSE(saveScreenshot(as, kAclProjectSidebarSuite, QStringLiteral("save_workflow_as")).isEmpty());
    QTest::mouseClick(as->confirmButton(), Qt::LeftButton);
    // Confirming Save As does not write yet: it leads to the save's own name question, and only
    // confirming that one stores the flow.
    auto* name = waitForDialog<AclNameDialog>(QStringLiteral("saveWorkflowNameDialog"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->field()->text(), QStringLiteral("Copy"));
    EXPECT_FALSE(saveScreenshot(name, kAclProjectSidebarSuite, QStringLiteral("save_workflow_after_save_as")).isEmpty());
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(name->confirmButton(), Qt::LeftButton); }));
    EXPECT_EQ(names(SidebarItemKind::flow), (QStringList{"Copy", "Year end"}));
    EXPECT_EQ(state.currentFlowName(), "Copy");
    EXPECT_EQ(shownMessage(), QStringLiteral("Workflow \"Copy\" saved to ACL project"));
    EXPECT_FALSE(saveScreenshot(window.get(), kAclProjectSidebarSuite, QStringLiteral("page_after_save_as")).isEmpty());

    // Save As whose second question is cancelled puts the old name back.
    actions.action(ShellCommand::saveFlowAs)->trigger();
    as = waitForDialog<AclNameDialog>(QStringLiteral("saveWorkflowAsDialog"));
    ASSERT_NE(as, nullptr);
    as->field()->setText(QStringLiteral("Dropped"));
    QTest::mouseClick(as->confirmButton(), Qt::LeftButton);
    name = waitForDialog<AclNameDialog>(QStringLiteral("saveWorkflowNameDialog"));
    ASSERT_NE(name, nullptr);
    name->reject();
    // Save As has already given up the old name when its second question appears, so cancelling
    // must restore "Copy". The restoring may come after reject returns.
    QTRY_COMPARE(state.currentFlowName(), std::optional<std::string>("Copy"));
    EXPECT_EQ(names(SidebarItemKind::flow), (QStringList{"Copy", "Year end"}));

    // An edit can be undone until the save; the save starts the history again. After the
    // cancelled Save As the flow is no longer tied to its stored copy: Save asks, and asks again
    // before it replaces "Copy".
    model.moveTasks({model.tasks().front().id}, 40, 0);
    // Undo must be seen allowed before the save; otherwise finding it not allowed afterwards would
    // prove nothing.
    QTRY_VERIFY(actions.isAllowed(ShellCommand::undo));
    actions.action(ShellCommand::saveFlow)->trigger();
    name = waitForDialog<AclNameDialog>(QStringLiteral("saveWorkflowNameDialog"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->field()->text(), QStringLiteral("Copy"));
    // The name is confirmed unchanged, and as "Copy" is stored already this brings up the replace
    // question.
    QTest::mouseClick(name->confirmButton(), Qt::LeftButton);
    auto* again = waitForDialog<ChoiceDialog>(QStringLiteral("replaceWorkflowDialog"));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(reloadedAfter([&] {
        QTest::mouseClick(again->findChild<QPushButton*>(QStringLiteral("replaceButton")), Qt::LeftButton);
    }));
    EXPECT_TRUE(state.isSaved());
    EXPECT_FALSE(actions.isAllowed(ShellCommand::undo));

    // A new flow named at its start is asked for its name on the first save, and a stored flow
    // of that name is replaced only after the question.
    acl->clearOpenFlow();
    state.setCurrentFlow(std::nullopt, std::string("Year end"));
    model.addTask("Open Table", "", ArgbColor{}, Point{40, 40});
    // Kept to show that the stored flow is untouched while the question is open and different once
    // it has been answered.
    const std::string yearEnd = AclProjectParser::getFlowJson(path, "Year end").value_or("");
    actions.action(ShellCommand::saveFlow)->trigger();
    name = waitForDialog<AclNameDialog>(QStringLiteral("saveWorkflowNameDialog"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->field()->text(), QStringLiteral("Year end"));
    QTest::mouseClick(name->confirmButton(), Qt::LeftButton);
    auto* replace = waitForDialog<ChoiceDialog>(QStringLiteral("replaceWorkflowDialog"));
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(AclProjectParser::getFlowJson(path, "Year end").value_or(""), yearEnd);
    ASSERT_TRUE(reloadedAfter([&] {
        QTest::mouseClick(replace->findChild<QPushButton*>(QStringLiteral("replaceButton")), Qt::LeftButton);
    }));
    // The canvas now holds one new task with no input, so replacing the flow must change the
    // stored text.
    EXPECT_NE(AclProjectParser::getFlowJson(path, "Year end").value_or(""), yearEnd);
    EXPECT_EQ(shownMessage(), QStringLiteral("Workflow \"Year end\" saved to ACL project"));
}

// A new flow is stored in the project under the name it is started with, and listed at once; a
// name the project holds already is not replaced unasked.
TEST_F(AclProjectSidebarTest, ANewFlowIsListedAtOnceUnderItsName) {
    auto& state = window->pageState();
    // Starts a new flow as the menu does and types its name. The dialog is found by type and
    // visibility, since one from an earlier start may still exist. The ASSERT leaves only the
    // lambda, not the test.
    const auto start = [&](const QString& name) {
        window->actions().action(ShellCommand::newVisualFlow)->trigger();
        QLineEdit* field = nullptr;
        static_cast<void>(fernhollow::testing::waitForEvent([&] {
            for (auto* dialog : window->findChildren<NewFlowNameDialog*>())
                if (dialog->isVisible()) field = dialog->field();
            return field != nullptr;
        }, 3000));
        ASSERT_NE(field, nullptr);
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return);
    };
    ASSERT_TRUE(reloadedAfter([&] { start(QStringLiteral("Fresh checks")); }));
    EXPECT_EQ(names(SidebarItemKind::flow), (QStringList{"Fresh checks", "Year end"}));
    EXPECT_EQ(state.currentFlowName(), "Fresh checks");
    EXPECT_EQ(AclProjectParser::getFlowNames(path), (std::vector<std::string>{"Fresh checks", "Year end"}));
    EXPECT_FALSE(saveScreenshot(window.get(), kAclProjectSidebarSuite, QStringLiteral("new_flow_listed")).isEmpty());
    // Its first save writes under that name without asking again.
    model.addTask("Open Table", "", ArgbColor{}, Point{40, 40});
    // If the save stopped at a name question, no reload would follow and this would fail after 5
    // seconds.
    ASSERT_TRUE(reloadedAfter([&] { window->actions().action(ShellCommand::saveFlow)->trigger(); }));
    EXPECT_TRUE(state.isSaved());
    EXPECT_NE(AclProjectParser::getFlowJson(path, "Fresh checks").value_or("").find("Open Table"), std::string::npos);

    const std::string yearEnd = AclProjectParser::getFlowJson(path, "Year end").value_or("");
    // Not wrapped in reloadedAfter: with a taken name the stored flow must stay as it is, so the
    // test waits for the flow's name instead.
    start(QStringLiteral("Year end"));
    QTRY_COMPARE(state.currentFlowName(), std::optional<std::string>("Year end"));
    // The new flow carries the name but is not stored, so it counts as unsaved until the user
    // saves it.
    EXPECT_FALSE(state.isSaved());
    EXPECT_EQ(AclProjectParser::getFlowJson(path, "Year end").value_or(""), yearEnd);
}

TEST_F(AclProjectSidebarTest, SaveScriptAsCopiesTheStoredScriptOnView) {
    auto& state = window->pageState();
    auto& actions = window->actions();
    // With no script on view the command answers with a message and asks for no name.
    actions.action(ShellCommand::saveScriptAs)->trigger();
    EXPECT_EQ(shownMessage(), QStringLiteral("No script is currently open"));

    // Script and view mode are both set, as the command works on the script that is on view.
    state.setCurrentAclScript(std::string("Clean"));
    state.setViewMode(UiViewMode::ViewCode);
    actions.action(ShellCommand::saveScriptAs)->trigger();
    auto* dialog = waitForDialog<AclNameDialog>(QStringLiteral("saveScriptAsDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save Script As"));
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("Clean"));
    // Typed with spaces on both sides; the copy is stored and named without them.
    dialog->field()->setText(QStringLiteral(" Clean copy "));
    EXPECT_FALSE(saveScreenshot(dialog, kAclProjectSidebarSuite, QStringLiteral("save_script_as")).isEmpty());
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton); }));
    EXPECT_EQ(AclProjectParser::getScriptContent(path, "Clean copy"), AclProjectParser::getScriptContent(path, "Clean"));
    // The copy becomes the script on view, so a later save goes to it and not to "Clean".
    EXPECT_EQ(state.currentAclScript(), "Clean copy");
    EXPECT_EQ(shownMessage(), QStringLiteral("Script \"Clean copy\" saved successfully"));
    EXPECT_TRUE(names(SidebarItemKind::script).contains(QStringLiteral("Clean copy")));

    // Another stored script's body is replaced only after the question.
    const auto load = AclProjectParser::getScriptContent(path, "Load");
    actions.action(ShellCommand::saveScriptAs)->trigger();
    dialog = waitForDialog<AclNameDialog>(QStringLiteral("saveScriptAsDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(QStringLiteral("Load"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    auto* replace = waitForDialog<ChoiceDialog>(QStringLiteral("replaceScriptDialog"));
    ASSERT_NE(replace, nullptr);
    EXPECT_FALSE(saveScreenshot(replace, kAclProjectSidebarSuite, QStringLiteral("save_script_as_replace_question")).isEmpty());
    // After the cancel, "Load" keeps its body and the script on view does not change.
    QTest::mouseClick(replace->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    EXPECT_EQ(AclProjectParser::getScriptContent(path, "Load"), load);
    EXPECT_EQ(state.currentAclScript(), "Clean copy");
}

TEST_F(AclProjectSidebarTest, TheUnsavedChangesQuestionSavesTheCanvasIntoTheProjectBeforeAnotherFlowLoads) {
    acl->loadFlow("Year end");
    QTRY_COMPARE(model.tasks().size(), 1u);
    // Written straight into the file without a reload, so loadFlow has to find a flow that the
    // sidebar does not list yet. It has no tasks, which makes an empty canvas the sign that it has
    // loaded.
    ASSERT_TRUE(AclProjectParser::saveFlow(path, "Other", R"({"tasks":[],"connections":[],"taskCounter":1})"));
    model.editTask(model.tasks().front().id, [](AnalyticsTask& task) { task.inputData = "Edited"; });
    // The question is asked only for unsaved work, so the state is set here explicitly.
    window->pageState().setSaved(false);
    acl->loadFlow("Other");
    auto* question = waitForDialog<UnsavedChangesDialog>(QStringLiteral("unsavedChangesDialog"));
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    // The answer sets off two steps, and their order matters: the edited canvas has to be stored
    // under "Year end" before "Other" takes its place.
    QTRY_VERIFY(model.tasks().empty());
    EXPECT_EQ(window->pageState().currentFlowName(), "Other");
    const auto stored = AclProjectParser::decodeFlowJsonString(AclProjectParser::getFlowJson(path, "Year end").value_or(""));
    EXPECT_EQ(stored["tasks"][0]["inputData"], "Edited");
}

TEST_F(AclProjectSidebarTest, FlowsAreDuplicatedRenamedShownAndDeletedInTheFile) {
    // Duplicate: the stored text under the proposed name.
    std::string before = text();
    // The text of the file is taken before the menu is used, as it is the starting point for the
    // expected copy.
    ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::flow, "Year end", "menuDuplicate"));
    auto* copy = waitForDialog<AclNameDialog>(QStringLiteral("aclNameDialog"));
    ASSERT_NE(copy, nullptr);
    // "Year end" is taken, so the dialog proposes the name with "_2" added.
    EXPECT_EQ(copy->field()->text(), QStringLiteral("Year end_2"));
    EXPECT_FALSE(saveScreenshot(copy, kAclProjectSidebarSuite, QStringLiteral("duplicate_flow")).isEmpty());
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(copy->confirmButton(), Qt::LeftButton); }));
    EXPECT_EQ(text(), expected(before, [](const std::string& p) { AclProjectParser::saveFlow(p, "Year end_2", kYearEnd); }));
    EXPECT_EQ(shownMessage(), QStringLiteral("Flow duplicated as \"Year end_2\""));

    // Rename: the copy moves to its new name with the same text.
    before = text();
    ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::flow, "Year end_2", "menuRename"));
    auto* rename = waitForDialog<AclNameDialog>(QStringLiteral("renameFlowDialog"));
    ASSERT_NE(rename, nullptr);
    // Nothing is left once the spaces are dropped, so the dialog shows its error and stays open
    // for another name.
    rename->field()->setText(QStringLiteral("   "));
    QTest::mouseClick(rename->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(rename->errorLine()->text(), QStringLiteral("Flow name cannot be empty"));
    rename->field()->setText(QStringLiteral(" Archive "));
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(rename->confirmButton(), Qt::LeftButton); }));
    // On the copy the new name is stored before the old one is deleted, and the renamed project
    // must hold the same bytes as that result.
    EXPECT_EQ(text(), expected(before, [](const std::string& p) {
                  AclProjectParser::saveFlow(p, "Archive", kYearEnd);
                  AclProjectParser::deleteFlow(p, "Year end_2");
              }));
    EXPECT_EQ(names(SidebarItemKind::flow), (QStringList{"Archive", "Year end"}));

    // Properties of the stored document.
    ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::flow, "Archive", "menuProperties"));
    auto* properties = waitForDialog<QDialog>(QStringLiteral("flowPropertiesDialog"));
    ASSERT_NE(properties, nullptr);
    // The figures come from the JSON kept in the file: one task, no connections and a counter of
    // 2, which is a stored value and not the number of tasks.
    EXPECT_EQ(properties->findChild<QPlainTextEdit*>()->toPlainText(),
              QStringLiteral("Flow Name: Archive\nVersion: 1.3.1\nCreated: 2024-01-02\nNumber of Tasks: 1\n"
                             "Number of Connections: 0\nTask Counter: 2\n"));
    EXPECT_FALSE(saveScreenshot(properties, kAclProjectSidebarSuite, QStringLiteral("flow_properties")).isEmpty());
    properties->close();

    // Deleting the flow on the canvas empties the canvas; the other flow stays stored.
    acl->loadFlow("Year end");
    // The flow has to be on the canvas before it is deleted, because the canvas is emptied for the
    // open flow.
    QTRY_COMPARE(model.tasks().size(), 1u);
    before = text();
    ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::flow, "Year end", "menuDelete"));
    auto* confirm = waitForDialog<ConfirmDialog>(QStringLiteral("deleteFlowDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(saveScreenshot(confirm, kAclProjectSidebarSuite, QStringLiteral("delete_flow")).isEmpty());
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton); }));
    // The file loses this flow and nothing else; "Archive" holds the same document and must
    // survive.
    EXPECT_EQ(text(), expected(before, [](const std::string& p) { AclProjectParser::deleteFlow(p, "Year end"); }));
    EXPECT_TRUE(model.tasks().empty());
    EXPECT_FALSE(window->pageState().currentFlowName().has_value());
    EXPECT_EQ(names(SidebarItemKind::flow), (QStringList{"Archive"}));
}

TEST_F(AclProjectSidebarTest, ScriptsAreDuplicatedAndDeletedThroughTheirMenu) {
    std::string before = text();
    // The menu works on the tile it was opened on, so no script has to be on view.
    ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::script, "Clean", "menuDuplicate"));
    auto* copy = waitForDialog<AclNameDialog>(QStringLiteral("aclNameDialog"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->field()->text(), QStringLiteral("Clean_2"));
    // A name spelt exactly like a stored script is refused, and the dialog remains open to take
    // another.
    copy->field()->setText(QStringLiteral("Load"));
    QTest::mouseClick(copy->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(copy->errorLine()->text(), QStringLiteral("Script name already exists"));
    copy->field()->setText(QStringLiteral("load"));  // another case is another name
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(copy->confirmButton(), Qt::LeftButton); }));
    // The body of "Clean" reads as "OPEN Sales", without the line break that ends it in the file,
    // and that is what the copy is saved with.
    EXPECT_EQ(text(), expected(before, [](const std::string& p) { AclProjectParser::saveScript(p, "load", "OPEN Sales"); }));

    before = text();
    // "Load" and "load" are both stored now, so this also checks that deleting goes by the exact
    // spelling.
    ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::script, "Load", "menuDelete"));
    auto* confirm = waitForDialog<ConfirmDialog>(QStringLiteral("deleteScriptDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete Script"));
    EXPECT_FALSE(saveScreenshot(confirm, kAclProjectSidebarSuite, QStringLiteral("delete_script")).isEmpty());
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton); }));
    EXPECT_EQ(text(), expected(before, [](const std::string& p) { AclProjectParser::deleteScript(p, "Load"); }));
    EXPECT_EQ(names(SidebarItemKind::script), (QStringList{"Clean", "load"}));
    EXPECT_EQ(shownMessage(), QStringLiteral("Script \"Load\" deleted successfully"));
}

TEST_F(AclProjectSidebarTest, AFailedWriteKeepsTheFileWholeAndSaysSoInRed) {
    // The one text that the file must still hold after a failed duplicate, a failed rename and a
    // failed save.
    const std::string before = text();
    // The writer's file beside the project cannot be made: every write fails.
    fs::create_directory(dir / "Audit.ACL.fernhollow-saving");
    ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::flow, "Year end", "menuDuplicate"));
    auto* copy = waitForDialog<AclNameDialog>(QStringLiteral("aclNameDialog"));
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy->confirmButton(), Qt::LeftButton);
    // Here the test waits for the message and not for a reload, as no new flow has been stored.
    QTRY_COMPARE(shownMessage(), QStringLiteral("Failed to duplicate flow"));
    EXPECT_EQ(MessageBar::current(window.get())->kind(), MessageBar::Kind::error);

    // A rename that cannot store the new name keeps the old one.
    ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::flow, "Year end", "menuRename"));
    auto* rename = waitForDialog<AclNameDialog>(QStringLiteral("renameFlowDialog"));
    ASSERT_NE(rename, nullptr);
    rename->field()->setText(QStringLiteral("Moved"));
    // A failed rename still reads the project again, so the sidebar shows what the file really
    // holds.
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(rename->confirmButton(), Qt::LeftButton); }));
    EXPECT_EQ(shownMessage(), QStringLiteral("Error renaming flow \"Year end\""));

    acl->loadFlow("Year end");
    QTRY_COMPARE(model.tasks().size(), 1u);
    // The spy is placed before the command. Its wait counts only a signal that comes after trigger
    // has returned, so the save is expected to report later.
    QSignalSpy saved(acl, &AclProjectPage::flowSavedToProject);
    window->actions().action(ShellCommand::saveFlow)->trigger();
    ASSERT_TRUE(saved.wait(5000));
    // The first argument of the signal tells whether the flow was stored.
    EXPECT_FALSE(saved.front().front().toBool());
    EXPECT_EQ(shownMessage(), QStringLiteral("Error saving workflow to ACL file"));
    EXPECT_EQ(MessageBar::current(window.get())->kind(), MessageBar::Kind::error);
    EXPECT_EQ(text(), before);
}

// A table whose data file was moved is linked to the file where it is now; a failed link keeps
// the project file as it was.
TEST_F(AclProjectSidebarTest, LinkToNewSourceDataPointsTheTableAtThePickedFile) {
    fs::create_directories(dir / "moved");
    const std::string moved = (dir / "moved" / "Sales2024.fil").string();
    testing::writeFile(moved, std::string(30, 'y'));
    QString picked;
    // Takes the place of the file dialog. It reads `picked` by reference when it is called, so
    // assigning to the variable later changes what the next pick returns.
    AclSidebarActions::setDataFileChooser([&picked](QWidget*) { return picked; });

    // Cancelled: nothing changes.
    const std::string before = text();
    // `picked` has not been given a path yet, which stands for a dialog that was cancelled.
    ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::table, "Sales", "menuLinkData"));
    EXPECT_EQ(text(), before);

    // The closed menu goes before the next one opens.
    QTRY_VERIFY(window->findChild<QMenu*>(QStringLiteral("sidebarItemMenu")) == nullptr);
    picked = QString::fromStdString(moved);
    ASSERT_TRUE(reloadedAfter([&] { ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::table, "Sales", "menuLinkData")); }));
    EXPECT_EQ(shownMessage(), QStringLiteral("Data file updated for table \"Sales\""));
    // Read back from the file through the parser, so the link is known to be stored and not just
    // announced.
    EXPECT_EQ(AclProjectParser::getDataFilePaths(path).at("Sales"), moved);
    EXPECT_FALSE(saveScreenshot(window.get(), kAclProjectSidebarSuite, QStringLiteral("table_relinked")).isEmpty());

    // A table without a ^FORMAT line cannot be linked.
    std::string linked = text();
    // Cuts from "^FORMAT" up to the end of that line; the added 1 takes the line break too, so no
    // empty line stays behind. Sales has the only ^FORMAT line in the project.
    linked.erase(linked.find("^FORMAT"), linked.find('\n', linked.find("^FORMAT")) - linked.find("^FORMAT") + 1);
    testing::writeFile(path, linked);
    QTRY_VERIFY(window->findChild<QMenu*>(QStringLiteral("sidebarItemMenu")) == nullptr);
    // The project is not reloaded after the edit: the sidebar still shows Sales, and the link must
    // fail on what the file holds now.
    ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::table, "Sales", "menuLinkData"));
    QTRY_COMPARE(shownMessage(), QStringLiteral("Failed to update data file. Please check the console for details."));
    EXPECT_EQ(MessageBar::current(window.get())->kind(), MessageBar::Kind::error);
    EXPECT_EQ(text(), linked);
    // The chooser is static and refers to a local variable of this test, so it must be cleared
    // before that variable is gone.
    AclSidebarActions::setDataFileChooser(nullptr);
}

TEST_F(AclProjectSidebarTest, TheProjectDialogsShowWhatTheFileHolds) {
    auto* info = AclProjectInfoDialog::showAclProjectInfoDialog(window.get(), std::string("Audit"), path);
    ASSERT_NE(info, nullptr);
    // Each figure is a widget named after what it counts, with its number in a label called
    // "count"; the label has to be looked up inside its own figure because the others use the same
    // name.
    const auto count = [&](const QString& figure) {
        return info->findChild<QWidget*>(QStringLiteral("figure_") + figure)->findChild<QLabel*>(QStringLiteral("count"))->text();
    };
    EXPECT_EQ(count(QStringLiteral("Tables")), QStringLiteral("3"));  // Task001 is left out, T_TEMP_X counted
    // The counts match the two ^BATCH entries and the single ^FLOW entry written by projectText.
    EXPECT_EQ(count(QStringLiteral("Scripts")), QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("Flows")), QStringLiteral("1"));
    // The file on disk is Audit.ACL; the dialog shows the extension in small letters.
    EXPECT_EQ(info->findChild<QLabel*>(QStringLiteral("projectFileName"))->text(), QStringLiteral("Audit.acl"));
    EXPECT_FALSE(saveScreenshot(info, kAclProjectSidebarSuite, QStringLiteral("project_info")).isEmpty());
    info->close();

    ASSERT_NO_FATAL_FAILURE(choose(SidebarItemKind::table, "Sales", "menuProperties"));
    auto* table = waitForDialog<QDialog>(QStringLiteral("aclTablePropertiesDialog"));
    ASSERT_NE(table, nullptr);
    // 60 bytes in Sales.fil divided by 10 bytes a record.
    EXPECT_EQ(table->findChild<QLabel*>(QStringLiteral("recordCount"))->text(), QStringLiteral("6"));
    EXPECT_EQ(table->findChild<QLabel*>(QStringLiteral("fileSize"))->text(), QStringLiteral("60 B"));
    EXPECT_EQ(table->findChild<QLabel*>(QStringLiteral("fieldCount"))->text(), QStringLiteral("1"));
    EXPECT_FALSE(saveScreenshot(table, kAclProjectSidebarSuite, QStringLiteral("table_properties")).isEmpty());
    table->close();

    // File > New's ACL script: stored, listed and put on view.
    window->actions().action(ShellCommand::newAclScript)->trigger();
    auto* script = waitForDialog<NameDialog>(QStringLiteral("newAclScriptDialog"));
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(saveScreenshot(script, kAclProjectSidebarSuite, QStringLiteral("new_script")).isEmpty());
    // The name is stored without its spaces, as the lookup of "Monthly" below shows.
    script->field()->setText(QStringLiteral(" Monthly "));
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(script->confirmButton(), Qt::LeftButton); }));
    // A new script is not left empty: it starts with one COMMENT line.
    EXPECT_EQ(AclProjectParser::getScriptContent(path, "Monthly"), "COMMENT New script created\n");
    // The script may go on view only after the reload has been reported, so this is polled.
    QTRY_COMPARE(window->pageState().currentAclScript(), std::optional<std::string>("Monthly"));
    EXPECT_EQ(names(SidebarItemKind::script), (QStringList{"Clean", "Load", "Monthly"}));
}

TEST_F(AclProjectSidebarTest, ANewProjectHoldsOnlyItsHeaderAndOpens) {
    // Chosen without an extension; ".ACL" is added to the path before the file is written.
    const std::string chosen = (dir / "Fresh").string();
    AclNewProjectDialog::setSavePathChooser([&](QWidget*) { return QString::fromStdString(chosen); });
    ASSERT_TRUE(reloadedAfter([&] { window->aclHooks().newProject(); }));
    // The chooser is static and holds a reference to `chosen`, so it is cleared as soon as the
    // project has been made.
    AclNewProjectDialog::setSavePathChooser({});
    EXPECT_EQ(testing::readFile(chosen + ".ACL"), "@ACL1800\n");
    EXPECT_EQ(window->pageState().aclProjectPath(), chosen + ".ACL");
    // The flow of the project opened in SetUp must not remain in the list.
    EXPECT_TRUE(names(SidebarItemKind::flow).isEmpty());
}

TEST_F(AclProjectSidebarTest, TheRecentProjectsMenuOpensAProjectFromTheFileMenuAndTheEmptyWorkspace) {
    const std::string other = (dir / "Other.ACL").string();
    testing::writeFile(other, "@ACL1800\n^BATCH Solo\nx\n");
    // Put on the list by hand, as "Other" has not been opened in this window.
    RecentAclProjectsManager::addRecentProject(other, "Other");
    // The File menu of ACL mode offers the list.
    QMenu* file = window->mainPage()->menuBarView()->menuBar()->findChild<QMenu*>(QStringLiteral("menu_file"));
    ASSERT_NE(file, nullptr);
    QAction* entry = window->findChild<QAction*>(QStringLiteral("action_recentAclProjects"));
    ASSERT_NE(entry, nullptr);
    const auto entries = file->actions();
    ASSERT_TRUE(entries.contains(entry));
    // The entry stands directly above Close Project.
    EXPECT_EQ(entries.at(entries.indexOf(entry) + 1), window->actions().action(ShellCommand::closeProject));
    entry->trigger();
    auto* menu = window->findChild<RecentAclProjectsMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->panel()->pos(), QPoint(150, 80));
    EXPECT_FALSE(saveScreenshot(window.get(), kAclProjectSidebarSuite, QStringLiteral("recent_menu_from_file_menu")).isEmpty());
    // The rows share one object name, so the right one is picked by the path it carries.
    QPushButton* row = nullptr;
    for (auto* button : menu->findChildren<QPushButton*>(QStringLiteral("recentAclProject")))
        if (button->property("path").toString().toStdString() == other) row = button;
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(row, Qt::LeftButton); }));
    EXPECT_EQ(window->pageState().aclProjectPath(), other);
    EXPECT_EQ(names(SidebarItemKind::script), (QStringList{"Solo"}));
    // Opening a project moves it to the front of the list, ahead of the one from SetUp.
    EXPECT_EQ(RecentAclProjectsManager::getRecentProjects().front()["path"], other);
    auto* info = waitForDialog<QDialog>(QStringLiteral("aclProjectInfoDialog"));
    ASSERT_NE(info, nullptr);
    // The information dialog opened with the project is closed so that it does not stand over the
    // next steps.
    info->close();

    // From the empty workspace it is centred with its heading; a tap outside closes it.
    window->pageState().setViewMode(UiViewMode::Blank);
    auto* button = window->findChild<QPushButton*>(QStringLiteral("recentAclProjectsButton"));
    ASSERT_NE(button, nullptr);
    QTRY_VERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // A QPointer turns null when its object is deleted, which is how the end of the test sees that
    // the menu has gone and is not merely hidden.
    QPointer<RecentAclProjectsMenu> centred = window->findChild<RecentAclProjectsMenu*>();
    ASSERT_FALSE(centred.isNull());
    EXPECT_NE(centred->findChild<QLabel*>(QStringLiteral("recentHeading")), nullptr);
    // The panel is 300 wide: in a window of 1100 it starts at (1100 - 300) / 2 = 400.
    EXPECT_EQ(centred->panel()->x(), (window->width() - 300) / 2);
    EXPECT_FALSE(saveScreenshot(window.get(), kAclProjectSidebarSuite, QStringLiteral("recent_menu_centred")).isEmpty());
    // The point (5, 5) is on the menu's own surface but well to the left of the panel.
    QTest::mouseClick(centred, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(centred.isNull());
}

TEST_F(AclProjectSidebarTest, SelectingAnAclProjectWithAnEmptyCanvasGoesStraightToTheFilePick) {
    const std::string other = (dir / "Audit2024.acl").string();
    testing::writeFile(other, "@ACL1800\n^BATCH Solo\nx\n");
    // The hook is an empty function until something sets it, and calling it then would throw, so
    // it is checked first.
    ASSERT_TRUE(window->aclHooks().selectProject);
    std::vector<std::string> titles;
    // A cancelled pick changes nothing.
    window->aclHooks().selectProject([&](const std::string& title) -> std::optional<std::string> {
        // The picker is handed in by the test and stands for the file dialog; it notes the title
        // it was given, and nullopt means that the user cancelled.
        titles.push_back(title);
        return std::nullopt;
    });
    EXPECT_EQ(window->pageState().aclProjectPath(), path);
    // The same canvas with a real choice: no question comes between the call and the picker, and
    // the project is read again.
    ASSERT_TRUE(reloadedAfter([&] {
        window->aclHooks().selectProject([&](const std::string& title) -> std::optional<std::string> {
            titles.push_back(title);
            return other;
        });
    }));
    // One title for each call shows that the picker was asked exactly once both times.
    EXPECT_EQ(titles, (std::vector<std::string>{"Select ACL Project File", "Select ACL Project File"}));
    EXPECT_EQ(window->pageState().aclProjectPath(), other);
    EXPECT_EQ(names(SidebarItemKind::script), (QStringList{"Solo"}));
    auto* info = waitForDialog<QDialog>(QStringLiteral("aclProjectInfoDialog"));
    ASSERT_NE(info, nullptr);
    // "loaded" is said once the information has been closed.
    EXPECT_NE(shownMessage(), QStringLiteral("ACL project loaded: Audit2024"));
    EXPECT_FALSE(saveScreenshot(info, kAclProjectSidebarSuite, QStringLiteral("acl_project_info_after_select")).isEmpty());
    info->close();
    // The message follows the closing of the dialog and may come a little later, so it is polled.
    QTRY_COMPARE(shownMessage(), QStringLiteral("ACL project loaded: Audit2024"));
    EXPECT_EQ(RecentAclProjectsManager::getRecentProjects().front()["path"], other);
    EXPECT_FALSE(saveScreenshot(window.get(), kAclProjectSidebarSuite, QStringLiteral("acl_project_selected")).isEmpty());
}

}  // namespace
}  // namespace fernhollow::ui
