// The schedule edit dialog on its own: the names of the chosen project, what keeps a save from
// happening, a save that the crontab refuses, and the start pickers.
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QToolButton>
#include <fstream>

#include "scheduler_ui_fixture.h"
#include "ui/scheduler/schedule_edit_dialog.h"
#include "ui/scheduler/schedule_pickers.h"

namespace fernhollow::ui {
namespace {

using testing::saveScreenshot;

const QString kScheduleEditDialogSuite = QStringLiteral("scheduler");

// Opens the dialog over a bare host window and keeps what its callback reports. The helpers type
// and click as a user would, then wait for the work this sets off, so a test can check the outcome
// on the next line.
class ScheduleEditDialogTest : public SchedulerUiTest {
protected:
    void TearDown() override {
        // Lets outstanding work finish while the host and the services still exist; deleting the
        // host first could leave a reply with nowhere to go.
        settle(services());
        delete host;
        SchedulerUiTest::TearDown();
    }

    // Returns once the first load of names has settled, so the lists are filled when a test looks
    // at them. The result is stored by the callback when the dialog closes.
    ScheduleEditDialog* openDialog(QxjScheduleEditState state) {
        host = new QWidget;
        host->resize(1100, 760);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host));
        auto* dialog = ScheduleEditDialog::open(host, services(), std::move(state),
                                                [this](std::optional<bool> saved) { result = saved; });
        settle(services());
        return dialog;
    }
    // Replaces the project path. With pressEnter the names are loaded and awaited; without it the
    // path is only typed, which leaves the lists as they were.
    void enterProject(ScheduleEditDialog* dialog, const std::string& path, bool pressEnter = true) {
        auto* field = child<QLineEdit>(dialog, "projectField");
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(path));
        if (!pressEnter) return;
        QSignalSpy loaded(dialog, &ScheduleEditDialog::namesLoaded);
        QTest::keyClick(field, Qt::Key_Return);
        // The signal may already have come while the key was handled. wait() sees only later ones,
        // so the count is looked at first.
        EXPECT_TRUE(loaded.count() > 0 || loaded.wait(5000));
    }
    static QStringList itemsOf(ScheduleEditDialog* dialog) {
        QStringList names;
        auto* combo = child<QComboBox>(dialog, "itemCombo");
        for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
        return names;
    }
    // Presses Save and waits until the write, if there is one, has been answered. It does not suit
    // a crontab on hold, as that answer would not come.
    void save(ScheduleEditDialog* dialog) {
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        settle(services());
    }

    QWidget* host = nullptr;
    // Two levels: the outer one is empty until the dialog has closed, the inner one is what it
    // reported, true after a save and false after Cancel.
    std::optional<std::optional<bool>> result;
};

// Follows the flow and script lists as the project path changes: a good project, one without
// names, a missing file and a file that is no database.
TEST_F(ScheduleEditDialogTest, NamesComeFromTheChosenProject) {
    // The preselected flow is not among the project's three, which sets up the fallback checked
    // below.
    auto* dialog = openDialog(QxjScheduleEditState::forNewTask(project, {2026, 3, 1}, QxjScheduleItemType::flow, "Retired flow"));
    EXPECT_EQ(itemsOf(dialog), (QStringList{"Close books", "Nightly ETL", "Shared"}));
    // Gone from the project: the first flow stands in.
    EXPECT_EQ(child<QComboBox>(dialog, "itemCombo")->currentText(), QStringLiteral("Close books"));
    EXPECT_FALSE(saveScreenshot(dialog, kScheduleEditDialogSuite, QStringLiteral("edit_new")).isEmpty());

    // Typed but not loaded: the lists stay; Enter loads the other project's names.
    enterProject(dialog, other, false);
    EXPECT_EQ(itemsOf(dialog), (QStringList{"Close books", "Nightly ETL", "Shared"}));
    // Listens before the click, so a load that finishes at once is not missed.
    QSignalSpy loaded(dialog, &ScheduleEditDialog::namesLoaded);
    QTest::mouseClick(child<QToolButton>(dialog, "reloadNamesButton"), Qt::LeftButton);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(5000));
    EXPECT_EQ(itemsOf(dialog), QStringList{"Payroll run"});
    EXPECT_EQ(dialog->state().chosenItem, "Payroll run");
    auto* type = child<QComboBox>(dialog, "itemTypeCombo");
    type->setCurrentIndex(1);
    // setCurrentIndex alone does not send activated, which Qt reserves for a choice made by the
    // user, so it is sent by hand to make the dialog react.
    emit type->activated(1);
    EXPECT_EQ(itemsOf(dialog), QStringList{"Payroll checks"});
    EXPECT_EQ(child<QComboBox>(dialog, "itemCombo")->currentText(), QStringLiteral("Payroll checks"));

    // Not a project: both lists empty; a missing file: nothing changes; not a database: a message.
    enterProject(dialog, (dir / "notes.txt").string());
    EXPECT_TRUE(dialog->state().flowNames.empty() && dialog->state().scriptNames.empty());
    // Brings names back after the empty lists; otherwise the missing file that comes next could
    // not be shown to leave them alone. The type is still set to scripts, so "Payroll checks" is
    // the one to expect.
    enterProject(dialog, other);
    enterProject(dialog, (dir / "Missing.qxj").string());
    EXPECT_EQ(itemsOf(dialog), QStringList{"Payroll checks"});
    const std::string broken = (dir / "Broken.qxj").string();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the dialog opens the file.
    std::ofstream(broken) << "not a database";
    enterProject(dialog, broken);
    QTRY_COMPARE_WITH_TIMEOUT(barText(dialog), QStringLiteral("Could not load flows/scripts from that project."), 5000);
    // A failed load must end the loading state as well, or the reload button would stay disabled
    // and the user could not try again.
    EXPECT_FALSE(dialog->state().loadingNames);
    EXPECT_TRUE(child<QToolButton>(dialog, "reloadNamesButton")->isEnabled());
}

// Walks one dialog through four refused saves, then a failing write and at last a good one.
TEST_F(ScheduleEditDialogTest, WhatKeepsASaveFromHappening) {
    auto* dialog = openDialog(QxjScheduleEditState::forNewTask(project, {2026, 3, 1}, QxjScheduleItemType::script, "Shared"));
    EXPECT_EQ(child<QComboBox>(dialog, "itemTypeCombo")->currentText(), QStringLiteral("Script"));
    EXPECT_EQ(child<QComboBox>(dialog, "itemCombo")->currentText(), QStringLiteral("Shared"));
    // One step: what to change in the dialog, and the message that the next save must then give.
    struct Case {
        std::function<void()> change;
        QString message;
    };
    const std::string missing = (dir / "Moved away.qxj").string();
    // The order matters. Each change mends what stopped the save before and brings in the next
    // obstacle, so the steps cannot be reordered or run alone.
    const std::vector<Case> cases = {
        {[] {}, QStringLiteral("Enter a task name.")},
        {[&] {
             QTest::keyClicks(child<QLineEdit>(dialog, "taskNameField"), QStringLiteral("Shared nightly"));
             enterProject(dialog, missing, false);
         },
         QStringLiteral("Project file not found:\n") + QString::fromStdString(missing)},
        {[&] {
             // Typing the good path without Enter is enough here: the save checks the path in the
             // field, not whether its names were reloaded.
             enterProject(dialog, project, false);
             auto* schedule = child<QComboBox>(dialog, "scheduleTypeCombo");
             schedule->setCurrentIndex(schedule->findText(QStringLiteral("Monthly")));
             emit schedule->activated(schedule->currentIndex());
             auto* day = child<QLineEdit>(dialog, "dayOfMonthField");
             day->selectAll();
             // One above the highest day allowed. The value stays in the field when the next step
             // switches to a weekly schedule, where it no longer blocks the save.
             QTest::keyClicks(day, QStringLiteral("32"));
         },
         QStringLiteral("Enter a valid day of the month (1\u201331).")},
        {[&] {
             auto* schedule = child<QComboBox>(dialog, "scheduleTypeCombo");
             schedule->setCurrentIndex(schedule->findText(QStringLiteral("Weekly")));
             emit schedule->activated(schedule->currentIndex());
             // Day 1 is the one day ticked at this point, so the click takes it off and leaves
             // none.
             QTest::mouseClick(child<QToolButton>(dialog, "weekDay1"), Qt::LeftButton);
         },
         QStringLiteral("Select at least one day of the week.")},
    };
    for (const Case& c : cases) {
        c.change();
        save(dialog);
        EXPECT_EQ(barText(dialog), c.message);
        EXPECT_EQ(MessageBar::current(dialog)->kind(), MessageBar::Kind::error);
        EXPECT_TRUE(dialog->isVisible());
    }
    // All four refusals came before any write to the crontab.
    EXPECT_EQ(crontab->writes(), 0);
    EXPECT_FALSE(saveScreenshot(dialog, kScheduleEditDialogSuite, QStringLiteral("edit_refused")).isEmpty());

    // A write the crontab refuses: the message, the dialog stays, Save can be pressed again.
    QTest::mouseClick(child<QToolButton>(dialog, "weekDay7"), Qt::LeftButton);
    auto* repeat = child<QLineEdit>(dialog, "repeatEveryField");
    // The field already has a value; without selecting it the digits would be added to it and not
    // replace it.
    repeat->selectAll();
    QTest::keyClicks(repeat, QStringLiteral("15"));
    // From here on writes fail. The message bar shows the error text without its closing line
    // break.
    crontab->failWith({1, "", "crontab: cannot write the new crontab\n"});
    save(dialog);
    EXPECT_EQ(barText(dialog), QStringLiteral("crontab: cannot write the new crontab"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(child<QPushButton>(dialog, "saveButton")->isEnabled());

    // While the save runs both buttons rest; once saved the dialog closes with true.
    crontab->failWith({0, "", ""});
    // Keeps the next write waiting, so the state in the middle of a save can be looked at.
    crontab->hold();
    // Clicked directly and not through save(), which would wait for the write being held.
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    EXPECT_EQ(child<QPushButton>(dialog, "saveButton")->text(), QStringLiteral("Saving\u2026"));
    EXPECT_FALSE(child<QPushButton>(dialog, "saveButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(dialog, "cancelButton")->isEnabled());
    crontab->release();
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    EXPECT_EQ(*result, std::optional<bool>(true));
    // A second service reads the crontab back, so the checks below cover what was written and not
    // what the dialog remembers.
    QxjSchedulerService service(*crontab, &schedulerTestClock);
    const auto tasks = service.listTasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].itemType, QxjScheduleItemType::script);
    EXPECT_EQ(tasks[0].itemName, "Shared");
    // Day 1 was taken off in the last refused step and day 7 ticked after it.
    EXPECT_EQ(tasks[0].daysOfWeek, std::vector<int>{7});
    EXPECT_EQ(tasks[0].repeatEveryMinutes, 15);
    EXPECT_EQ(tasks[0].dayOfMonth, 32);  // hidden on a weekly schedule, kept as typed
}

// Picks a start time and a start date, then cancels: the choices show in the dialog, but the
// crontab is not touched.
TEST_F(ScheduleEditDialogTest, CancelAndThePickers) {
    auto* dialog = openDialog(QxjScheduleEditState::forNewTask(project, {2026, 3, 1}));
    QTest::mouseClick(child<QPushButton>(dialog, "startTimeButton"), Qt::LeftButton);
    auto* clock = waitForDialog<ScheduleTimePicker>(dialog, QStringLiteral("scheduleTimePicker"));
    ASSERT_NE(clock, nullptr);
    clock->field()->setTime(QTime(17, 45));
    QTest::mouseClick(child<QPushButton>(clock, "okButton"), Qt::LeftButton);
    EXPECT_EQ(dialog->state().startTime, (ScheduleTimeOfDay{17, 45}));
    // The button's text depends on the locale, so the expected text is built with the same short
    // format and not written out.
    EXPECT_EQ(child<QPushButton>(dialog, "startTimeButton")->text(), QLocale().toString(QTime(17, 45), QLocale::ShortFormat));

    QTest::mouseClick(child<QPushButton>(dialog, "startDateButton"), Qt::LeftButton);
    auto* calendar = waitForDialog<ScheduleDatePicker>(dialog, QStringLiteral("scheduleDatePicker"));
    ASSERT_NE(calendar, nullptr);
    // From a day before today up to five years on.
    EXPECT_EQ(calendar->calendar()->minimumDate(), QDate::currentDate().addDays(-1));
    // Five times 365 days, with no leap days added.
    EXPECT_EQ(calendar->calendar()->maximumDate(), QDate::currentDate().addDays(1825));
    EXPECT_FALSE(saveScreenshot(calendar, kScheduleEditDialogSuite, QStringLiteral("date_picker")).isEmpty());
    const QDate chosen = QDate::currentDate().addDays(10);
    calendar->calendar()->setSelectedDate(chosen);
    // Selecting a date in code does not send clicked, so the signal is sent by hand. That one
    // click is enough to take the date; no OK button is pressed here, unlike in the time picker.
    emit calendar->calendar()->clicked(chosen);
    EXPECT_EQ(dialog->state().startDate, (ScheduleDate{chosen.year(), chosen.month(), chosen.day()}));
    // The year is the one part compared, as the day and month are written in a form that this test
    // leaves open.
    EXPECT_TRUE(child<QPushButton>(dialog, "startDateButton")->text().endsWith(QString::number(chosen.year())));

    QTest::mouseClick(child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    ASSERT_TRUE(result.has_value());
    // Cancel reports false, which is not the same as the callback not having run.
    EXPECT_EQ(*result, std::optional<bool>(false));
    // The crontab was not even read, as this counts calls and not just writes.
    EXPECT_EQ(crontab->calls(), 0);
}

}  // namespace
}  // namespace fernhollow::ui
