// The ways into the scheduler from the window: Tools > Scheduler, the Scheduler entries of the
// sidebar's script and flow menus, the checks of a new schedule for one item; and schedules that
// follow a flow or script renamed in the sidebar.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include "core/scheduler/scheduler_command_builder.h"
#include "core/shell/main_page_state.h"
#include "scheduler_ui_fixture.h"
#include "ui/scheduler/schedule_edit_dialog.h"
#include "ui/scheduler/scheduler_entry_points.h"
#include "ui/scheduler/scheduler_page.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui {
namespace {

using testing::saveScreenshot;

// Drives a MainWindow that has the scheduler command and a sidebar controller installed, and
// checks what reaches the fixture's crontab. The project is opened in the database first and then
// set in the window's page state, and the tests wait for the sidebar's reload because they look
// items up in the controller's loaded contents. They act through item menus and dialogs found by
// object name, settle the scheduler services, and read the outcome back from the listed tasks, the
// message bar or the database. A schedule refers to its item by kind and name, so renaming and
// deleting are tried with flows and scripts that share a name.
const QString kSchedulerEntryPointsSuite = QStringLiteral("scheduler");

class SchedulerWindowTest : public SchedulerUiTest {
protected:
    void SetUp() override {
        SchedulerUiTest::SetUp();
        db.openProject(project);
        // Two flows of one name, for the rename test. They are inserted before the project is set
        // in the window, so the first sidebar reload already lists them.
        db.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('8', 'Twin', '{}'), ('9', 'Twin', '{}')");
        window = std::make_unique<MainWindow>(db);
        installSchedulerCommand(*window, crontab, kSchedulerExecutable, &schedulerTestClock);
        controller = new SidebarController(*window);
        window->resize(1280, 800);
        window->showMainPage();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The spy is made before the project is set, and wait() counts only signals that arrive
        // while it runs. The reload therefore has to finish later, from the event loop, and not
        // inside setProject().
        QSignalSpy reloaded(controller, &SidebarController::reloaded);
        window->pageState().setProject(project);
        ASSERT_TRUE(reloaded.wait(5000));
    }
    // The services are settled before the window they belong to is destroyed, and the base fixture
    // goes last because the window was built on its database and crontab. The null check covers a
    // window for which no services are found.
    void TearDown() override {
        if (auto* s = SchedulerServices::of(window.get())) settle(*s);
        window.reset();
        SchedulerUiTest::TearDown();
    }

    // Returns the first item of that name, so for "Twin" the one the sidebar lists first. An
    // unknown name records a failure but does not stop the test: the caller goes on with an empty
    // item.
    SidebarItem item(const std::vector<SidebarItem>& items, const std::string& name) {
        for (const auto& candidate : items)
            if (candidate.name == name) return candidate;
        ADD_FAILURE() << "no item " << name;
        return {};
    }
    // The entries of the item's menu, by object name, in order.
    QMenu* openMenu(const SidebarItem& sidebarItem, QStringList* entries) {
        controller->showItemMenu(sidebarItem, window->mapToGlobal(QPoint(200, 200)));
        QMenu* menu = nullptr;
        // The menu is polled for while events run. The assignment inside the condition leaves the
        // found menu in the variable, and null after a timeout, so callers check the result before
        // using it.
        EXPECT_TRUE(fernhollow::testing::waitForEvent([&] {
            return (menu = controller->view()->findChild<QMenu*>(QStringLiteral("sidebarItemMenu"))) != nullptr;
        }));
        // Names are appended, so a caller that uses its list a second time has to clear it first.
        if (menu)
            for (auto* action : menu->actions()) *entries << action->objectName();
        return menu;
    }
    // trigger() runs the action without a click and so leaves the popup open, hence the close(). A
    // name that no entry has triggers nothing; the callers notice when the dialog they wait for
    // does not appear.
    void choose(QMenu* menu, const QString& entry) {
        for (auto* action : menu->actions())
            if (action->objectName() == entry) action->trigger();
        menu->close();
    }
    // Renames the way a user does: menu, dialog, confirm button. A failed ASSERT leaves only this
    // helper, so the calling test still runs on to its own checks.
    void rename(const SidebarItem& sidebarItem, const QString& to) {
        QStringList entries;
        auto* menu = openMenu(sidebarItem, &entries);
        ASSERT_NE(menu, nullptr);
        choose(menu, QStringLiteral("menuRename"));
        auto* dialog = waitForDialog<NameDialog>(window.get(), QStringLiteral("nameDialog"));
        ASSERT_NE(dialog, nullptr);
        dialog->field()->setText(to);
        QSignalSpy reloaded(controller, &SidebarController::reloaded);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(reloaded.wait(5000));
        // The schedules follow the rename as separate work of the scheduler services. Without
        // settling, a test could read the crontab before the new item name is in it.
        settle(*SchedulerServices::of(window.get()));
    }
    // Gives nothing when no task has that name, so comparing the result with an expected item
    // fails both for a lost task and for a wrong item.
    std::optional<std::string> itemOf(const std::string& task) {
        for (const auto& info : listed())
            if (info.taskName == task) return info.itemName;
        return std::nullopt;
    }

    // Held by pointer so that TearDown can destroy the window before the base fixture is taken
    // down.
    std::unique_ptr<MainWindow> window;
    // Set anew in SetUp for each test and not deleted by the fixture; nothing here uses it after
    // the window is reset.
    SidebarController* controller = nullptr;
};

// Takes both ways in on one window. The Tools command opens the list for the window's project,
// while a sidebar entry opens the dialog for a new task, already filled with the item's kind, name
// and project.
TEST_F(SchedulerWindowTest, ToolsMenuAndTheSidebarOpenTheScheduler) {
    QAction* tools = window->actions().action(ShellCommand::scheduler);
    ASSERT_TRUE(tools->isEnabled());
    tools->trigger();
    auto* page = waitForDialog<SchedulerPage>(window.get(), QStringLiteral("schedulerPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->state().projectPath, project);
    // Lets the first listing end before the page is closed.
    QTRY_VERIFY_WITH_TIMEOUT(!page->state().loading, 5000);
    page->close();

    QStringList entries;
    auto* menu = openMenu(item(controller->contents().scripts, "Shared"), &entries);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entries, (QStringList{"menuRun", "menuScheduler", "menuRename", "menuDuplicate", "menuProperties", "menuDelete"}));
    EXPECT_FALSE(saveScreenshot(menu, kSchedulerEntryPointsSuite, QStringLiteral("script_menu")).isEmpty());
    choose(menu, QStringLiteral("menuScheduler"));
    auto* dialog = waitForDialog<ScheduleEditDialog>(window.get(), QStringLiteral("scheduleEditDialog"));
    ASSERT_NE(dialog, nullptr);
    // The names arrive some time after the dialog is shown, so the combo boxes are read only once
    // the state holds them.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->state().scriptNames.empty(), 5000);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add scheduled task"));
    EXPECT_EQ(child<QComboBox>(dialog, "itemTypeCombo")->currentText(), QStringLiteral("Script"));
    EXPECT_EQ(child<QComboBox>(dialog, "itemCombo")->currentText(), QStringLiteral("Shared"));
    EXPECT_EQ(child<QLineEdit>(dialog, "projectField")->text(), QString::fromStdString(project));
    EXPECT_FALSE(saveScreenshot(dialog, kSchedulerEntryPointsSuite, QStringLiteral("edit_from_sidebar")).isEmpty());
    dialog->reject();

    // Without this the list would still begin with the script menu's "menuRun" and
    // "menuScheduler", and the check of the first two entries would look at the wrong menu.
    entries.clear();
    menu = openMenu(item(controller->contents().flows, "Nightly ETL"), &entries);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entries.mid(0, 2), (QStringList{"menuScheduler", "menuRename"}));  // no Run without the flow page
    choose(menu, QStringLiteral("menuScheduler"));
    dialog = waitForDialog<ScheduleEditDialog>(window.get(), QStringLiteral("scheduleEditDialog"));
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->state().flowNames.empty(), 5000);
    EXPECT_EQ(child<QComboBox>(dialog, "itemTypeCombo")->currentText(), QStringLiteral("Flow"));
    EXPECT_EQ(child<QComboBox>(dialog, "itemCombo")->currentText(), QStringLiteral("Nightly ETL"));
    dialog->reject();

    // A window without the scheduler, or without a project, offers no entry.
    MainWindow bare(db);
    // This second window shares the database, but installSchedulerCommand() was not called on it.
    // The check after it takes the other case: the scheduler is installed and the project is
    // cleared.
    EXPECT_FALSE(canScheduleFromSidebar(bare));
    window->pageState().setProject(std::nullopt);
    EXPECT_FALSE(canScheduleFromSidebar(*window));
}

TEST_F(SchedulerWindowTest, ANewScheduleForOneItemChecksProjectAndName) {
    // A file with another extension and no project at all are refused with the same words.
    showQxjScheduleNewForItem(window.get(), "Nightly ETL", QxjScheduleItemType::flow, (dir / "notes.db").string());
    EXPECT_EQ(barText(window.get()), QStringLiteral("Open a QXJ project (.qxj) to schedule runs."));
    showQxjScheduleNewForItem(window.get(), "Nightly ETL", QxjScheduleItemType::flow, std::nullopt);
    EXPECT_EQ(barText(window.get()), QStringLiteral("Open a QXJ project (.qxj) to schedule runs."));
    // A name of blanks only counts as no name, and the message speaks of a script because that
    // kind was passed.
    showQxjScheduleNewForItem(window.get(), "   ", QxjScheduleItemType::script, project);
    EXPECT_EQ(barText(window.get()), QStringLiteral("Select a script to schedule."));
    // Has to stand before the accepted call below: it shows that none of the three refusals opened
    // a dialog.
    EXPECT_EQ(window->findChild<ScheduleEditDialog*>(), nullptr);
    // Blanks around the name and the project path are cut, while the quotes and the blank inside
    // the name stay, so the dialog holds Load "Data" and the plain path.
    showQxjScheduleNewForItem(window.get(), "  Load \"Data\" ", QxjScheduleItemType::script, "  " + project + "  ");
    auto* dialog = waitForDialog<ScheduleEditDialog>(window.get(), QStringLiteral("scheduleEditDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->state().chosenItem, "Load \"Data\"");
    EXPECT_EQ(dialog->state().projectField, project);
    dialog->reject();
}

TEST_F(SchedulerWindowTest, RenamesInTheSidebarCarryTheSchedulesAlong) {
    schedule("Nightly", QxjScheduleType::daily, QxjScheduleItemType::flow, "Nightly ETL");
    schedule("Loader", QxjScheduleType::daily, QxjScheduleItemType::script, "Load \"Data\"");
    schedule("Same name, other kind", QxjScheduleType::daily, QxjScheduleItemType::flow, "Shared");
    schedule("Twins", QxjScheduleType::daily, QxjScheduleItemType::flow, "Twin");

    // The new name has outer blanks, which are cut, and single quotes and $(id), which a shell
    // would act on. They have to come back from the task letter for letter.
    rename(item(controller->contents().scripts, "Load \"Data\""), QStringLiteral(" Load 'Data' $(id) "));
    EXPECT_EQ(itemOf("Loader"), "Load 'Data' $(id)");
    // cron's line runs only the wrapper with the task's id; the new name is in the task, for the wrapper.
    const auto line = CrontabLines::tasks(*crontab->text())[1];
    // "Loader" was saved second, so index 1 also shows that the rename kept its place among the
    // tasks. Exactly three words means that no part of the item's name is on the command line.
    EXPECT_EQ(QxjSchedulerService::commandWords(line.command),
              (std::vector<std::string>{kSchedulerExecutable, "--scheduled-run", line.id}));

    rename(item(controller->contents().flows, "Nightly ETL"), QStringLiteral("Nightly ETL v2"));
    EXPECT_EQ(itemOf("Nightly"), "Nightly ETL v2");
    EXPECT_EQ(barText(window.get()), QStringLiteral("Flow renamed to \"Nightly ETL v2\""));

    // A script of the flow's name is another item: the flow's schedule stays.
    rename(item(controller->contents().scripts, "Shared"), QStringLiteral("Shared script"));
    EXPECT_EQ(itemOf("Same name, other kind"), "Shared");
    // Two flows share the name: the schedule named neither one, and now finds the other.
    rename(item(controller->contents().flows, "Twin"), QStringLiteral("Twin A"));
    EXPECT_EQ(itemOf("Twins"), "Twin");

    // A crontab that cannot be written: the rename stands, and a warning says the schedule did not follow.
    crontab->failWith({1, "", "crontab: cannot write the new crontab\n"});
    rename(item(controller->contents().flows, "Nightly ETL v2"), QStringLiteral("Nightly ETL v3"));
    // The warning may come after rename() has returned, so the bar is polled. It names the flow by
    // its old name, the one the schedules still carry.
    QTRY_VERIFY_WITH_TIMEOUT(barText(window.get()).startsWith(QStringLiteral("The schedules of \"Nightly ETL v2\"")), 5000);
    EXPECT_EQ(MessageBar::current(window.get())->kind(), MessageBar::Kind::warning);
    // failWith() also makes listings fail, so the crontab has to work again before itemOf() reads
    // it.
    crontab->failWith({0, "", ""});
    EXPECT_EQ(itemOf("Nightly"), "Nightly ETL v2");
    // The two sides now differ on purpose: the crontab still says v2, while the project's flow is
    // already v3.
    EXPECT_EQ(dbValueText(db.query("SELECT name FROM qxj_meta.flows WHERE flow_id = '1'").front().value(0)), "Nightly ETL v3");
}

// Deleting a flow that schedules run asks whether they go too; "Cancel" keeps them, and a flow
// without schedules asks nothing.
TEST_F(SchedulerWindowTest, DeletingAScheduledFlowAsksWhetherItsSchedulesGoToo) {
    // Two tasks run the flow deleted first, one runs another flow and one runs a script, so 4 - 2
    // = 2 have to remain after the first deletion.
    schedule("Nightly", QxjScheduleType::daily, QxjScheduleItemType::flow, "Nightly ETL");
    schedule("Nightly again", QxjScheduleType::weekly, QxjScheduleItemType::flow, "Nightly ETL");
    schedule("Books", QxjScheduleType::daily, QxjScheduleItemType::flow, "Close books");
    schedule("Same name, a script", QxjScheduleType::daily, QxjScheduleItemType::script, "Shared");
    // Goes as far as the ordinary confirmation and the sidebar's reload. The question about
    // schedules is left to the caller, since it comes only for a flow that has some.
    const auto deleteFlow = [&](const std::string& name) {
        QStringList entries;
        auto* menu = openMenu(item(controller->contents().flows, name), &entries);
        ASSERT_NE(menu, nullptr);
        choose(menu, QStringLiteral("menuDelete"));
        auto* confirm = waitForDialog<QDialog>(window.get(), QStringLiteral("confirmDialog"));
        ASSERT_NE(confirm, nullptr);
        QSignalSpy reloaded(controller, &SidebarController::reloaded);
        QTest::mouseClick(child<QPushButton>(confirm, "confirmButton"), Qt::LeftButton);
        ASSERT_TRUE(reloaded.wait(5000));
    };
    deleteFlow("Nightly ETL");
    auto* question = waitForDialog<QDialog>(window.get(), QStringLiteral("removeItemSchedulesDialog"));
    ASSERT_NE(question, nullptr);
    QStringList labels;
    // The texts of all labels are joined, so the check does not depend on which label of the
    // dialog holds the list.
    for (auto* label : question->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.join("\n").contains(QStringLiteral("\u2022 Nightly\n\u2022 Nightly again"))) << labels.join("|").toStdString();
    EXPECT_FALSE(testing::saveScreenshot(question, QStringLiteral("scheduler"), QStringLiteral("remove_item_schedules")).isEmpty());
    QTest::mouseClick(child<QPushButton>(question, "confirmRemoveSchedulesButton"), Qt::LeftButton);
    settle(*SchedulerServices::of(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(barText(window.get()) == QStringLiteral("Removed 2 scheduled task(s)"), 5000);
    auto tasks = listed();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].taskName, "Books");

    deleteFlow("Close books");
    question = waitForDialog<QDialog>(window.get(), QStringLiteral("removeItemSchedulesDialog"));
    ASSERT_NE(question, nullptr);
    // The deletion itself was confirmed earlier, so this Cancel concerns the schedules alone and
    // the count stays at 2.
    QTest::mouseClick(child<QPushButton>(question, "cancelButton"), Qt::LeftButton);
    settle(*SchedulerServices::of(window.get()));
    EXPECT_EQ(listed().size(), 2u);

    // "Shared" is a flow too, but only a script of that name is scheduled: no question.
    deleteFlow("Shared");
    settle(*SchedulerServices::of(window.get()));
    // Looks at visibility and not at existence, because the dialogs answered earlier in this test
    // may still be children of the window.
    for (auto* dialog : window->findChildren<QDialog*>(QStringLiteral("removeItemSchedulesDialog")))
        EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(listed().size(), 2u);
}

}  // namespace
}  // namespace fernhollow::ui
