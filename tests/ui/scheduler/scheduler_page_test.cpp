// The scheduler page: listing the crontab's scheduled runs (and a listing that fails), the state
// while a listing runs, removing a task, and adding and editing through the edit dialog.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <sstream>

#include "core/scheduler/scheduled_run_wrapper.h"
#include "scheduler_ui_fixture.h"
#include "ui/scheduler/schedule_edit_dialog.h"
#include "ui/scheduler/scheduler_page.h"
#include "ui/scheduler/scheduler_task_table.h"

namespace fernhollow::ui {
namespace {

using testing::saveScreenshot;

// Opens SchedulerPage over a plain host window and compares what it shows with the crontab behind
// it. Tests put tasks into the crontab, open the page, wait for its first listing and then click
// buttons found by object name; refreshedAfter() ties an action to the listing that has to follow
// it. Shown texts are read from the table's model by row and column, saved values from the crontab
// through listed(). One test replaces the services to run the real batch binary through the run
// wrapper, and another takes the crontab command away. The last test needs no page and checks the
// cell delegate alone.
const QString kSchedulerPageSuite = QStringLiteral("scheduler");

// Columns are addressed by number: 0 task name, 1 project, 2 flow or script, 3 its type, 4
// schedule, 5 status, 6 last run, 7 next run, 8 result. Column 9 has an empty heading and is left
// out of the text checks. A new column in between shifts the numbers in all these tests.
class SchedulerPageTest : public SchedulerUiTest {
protected:
    // The host goes before the base fixture, whose services the page was opened on. Deleting null
    // does nothing, so a test that never opened a page ends cleanly too.
    void TearDown() override {
        delete host;
        SchedulerUiTest::TearDown();
    }

    // The page over a window of the size of the main page, after its first listing.
    SchedulerPage* openPage() {
        // The pointer is overwritten here, so a test that opens a second page has to delete the
        // first host itself.
        host = new QWidget;
        host->resize(1280, 800);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host));
        auto* page = SchedulerPage::show(host, services(), project);
        QSignalSpy refreshed(page, &SchedulerPage::refreshed);
        // The count is looked at first because wait() reports only signals that arrive while it
        // runs. The signal also comes after a listing that failed, so the error tests can use this
        // helper as well.
        EXPECT_TRUE(refreshed.count() > 0 || refreshed.wait(5000));
        return page;
    }
    // Reads the model and not the screen, so a text that is cut short or scrolled out of sight
    // still comes back whole.
    static QString cell(SchedulerPage* page, int row, int column) {
        auto* model = page->table()->model();
        return model->data(model->index(row, column)).toString();
    }
    // The bound column + 1 < columnCount leaves out the last column: ten columns give the nine
    // texts of columns 0 to 8.
    static QStringList rowTexts(SchedulerPage* page, int row) {
        QStringList texts;
        for (int column = 0; column + 1 < page->table()->model()->columnCount(); ++column) texts << cell(page, row, column);
        return texts;
    }
    // The body shows one widget at a time, and its object name tells which: the empty text, the
    // table, the error or the loading notice.
    static QString shownBody(SchedulerPage* page) {
        return child<QStackedWidget>(page, QStringLiteral("schedulerBody"))->currentWidget()->objectName();
    }
    // The spy listens before the action starts, but wait() counts only what arrives after the
    // action has returned. An action whose listing ended inside the call itself would be reported
    // as false.
    bool refreshedAfter(SchedulerPage* page, const std::function<void()>& action) {
        QSignalSpy refreshed(page, &SchedulerPage::refreshed);
        action();
        return refreshed.wait(5000);
    }

    // Created by openPage() and deleted in TearDown.
    QWidget* host = nullptr;
};

TEST_F(SchedulerPageTest, ListsTheScheduledRunsOfTheCrontab) {
    // Opened on a crontab without scheduled runs. The tasks are added later behind the open page,
    // so they can appear only through the click on Refresh.
    auto* page = openPage();
    EXPECT_EQ(page->windowTitle(), QStringLiteral("QXJ Scheduler"));
    // The folder is written as this system writes paths.
    const QString intro = child<QLabel>(page, QStringLiteral("schedulerIntro"))->text();
    EXPECT_TRUE(intro.contains(QStringLiteral("in the folder /QXJ/;"))) << intro.toStdString();
    EXPECT_FALSE(intro.contains(QLatin1Char('\\'))) << intro.toStdString();
    EXPECT_EQ(shownBody(page), QStringLiteral("schedulerEmptyText"));
    EXPECT_EQ(child<QLabel>(page, QStringLiteral("schedulerEmptyText"))->text(), QStringLiteral("No QXJ scheduled tasks yet."));
    EXPECT_FALSE(saveScreenshot(page, kSchedulerPageSuite, QStringLiteral("page_empty")).isEmpty());

    // Rows follow the order of the crontab's lines: these four become rows 0 to 3, and the line
    // appended by hand becomes row 4. The second task is saved disabled, the fourth repeats every
    // 30 minutes for 4 hours.
    schedule("Nightly", QxjScheduleType::daily, QxjScheduleItemType::flow, "Nightly ETL");
    schedule("O'Brien month end", QxjScheduleType::monthly, QxjScheduleItemType::script, "Load \"Data\"", false);
    schedule("At boot", QxjScheduleType::atStartup, QxjScheduleItemType::flow, "Close books");
    schedule("Every half hour", QxjScheduleType::daily, QxjScheduleItemType::flow, "Nightly ETL", true, 30, 4);
    // A line of an older version in the root folder, without metadata: its command tells what it runs.
    crontab->setText(*crontab->text() +
                     "0 6 * * 1-5 /opt/fh '/srv/old/Audit Q1.qxj' --run-script 'Vendor checks' --batch "
                     "# QXJ_TASK:{\"taskPath\":\"\\\\\",\"taskName\":\"QXJ - Legacy\",\"description\":\"\"}\n");
    ASSERT_TRUE(refreshedAfter(page, [&] { QTest::mouseClick(child<QPushButton>(page, "refreshSchedulesButton"), Qt::LeftButton); }));
    ASSERT_EQ(shownBody(page), QStringLiteral("scheduledTasksTable"));
    auto* model = page->table()->model();
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column) headers << model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Task name", "Project", "Flow / Script", "Type", "Schedule", "Status", "Last run",
                                    "Next run", "Result", ""}));
    ASSERT_EQ(model->rowCount(), 5);
    const QString dash = QStringLiteral("\u2014");
    // Not run yet; the next run comes from the schedule (the clock stands at 1 March, 09:30).
    const QString eight = QLocale().toString(QTime(8, 0), QLocale::ShortFormat);
    // The start, 2 March at 08:00, still lies ahead of the clock, so the next run is the start
    // itself and not a day later. The time is formatted with the locale here as well, so the check
    // holds whether the locale writes 08:00 or 8:00 AM.
    EXPECT_EQ(rowTexts(page, 0), (QStringList{"QXJ - Nightly", "Finance 2026.qxj", "Nightly ETL", "Flow",
                                              "Daily at Mar 2, 2026 " + eight, "Enabled", dash,
                                              "Mar 2, 2026 " + eight, dash}));
    EXPECT_EQ(cell(page, 1, 7), dash);  // disabled: no next run
    EXPECT_EQ(cell(page, 2, 7), dash);  // at start-up: no time to tell
    EXPECT_EQ(cell(page, 1, 0), QStringLiteral("QXJ - O'Brien month end"));
    EXPECT_EQ(cell(page, 1, 2), QStringLiteral("Load \"Data\""));
    EXPECT_EQ(cell(page, 1, 3), QStringLiteral("Script"));
    EXPECT_EQ(cell(page, 1, 4), QStringLiteral("Monthly at Mar 2, 2026 ") + eight);
    EXPECT_EQ(cell(page, 1, 5), QStringLiteral("Disabled"));
    EXPECT_EQ(cell(page, 2, 4), QStringLiteral("On Windows startup"));
    // The start's clock has no seconds, and a repeat is part of the schedule.
    EXPECT_FALSE(eight.contains(QStringLiteral("00:00")));
    EXPECT_EQ(cell(page, 3, 4), QStringLiteral("Daily at Mar 2, 2026 ") + eight + QStringLiteral(", every 30 minutes for 4 hours"));
    // All of this comes from the line itself: the project is the file name of the quoted path, and
    // --run-script gives both the item and the type Script. With no stored start, the schedule
    // falls back to the raw cron fields and the next run stays a dash.
    EXPECT_EQ(rowTexts(page, 4), (QStringList{"QXJ - Legacy", "Audit Q1.qxj", "Vendor checks", "Script",
                                              "cron: 0 6 * * 1-5", "Enabled", dash, dash, dash}));
    // Every text cell carries its whole text as a tooltip; the table is wider than 1260 and scrolls.
    EXPECT_EQ(model->data(model->index(1, 0), Qt::ToolTipRole).toString(), QStringLiteral("QXJ - O'Brien month end"));
    int width = 0;
    for (int column = 0; column < model->columnCount(); ++column) width += page->table()->columnWidth(column);
    EXPECT_GE(width, 1260);
    // A button's name ends in the task's name. For a task saved by the scheduler that is the name
    // without the shown "QXJ - ", while the older line keeps its name as written.
    for (const char* name : {"editSchedule:Nightly", "removeSchedule:Nightly", "editSchedule:QXJ - Legacy"})
        EXPECT_TRUE(child<QToolButton>(page, name)->isEnabled()) << name;
    EXPECT_FALSE(saveScreenshot(page, kSchedulerPageSuite, QStringLiteral("page_tasks")).isEmpty());
}

// The Schedule column names the type and the stored start, never a weekday or a day of the month taken
// from the start where the task runs on other days.
TEST_F(SchedulerPageTest, TheScheduleCellNamesTheTypeAndTheStoredStart) {
    // One schedule to save and the text its row has to show.
    struct Case {
        const char* name;
        QxjScheduleType type;
        ScheduleDate start;
        std::vector<int> daysOfWeek;
        std::optional<int> dayOfMonth;
        const char* shown;  // before the clock
    };
    // Where a type has its own run days, they disagree with the start: the weekly task runs on
    // days 1 and 4 but starts on a Sunday, and the monthly one runs on the 31st but starts on the
    // 2nd. A text built from the run days would therefore differ from the expected one.
    const Case cases[] = {
        {"Daily", QxjScheduleType::daily, {2026, 3, 2}, {}, std::nullopt, "Daily at Mar 2, 2026"},
        // Monday and Thursday, started on a Sunday.
        {"Twice a week", QxjScheduleType::weekly, {2026, 3, 8}, {1, 4}, std::nullopt, "Weekly at Mar 8, 2026"},
        {"Month end", QxjScheduleType::monthly, {2026, 3, 2}, {}, 31, "Monthly at Mar 2, 2026"},
        {"Once", QxjScheduleType::oneTime, {2026, 3, 27}, {}, std::nullopt, "One time at Mar 27, 2026"},
    };
    // The tasks are saved through a service on the same crontab the page reads, so that each can
    // have its own start, weekdays and day of the month.
    QxjSchedulerService service(*crontab, &schedulerTestClock);
    for (const auto& c : cases) {
        QxjScheduledTaskDefinition d;
        d.taskName = c.name;
        d.executable = kSchedulerExecutable;
        d.projectPath = project;
        d.itemName = "Nightly ETL";
        d.scheduleType = c.type;
        d.startDate = c.start;
        d.startTime = {8, 0};
        d.daysOfWeek = c.daysOfWeek;
        d.dayOfMonth = c.dayOfMonth;
        service.createOrUpdateTask(d);
    }
    auto* page = openPage();
    ASSERT_EQ(shownBody(page), QStringLiteral("scheduledTasksTable"));
    const QString eight = QLocale().toString(QTime(8, 0), QLocale::ShortFormat);
    // Keyed by the shown task name, so the comparison does not depend on the order of rows. A task
    // missing from the table gives an empty text and fails its check.
    QMap<QString, QString> shown;
    for (int row = 0; row < page->table()->model()->rowCount(); ++row) shown[cell(page, row, 0)] = cell(page, row, 4);
    for (const auto& c : cases)
        EXPECT_EQ(shown.value(QStringLiteral("QXJ - ") + QLatin1String(c.name)), QLatin1String(c.shown) + QLatin1Char(' ') + eight)
            << c.name;
    EXPECT_FALSE(saveScreenshot(page, kSchedulerPageSuite, QStringLiteral("page_schedule_texts")).isEmpty());
}

TEST_F(SchedulerPageTest, AFailedListingTakesTheTableAndRefreshTriesAgain) {
    // Set before the page opens, so that its very first listing fails. The values are an exit
    // code, the output and the error output; the page answers with its own wording instead of the
    // raw message.
    crontab->failWith({1, "", "crontab: your UID isn't in the passwd file. You (auditor) are not allowed to use this program\n"});
    auto* page = openPage();
    ASSERT_EQ(shownBody(page), QStringLiteral("schedulerError"));
    EXPECT_EQ(child<QLabel>(page, QStringLiteral("schedulerError"))->text(),
              QStringLiteral("The system denied permission to list scheduled tasks. Ask your IT team to grant your "
                             "account the right to use crontab."));
    EXPECT_FALSE(saveScreenshot(page, kSchedulerPageSuite, QStringLiteral("page_error")).isEmpty());
    // Has to come before schedule(), which writes to this same crontab.
    crontab->failWith({0, "", ""});
    schedule("Nightly", QxjScheduleType::daily, QxjScheduleItemType::flow, "Nightly ETL");
    ASSERT_TRUE(refreshedAfter(page, [&] { QTest::mouseClick(child<QPushButton>(page, "refreshSchedulesButton"), Qt::LeftButton); }));
    EXPECT_EQ(shownBody(page), QStringLiteral("scheduledTasksTable"));
    // A listing that succeeds also clears the error kept in the state, besides bringing the table
    // back.
    EXPECT_EQ(page->state().error, std::nullopt);
}

TEST_F(SchedulerPageTest, WhileAListingRunsNothingCanBeStarted) {
    schedule("Nightly", QxjScheduleType::daily, QxjScheduleItemType::flow, "Nightly ETL");
    auto* page = openPage();
    ASSERT_EQ(page->table()->model()->rowCount(), 1);
    // Holds back the crontab calls that follow, so that the loading state lasts until release()
    // and can be examined at leisure. The first listing is already over by then.
    crontab->hold();
    auto* add = child<QPushButton>(page, "addScheduleButton");
    auto* refresh = child<QPushButton>(page, "refreshSchedulesButton");
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Checked right after the click, with no waiting: loading is set and the buttons are switched
    // off within the click itself. Otherwise a quick second click could start something else.
    EXPECT_TRUE(page->state().loading);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_EQ(shownBody(page), QStringLiteral("schedulerLoading"));
    // A disabled button ignores the click, so no edit dialog may appear.
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(page->findChild<ScheduleEditDialog*>(), nullptr);
    // Released inside the action, so the spy is already listening when the held listing ends.
    ASSERT_TRUE(refreshedAfter(page, [&] { crontab->release(); }));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_TRUE(child<QToolButton>(page, "editSchedule:Nightly")->isEnabled());
}

// Tries the removal three times on the same task: cancelled, refused by the crontab, and carried
// out. Only the last may change the list or the selection.
TEST_F(SchedulerPageTest, RemovingATaskAsksFirstAndClearsItsSelection) {
    schedule("Nightly", QxjScheduleType::daily, QxjScheduleItemType::flow, "Nightly ETL");
    schedule("Weekly review", QxjScheduleType::weekly, QxjScheduleItemType::flow, "Close books");
    auto* page = openPage();
    // Choosing a row selects it and opens it for editing; closing that dialog keeps the selection.
    const QRect row = page->table()->visualRect(page->table()->model()->index(0, 1));
    // visualRect() gives coordinates of the viewport, so the click goes there and not to the
    // table. The cell is one of the project column, away from the row's buttons.
    QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {}, row.center());
    auto* edit = waitForDialog<ScheduleEditDialog>(page, QStringLiteral("scheduleEditDialog"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit scheduled task"));
    edit->reject();
    // The selection is kept by the task's name without the shown "QXJ - ", and it has to be there
    // before the next line looks into it.
    ASSERT_TRUE(page->state().selected);
    EXPECT_EQ(page->state().selected->first, "Nightly");
    EXPECT_TRUE(page->table()->selectionModel()->isRowSelected(0, {}));

    QTest::mouseClick(child<QToolButton>(page, "removeSchedule:Nightly"), Qt::LeftButton);
    auto* question = waitForDialog<QDialog>(page, QStringLiteral("removeScheduleDialog"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Remove scheduled task?"));
    // The question's text is searched for among all labels, as the dialog has no name for the one
    // that holds it.
    bool asks = false;
    for (auto* label : question->findChildren<QLabel*>())
        asks |= label->text() == QStringLiteral("Delete \"QXJ - Nightly\" from your crontab?\n\nThis cannot be undone.");
    EXPECT_TRUE(asks);
    EXPECT_FALSE(saveScreenshot(question, kSchedulerPageSuite, QStringLiteral("remove_question")).isEmpty());
    QTest::mouseClick(child<QPushButton>(question, "cancelButton"), Qt::LeftButton);
    // Gives a removal started by mistake the time to reach the crontab; without it the count of 2
    // would prove little.
    settle(services());
    EXPECT_EQ(listed().size(), 2u);

    // A crontab that refuses the write: a red bar, and the list stays as it was.
    crontab->failWith({1, "", "crontab: cannot write the new crontab\n"});
    QTest::mouseClick(child<QToolButton>(page, "removeSchedule:Nightly"), Qt::LeftButton);
    question = waitForDialog<QDialog>(page, QStringLiteral("removeScheduleDialog"));
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(child<QPushButton>(question, "confirmRemoveButton"), Qt::LeftButton);
    // The crontab's own message is shown, without its closing line break.
    QTRY_COMPARE_WITH_TIMEOUT(barText(page), QStringLiteral("crontab: cannot write the new crontab"), 5000);
    EXPECT_EQ(MessageBar::current(page)->kind(), MessageBar::Kind::error);
    EXPECT_EQ(page->table()->model()->rowCount(), 2);
    // The task still exists after the refused write, so it stays selected.
    EXPECT_TRUE(page->state().selected);

    crontab->failWith({0, "", ""});
    QTest::mouseClick(child<QToolButton>(page, "removeSchedule:Nightly"), Qt::LeftButton);
    question = waitForDialog<QDialog>(page, QStringLiteral("removeScheduleDialog"));
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(refreshedAfter(page, [&] { QTest::mouseClick(child<QPushButton>(question, "confirmRemoveButton"), Qt::LeftButton); }));
    // The selection named the task that is now gone, so it has to be cleared with it; the row that
    // moves up must not inherit it.
    EXPECT_EQ(page->state().selected, std::nullopt);
    ASSERT_EQ(page->table()->model()->rowCount(), 1);
    EXPECT_EQ(cell(page, 0, 0), QStringLiteral("QXJ - Weekly review"));
    // rfind(text, 0) looks only at position 0, so a result of 0 means "starts with". The two lines
    // that are not the scheduler's are still at the top, unchanged.
    EXPECT_EQ(crontab->text()->rfind("MAILTO=ops@example.org\n@daily /usr/bin/rotate-logs\n", 0), 0u);
    EXPECT_EQ(CrontabLines::tasks(*crontab->text()).size(), 1u);
}

TEST_F(SchedulerPageTest, AddAndEditSaveThroughTheDialog) {
    auto* page = openPage();
    QTest::mouseClick(child<QPushButton>(page, "addScheduleButton"), Qt::LeftButton);
    auto* dialog = waitForDialog<ScheduleEditDialog>(page, QStringLiteral("scheduleEditDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add scheduled task"));
    // The names of flows and scripts arrive after the dialog is shown; the item box is read only
    // then.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->state().flowNames.empty(), 5000);
    EXPECT_EQ(child<QLineEdit>(dialog, "projectField")->text(), QString::fromStdString(project));
    auto* items = child<QComboBox>(dialog, "itemCombo");
    EXPECT_EQ(items->currentText(), QStringLiteral("Close books"));  // the first flow, ignoring case
    QTest::keyClicks(child<QLineEdit>(dialog, "taskNameField"), QStringLiteral("Month end 100%"));
    auto* type = child<QComboBox>(dialog, "itemTypeCombo");
    type->setCurrentIndex(1);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user.
    // The test sends it so that the dialog reacts as it would to a click.
    emit type->activated(1);
    // The change of type refilled the same box with scripts and chose the first of them, replacing
    // "Close books".
    EXPECT_EQ(items->currentText(), QStringLiteral("Load \"Data\""));
    auto* scheduleType = child<QComboBox>(dialog, "scheduleTypeCombo");
    scheduleType->setCurrentIndex(scheduleType->findText(QStringLiteral("Monthly")));
    emit scheduleType->activated(scheduleType->currentIndex());
    // Monthly brings the day field and takes the repeat row away.
    EXPECT_TRUE(child<QLineEdit>(dialog, "dayOfMonthField")->isVisible());
    EXPECT_FALSE(child<QWidget>(dialog, "repeatRow")->isVisible());
    EXPECT_FALSE(saveScreenshot(dialog, kSchedulerPageSuite, QStringLiteral("edit_monthly")).isEmpty());
    ASSERT_TRUE(refreshedAfter(page, [&] { QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton); }));
    auto tasks = listed();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].taskName, "Month end 100%");
    EXPECT_EQ(tasks[0].itemType, QxjScheduleItemType::script);
    EXPECT_EQ(tasks[0].itemName, "Load \"Data\"");
    EXPECT_EQ(tasks[0].scheduleType, QxjScheduleType::monthly);
    // Neither the day nor the start was entered here, so both are the dialog's own presets. The
    // start is the clock's day, 1 March, at 08:00, although the clock already stands at 09:30.
    EXPECT_EQ(tasks[0].dayOfMonth, 1);
    EXPECT_EQ(tasks[0].startAtLocal, "2026-03-01 08:00");
    EXPECT_EQ(tasks[0].projectPath, project);
    ASSERT_EQ(page->table()->model()->rowCount(), 1);

    // Edit: renamed and made weekly; the old task goes in the same write.
    QTest::mouseClick(child<QToolButton>(page, "editSchedule:Month end 100%"), Qt::LeftButton);
    dialog = waitForDialog<ScheduleEditDialog>(page, QStringLiteral("scheduleEditDialog"));
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->state().scriptNames.empty(), 5000);
    EXPECT_EQ(child<QComboBox>(dialog, "itemCombo")->currentText(), QStringLiteral("Load \"Data\""));
    EXPECT_EQ(child<QComboBox>(dialog, "scheduleTypeCombo")->currentText(), QStringLiteral("Monthly"));
    auto* name = child<QLineEdit>(dialog, "taskNameField");
    // Selects the old name so that typing replaces it; otherwise the keys would be added to "Month
    // end 100%".
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Weekly load"));
    scheduleType = child<QComboBox>(dialog, "scheduleTypeCombo");
    scheduleType->setCurrentIndex(scheduleType->findText(QStringLiteral("Weekly")));
    emit scheduleType->activated(scheduleType->currentIndex());
    // Days 3 and 5 are clicked on top of day 1, which is already chosen, and so the saved list is
    // 1, 3, 5. A click on day 1 would have taken it away.
    QTest::mouseClick(child<QToolButton>(dialog, "weekDay3"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(dialog, "weekDay5"), Qt::LeftButton);
    QTest::keyClicks(child<QLineEdit>(dialog, "repeatEveryField"), QStringLiteral("2"));
    auto* unit = child<QComboBox>(dialog, "repeatUnitCombo");
    // Index 1 is hours: the 2 typed above is saved as repeatEveryHours.
    unit->setCurrentIndex(1);
    emit unit->activated(1);
    // Zero means that the repeating has no end; it is saved as no duration at all and not as a
    // duration of 0.
    QTest::keyClicks(child<QLineEdit>(dialog, "stopRepeatingField"), QStringLiteral("0"));
    auto* enabled = child<QCheckBox>(dialog, "enabledSwitch");
    QTest::mouseClick(enabled, Qt::LeftButton, {}, QPoint(8, enabled->height() / 2));  // on the box itself
    EXPECT_FALSE(child<QLineEdit>(dialog, "dayOfMonthField")->isVisible());
    EXPECT_FALSE(saveScreenshot(dialog, kSchedulerPageSuite, QStringLiteral("edit_weekly")).isEmpty());
    // Taken just before saving. Exactly one more write means that the new task goes in and the old
    // name goes out together, with no moment at which the crontab holds both or neither.
    const int writes = crontab->writes();
    ASSERT_TRUE(refreshedAfter(page, [&] { QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton); }));
    EXPECT_EQ(crontab->writes(), writes + 1);
    tasks = listed();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].taskName, "Weekly load");
    EXPECT_EQ(tasks[0].scheduleType, QxjScheduleType::weekly);
    EXPECT_EQ(tasks[0].daysOfWeek, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(tasks[0].repeatEveryHours, 2);
    EXPECT_EQ(tasks[0].repetitionDurationHours, std::nullopt);
    EXPECT_EQ(tasks[0].dayOfMonth, 1);  // hidden, and kept
    EXPECT_FALSE(tasks[0].enabled);
    // The cron fields say every full hour, which is wider than the schedule. The weekdays and the
    // step of two hours are not in them and come back from the data stored with the task.
    EXPECT_EQ(tasks[0].scheduleSummary, "cron: 0 * * * *");
    EXPECT_EQ(cell(page, 0, 0), QStringLiteral("QXJ - Weekly load"));
}

// Saves the dialog without changing anything. The task has to replace itself: one task of the same
// name, not a second one.
TEST_F(SchedulerPageTest, EditingAOneTimeTaskKeepsItOneTimeInItsPlace) {
    schedule("Once", QxjScheduleType::oneTime, QxjScheduleItemType::flow, "Nightly ETL");
    auto* page = openPage();
    QTest::mouseClick(child<QToolButton>(page, "editSchedule:Once"), Qt::LeftButton);
    auto* dialog = waitForDialog<ScheduleEditDialog>(page, QStringLiteral("scheduleEditDialog"));
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->state().flowNames.empty(), 5000);
    EXPECT_EQ(child<QComboBox>(dialog, "scheduleTypeCombo")->currentText(), QStringLiteral("One time"));
    EXPECT_EQ(child<QPushButton>(dialog, "startDateButton")->text(), QStringLiteral("Start: Mar 2, 2026"));
    // Unlike Monthly, a one-time task may repeat, so its row stays visible.
    EXPECT_TRUE(child<QWidget>(dialog, "repeatRow")->isVisible());
    EXPECT_FALSE(saveScreenshot(dialog, kSchedulerPageSuite, QStringLiteral("edit_one_time")).isEmpty());
    ASSERT_TRUE(refreshedAfter(page, [&] { QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton); }));
    const auto tasks = listed();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].taskName, "Once");
    EXPECT_EQ(tasks[0].scheduleType, QxjScheduleType::oneTime);
    // These fields are 08:00 on 2 March. Cron has no field for the year, so the line alone would
    // match every year; that the task is a one-time one has to come from its stored data.
    EXPECT_EQ(tasks[0].scheduleSummary, "cron: 0 8 2 3 *");
}

// The clock of the test with real runs, kept outside it because the scheduler takes its clock as a
// plain function, which cannot carry a value of its own.
ScheduleClockTime scheduledRunClock = {{2026, 3, 2}, {8, 0}, 0};
// Reads the variable at each call, so setting it moves the time for the services, the service and
// the run wrapper together.
ScheduleClockTime scheduledRunTestClock() { return scheduledRunClock; }

// Runs that really happened: tasks saved through the crontab program of the test tree, their run
// wrapper started with a fixed clock running the real batch binary on the project, and the page
// showing the last run, its result (a failure's exit code) and the next run; then switched off
// and on from the page with the other lines of the crontab untouched.
TEST_F(SchedulerPageTest, ShowsTheLastRunItsResultAndTheNextRunOfRealRuns) {
    const std::string binary = std::string(FERNHOLLOW_BINARY_DIR) + "/src/app/fernhollow";
    ASSERT_TRUE(std::filesystem::exists(binary)) << "build the fernhollow target first";
    {
        // A database manager of its own, closed before the runs start. The batch binary opens the
        // same project from another process, and DuckDB does not let a second process in while one
        // holds the file for writing.
        DuckDbManager setup;
        setup.openProject(project);
        // The table does not exist, so this script fails at its first and only statement.
        setup.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, "
                      "is_favorite) VALUES ('9', 'Broken', 'duckdb', 'SELECT * FROM no_such_table', now(), now(), false)");
        setup.closeProject();
    }
    const std::string others = "MAILTO=ops@example.org\n@daily /usr/bin/rotate-logs\n";
    standIn.setText(others);
    auto process = std::make_shared<SystemCrontabProcess>();
    // Replaces the fixture's services before openPage() asks for them, so the page works on the
    // real crontab process, the real binary and the movable clock.
    services_ = std::make_unique<SchedulerServices>(process, binary, worker, &scheduledRunTestClock);
    // Answers for the cron daemon, so the page does not depend on whether one runs on the test
    // machine.
    services_->setCronDaemonProbe([] { return true; });
    QxjSchedulerService service(*process, &scheduledRunTestClock);
    // Both tasks start at the very minute the clock stands at, 2 March 08:00, so they are due when
    // the wrapper is called.
    for (const auto& [name, script] : {std::pair{"Morning load", "Load \"Data\""}, std::pair{"Broken load", "Broken"}}) {
        QxjScheduledTaskDefinition d;
        d.taskName = name;
        d.executable = binary;
        d.projectPath = project;
        d.itemType = QxjScheduleItemType::script;
        d.itemName = script;
        d.startDate = {2026, 3, 2};
        d.startTime = {8, 0};
        service.createOrUpdateTask(d);
    }
    // The wrapper records its runs in this file. The page is not handed the object; it has to find
    // the results for itself.
    ScheduledRunHistory history(standIn.files().historyFile);
    std::ostringstream console;
    int failedCode = 0;
    for (const auto& task : service.listTasks()) {
        // Called with the task's id, as the crontab's line does with --scheduled-run. It returns
        // the exit code after the run has ended, so both results are there when the loop is done.
        const int code = ScheduledRunWrapper(*process, history, binary, &scheduledRunTestClock).run(*task.taskId, console);
        // The test does not fix the code of a failure; it only has to differ from 0 and to be the
        // one the page and the dialog show later.
        if (task.taskName == "Broken load") failedCode = code;
        else EXPECT_EQ(code, 0) << console.str();
    }
    ASSERT_NE(failedCode, 0);

    // Moved from 08:00 to 09:30 before the page opens. Today's run is past by then, so the daily
    // tasks show 2 March as the last run and 3 March as the next.
    scheduledRunClock = {{2026, 3, 2}, {9, 30}, 0};
    auto* page = openPage();
    ASSERT_EQ(shownBody(page), QStringLiteral("scheduledTasksTable"));
    const QString eight = QLocale().toString(QTime(8, 0), QLocale::ShortFormat);
    EXPECT_EQ(cell(page, 0, 6), "Mar 2, 2026 " + eight);
    EXPECT_EQ(cell(page, 0, 7), "Mar 3, 2026 " + eight);
    EXPECT_EQ(cell(page, 0, 8), QStringLiteral("Success (0)"));
    EXPECT_EQ(cell(page, 1, 6), "Mar 2, 2026 " + eight);
    // A failed run says why under its code, in the words its log gave.
    EXPECT_TRUE(cell(page, 1, 8).startsWith(
        QStringLiteral("Code %1\nScript \"Broken\" failed at statement 1: Catalog Error: ").arg(failedCode)))
        << cell(page, 1, 8).toStdString();
    EXPECT_FALSE(saveScreenshot(page, kSchedulerPageSuite, QStringLiteral("page_runs")).isEmpty());
    // Scrolls to the far right, so that the second picture has the columns that do not fit into
    // the first.
    page->table()->horizontalScrollBar()->setValue(page->table()->horizontalScrollBar()->maximum());
    EXPECT_FALSE(saveScreenshot(page, kSchedulerPageSuite, QStringLiteral("page_runs_results")).isEmpty());

    // The edit dialog tells the same.
    QTest::mouseClick(child<QToolButton>(page, "editSchedule:Broken load"), Qt::LeftButton);
    auto* dialog = waitForDialog<ScheduleEditDialog>(page, QStringLiteral("scheduleEditDialog"));
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->state().scriptNames.empty(), 5000);
    // %1 stands twice in the text, and one arg() fills both places with the time; %2 is the code.
    // The dialog gives the code alone, without the reason the table shows under it.
    EXPECT_EQ(child<QLabel>(dialog, "runHistoryText")->text(),
              QStringLiteral("Last run: Mar 2, 2026 %1, result: Code %2\nNext run: Mar 3, 2026 %1")
                  .arg(eight)
                  .arg(failedCode));
    EXPECT_FALSE(saveScreenshot(dialog, kSchedulerPageSuite, QStringLiteral("edit_with_runs")).isEmpty());
    QTest::mouseClick(child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    // The dialog has to be gone before the row's buttons are clicked.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 5000);

    // Off and on again from the row: its line is commented out and back; nothing else moves.
    auto* toggle = child<QToolButton>(page, "toggleSchedule:Broken load");
    // The tooltip names what a click will do and not the present state: "Disable" while the task
    // is on.
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Disable"));
    ASSERT_TRUE(refreshedAfter(page, [&] { QTest::mouseClick(toggle, Qt::LeftButton); }));
    EXPECT_EQ(cell(page, 1, 5), QStringLiteral("Disabled"));
    EXPECT_EQ(cell(page, 1, 7), QStringLiteral("\u2014"));
    // The line break in the searched text makes sure that the mark stands at the start of a line,
    // where # turns the whole line into a comment for cron. The time fields stay behind it, ready
    // to be switched on again.
    EXPECT_NE(standIn.text()->find("\n#QXJ_DISABLED# 0 8 * * * "), std::string::npos) << *standIn.text();
    EXPECT_EQ(standIn.text()->rfind(others, 0), 0u);
    // The refresh made new buttons under the same names, and the old ones stay children until
    // their deferred deletion runs. Without this, the lookup below could return the old button.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the row's buttons of the last listing
    toggle = child<QToolButton>(page, "toggleSchedule:Broken load");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Enable"));
    EXPECT_FALSE(saveScreenshot(page, kSchedulerPageSuite, QStringLiteral("page_disabled_row")).isEmpty());
    ASSERT_TRUE(refreshedAfter(page, [&] { QTest::mouseClick(toggle, Qt::LeftButton); }));
    EXPECT_EQ(cell(page, 1, 5), QStringLiteral("Enabled"));
    // No mark may be left anywhere, or some line would still be switched off.
    EXPECT_EQ(standIn.text()->find("#QXJ_DISABLED#"), std::string::npos);
}

// What is missing on this machine is said plainly, with the package that brings it.
TEST_F(SchedulerPageTest, AMissingCrontabCommandOrCronDaemonIsToldWithItsPackage) {
    // Set before the page opens, so that its first look already finds no cron daemon.
    cronRunning = false;
    auto* page = openPage();
    // Said above the list, not over it, and once however often the list is refreshed.
    auto* warning = child<QLabel>(page, QStringLiteral("schedulerCronWarning"));
    ASSERT_NE(warning, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(warning->isVisible(), 5000);
    EXPECT_EQ(warning->text(), QString::fromLatin1(SystemCrontabProcess::kCronNotRunning));
    // The warning ends no lower than the place where the table's surroundings begin, so it has its
    // own room in the layout.
    EXPECT_LE(warning->geometry().bottom(), page->table()->parentWidget()->geometry().top());
    ASSERT_TRUE(refreshedAfter(page, [&] { QTest::mouseClick(child<QPushButton>(page, "refreshSchedulesButton"), Qt::LeftButton); }));
    EXPECT_TRUE(warning->isVisible());
    // The notice is a label of the page and not a message bar, so refreshing again cannot add a
    // second one.
    EXPECT_EQ(MessageBar::current(page), nullptr);
    EXPECT_FALSE(saveScreenshot(page, kSchedulerPageSuite, QStringLiteral("page_no_cron_daemon")).isEmpty());
    page->close();
    // openPage() overwrites the pointer, so the first host has to be deleted before the second
    // page is opened.
    delete host;
    host = nullptr;

    testing::TempDir emptyBin;
    // Copied into a string at once: the pointer from getenv() may no longer hold after setenv()
    // changes the variable.
    const std::string path = std::getenv("PATH");
    // An empty folder as the only entry of PATH means that no crontab command can be found.
    setenv("PATH", emptyBin.path().c_str(), 1);
    services_ = std::make_unique<SchedulerServices>(std::make_shared<SystemCrontabProcess>(), kSchedulerExecutable,
                                                    worker, &schedulerTestClock);
    services_->setCronDaemonProbe([] { return false; });
    page = openPage();
    // Put back only now, after openPage() has waited for the listing. Any earlier, the listing
    // might still find a crontab command on the machine. Later tests of the same process need the
    // old value again.
    setenv("PATH", path.c_str(), 1);
    // The probe reports no daemon here either, but the missing command takes the body, since
    // without it nothing can be listed.
    EXPECT_EQ(shownBody(page), QStringLiteral("schedulerError"));
    EXPECT_EQ(child<QLabel>(page, "schedulerError")->text(), QString::fromLatin1(SystemCrontabProcess::kMissingCrontab));
    EXPECT_FALSE(saveScreenshot(page, kSchedulerPageSuite, QStringLiteral("page_no_crontab")).isEmpty());
}

// A cell's two lines reach the item view as two lines: QTextLayout breaks only at a line
// separator, so a plain line feed would run "...2026" and "08:00" together on one line.
TEST(SchedulerTaskTable, ATwoLineCellBreaksWhereTheViewBreaksLines) {
    // Derived only to reach initStyleOption(), which is protected in Qt's delegates.
    struct ShownCell : TwoLineCellDelegate {
        using TwoLineCellDelegate::TwoLineCellDelegate;
        // initStyleOption() is the step in which a delegate fills in the text to be painted, so
        // the text it leaves in the option is what the view gets, without painting anything. The
        // width of the rectangle decides whether the text has to be broken.
        QString shown(const QModelIndex& index, int width) const {
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, width, 52);
            initStyleOption(&option, index);
            return option.text;
        }
    };
    QStandardItemModel model(1, 1);
    // Set without a role, that is as the edit value; a standard item gives the same value for
    // display.
    model.setData(model.index(0, 0), QStringLiteral("Daily at 17 Dec 2026 08:00:00"));
    ShownCell delegate;
    // At 150 pixels the text does not fit on one line and is broken, while at 600 it does and has
    // to stay as it is.
    const QString narrow = delegate.shown(model.index(0, 0), 150);
    EXPECT_TRUE(narrow.contains(QChar::LineSeparator)) << narrow.toStdString();
    EXPECT_FALSE(narrow.contains(QLatin1Char('\n'))) << narrow.toStdString();
    // Turning the separator back into a blank gives the original text: the break takes the place
    // of one blank, and no character is lost or added.
    EXPECT_EQ(QString(narrow).replace(QChar::LineSeparator, QLatin1Char(' ')), QStringLiteral("Daily at 17 Dec 2026 08:00:00"));
    EXPECT_EQ(delegate.shown(model.index(0, 0), 600), QStringLiteral("Daily at 17 Dec 2026 08:00:00"));
}

}  // namespace
}  // namespace fernhollow::ui
