// When scheduled runs happen and what they leave behind: the schedule's minutes (a fixed clock),
// the run history file, and every schedule kind saved, listed, edited, switched off and on and
// removed through the crontab program of the test tree, with the other lines kept byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/scheduler/crontab_lines.h"
#include "core/scheduler/schedule_occurrences.h"
#include "core/scheduler/scheduled_run_history.h"
#include "core/scheduler/scheduler_autostart.h"
#include "core/scheduler/scheduler_command_builder.h"
#include "core/scheduler/scheduler_service.h"
#include "support/crontab_stand_in.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

ScheduleClockTime at(int y, int mo, int d, int h, int mi) { return {{y, mo, d}, {h, mi}, 0}; }
// The service's clock stands on the Sunday before the common start date, so expected next runs
// fall on or after 2 March, whatever day the tests really run.
ScheduleClockTime scheduledRunsClock() { return at(2026, 3, 1, 9, 30); }

// The common base: each kind starts on Monday 2 March 2026 at 08:00, and tests change only what
// they are about.
QxjScheduledTaskDefinition scheduleOfKind(QxjScheduleType type) {
    QxjScheduledTaskDefinition d;
    d.scheduleType = type;
    d.startDate = {2026, 3, 2};  // a Monday
    d.startTime = {8, 0};
    return d;
}

// One moment put to one schedule. due speaks of the minute now itself, while next is the first run
// strictly after it: a daily task asked at its own 08:00 is due and names the following day.
struct DueCase {
    const char* name;
    QxjScheduledTaskDefinition schedule;
    ScheduleClockTime now;
    bool due;
    // Empty when no later run can be named: a one-time schedule that is used up, or one tied to
    // start-up or log-on and not to the clock.
    std::optional<ScheduleClockTime> next;
};

// GoogleTest finds this function through the type's namespace, so it has to stay beside DueCase. A
// failing row then prints its name and not its raw bytes.
void PrintTo(const DueCase& c, std::ostream* os) { *os << c.name; }

std::vector<DueCase> dueCases() {
    auto daily = scheduleOfKind(QxjScheduleType::daily);
    auto every20 = daily;
    // From 08:10, the run at 02:30 next day comes 1100 minutes later, which is 55 intervals of 20.
    // Without a duration the repeats go on past midnight.
    every20.startTime = {8, 10};
    every20.repeatEveryMinutes = 20;
    auto every7 = daily;
    // Seven does not divide the 1440 minutes of a day. The 205th repeat falls 1435 minutes after
    // the start, at 07:55; the next would be 08:02, but the new day's start at 08:00 comes first
    // and the count begins again from there.
    every7.repeatEveryMinutes = 7;
    auto threeHours = every20;
    threeHours.repeatEveryMinutes = 15;
    // Copied from every20, so it starts at 08:10. Three hours end at 11:10, and that minute is
    // already outside: with 15 minutes between runs the last one is at 10:55, 165 minutes in.
    threeHours.repetitionDurationHours = 3;
    auto weekly = scheduleOfKind(QxjScheduleType::weekly);
    weekly.daysOfWeek = {1, 3};
    // The repeats run on until the next chosen weekday. Tuesday 04:00 is five intervals after
    // Monday's start, and Saturday 12:00 is 76 hours, or 19 intervals, after Wednesday's.
    weekly.repeatEveryHours = 4;
    weekly.repeatEveryMinutes = 5;  // hours win over minutes
    auto monthly = scheduleOfKind(QxjScheduleType::monthly);
    // April has no 31st, so the run after 31 March is 31 May; the day is not moved to the end of
    // the shorter month.
    monthly.dayOfMonth = 31;
    monthly.repeatEveryMinutes = 30;  // kept from another type, not used
    auto once = scheduleOfKind(QxjScheduleType::oneTime);
    auto onceRepeating = once;
    onceRepeating.repeatEveryMinutes = 30;
    // Two hours from 08:00 at every 30 minutes give 08:00, 08:30, 09:00 and 09:30. The end at
    // 10:00 is not a run, so at 09:30 nothing further is left.
    onceRepeating.repetitionDurationHours = 2;
    // For start-up and log-on only the start date counts, not the time: 06:00 on 2 March is due
    // although the start time is 08:00.
    auto startup = scheduleOfKind(QxjScheduleType::atStartup);
    auto logon = scheduleOfKind(QxjScheduleType::atLogon);
    return {
        {"daily before its start date", daily, at(2026, 3, 1, 8, 0), false, at(2026, 3, 2, 8, 0)},
        {"daily at its start", daily, at(2026, 3, 2, 8, 0), true, at(2026, 3, 3, 8, 0)},
        {"daily a minute late", daily, at(2026, 3, 2, 8, 1), false, at(2026, 3, 3, 8, 0)},
        {"repeat without end crosses midnight", every20, at(2026, 3, 3, 2, 30), true, at(2026, 3, 3, 2, 50)},
        {"repeat off its interval", every20, at(2026, 3, 3, 2, 31), false, at(2026, 3, 3, 2, 50)},
        {"repeat not before the first start", every20, at(2026, 3, 2, 7, 50), false, at(2026, 3, 2, 8, 10)},
        {"an interval not dividing the day, late at night", every7, at(2026, 3, 3, 7, 55), true, at(2026, 3, 3, 8, 0)},
        {"an interval not dividing the day restarts each start", every7, at(2026, 3, 3, 8, 7), true, at(2026, 3, 3, 8, 14)},
        {"inside the stop-after hours", threeHours, at(2026, 3, 2, 10, 55), true, at(2026, 3, 3, 8, 10)},
        {"at the end of the stop-after hours", threeHours, at(2026, 3, 2, 11, 10), false, at(2026, 3, 3, 8, 10)},
        {"weekly repeat runs on into Tuesday", weekly, at(2026, 3, 3, 4, 0), true, at(2026, 3, 3, 8, 0)},
        {"weekly on Wednesday", weekly, at(2026, 3, 4, 8, 0), true, at(2026, 3, 4, 12, 0)},
        {"weekly repeat on Saturday", weekly, at(2026, 3, 7, 12, 0), true, at(2026, 3, 7, 16, 0)},
        {"weekly not on a Monday before its start", weekly, at(2026, 2, 23, 8, 0), false, at(2026, 3, 2, 8, 0)},
        {"monthly skips a month without the day", monthly, at(2026, 3, 31, 9, 0), false, at(2026, 5, 31, 8, 0)},
        {"monthly on its day", monthly, at(2026, 3, 31, 8, 0), true, at(2026, 5, 31, 8, 0)},
        {"monthly does not repeat", monthly, at(2026, 3, 31, 8, 30), false, at(2026, 5, 31, 8, 0)},
        {"one time at its minute", once, at(2026, 3, 2, 8, 0), true, std::nullopt},
        {"one time not a year later", once, at(2027, 3, 2, 8, 0), false, std::nullopt},
        {"one time still to come", once, at(2026, 3, 1, 23, 59), false, at(2026, 3, 2, 8, 0)},
        {"one time repeating, its last run", onceRepeating, at(2026, 3, 2, 9, 30), true, std::nullopt},
        {"one time repeating ends", onceRepeating, at(2026, 3, 2, 10, 0), false, std::nullopt},
        {"start-up before the start date", startup, at(2026, 3, 1, 9, 0), false, std::nullopt},
        {"start-up from the start date", startup, at(2026, 3, 2, 6, 0), true, std::nullopt},
        {"log-on from the start date", logon, at(2026, 4, 1, 6, 0), true, std::nullopt},
    };
}

// Adds nothing of its own; it is the fixture type that ties TEST_P to the DueCase table.
class ScheduleDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(ScheduleDue, SaysWhetherTheMinuteRunsAndWhatComesNext) {
    const DueCase& c = GetParam();
    EXPECT_EQ(ScheduleOccurrences::isDue(c.schedule, c.now), c.due);
    EXPECT_EQ(ScheduleOccurrences::nextRun(c.schedule, c.now), c.next);
}

// The instances are numbered by their place in the table, so a row added in the middle shifts the
// numbers of those after it. A test filter that names a number has to be adjusted.
INSTANTIATE_TEST_SUITE_P(Schedules, ScheduleDue, ::testing::ValuesIn(dueCases()));

TEST(ScheduleOccurrencesTest, CountsCalendarDaysAndWeekdays) {
    // Converting to minutes and back must give the same reading. The 1969 one matters most:
    // counted from 1970 it is minute -1378, where C++ division, which rounds toward zero, would
    // land on the wrong day.
    for (const auto& time : {at(1970, 1, 1, 0, 0), at(2024, 2, 29, 23, 59), at(2026, 12, 31, 12, 5), at(1969, 12, 31, 1, 2)})
        EXPECT_EQ(ScheduleOccurrences::clockOf(ScheduleOccurrences::minuteOf(time)), time);
    // Weekdays run from 1 for Monday to 7 for Sunday, the same numbers that daysOfWeek uses.
    EXPECT_EQ(ScheduleOccurrences::weekday({2026, 3, 1}), 7);
    EXPECT_EQ(ScheduleOccurrences::weekday({2026, 3, 2}), 1);
    EXPECT_EQ(ScheduleOccurrences::weekday({2024, 2, 29}), 4);
}

TEST(ScheduledRunHistoryTest, KeepsEachTasksLastRunAndNeverOverwritesAnUnreadableFile) {
    testing::TempDir dir;
    // The "state" folder does not exist yet, so looking up a task must cope with a missing file
    // and the first write must create the folder as well.
    ScheduledRunHistory history(dir.path() / "state" / "runs.json");
    EXPECT_EQ(history.find("a"), std::nullopt);
    history.recordStart("a", {{2026, 3, 2}, {8, 0}, 1});
    history.recordStart("b", {{2026, 3, 2}, {8, 0}, 2});
    ASSERT_TRUE(history.find("a"));
    EXPECT_EQ(history.find("a")->exitCode, std::nullopt);  // still running
    // Ending a run fills in the end time and exit code of the entry and has to keep the start time
    // recorded before.
    history.recordEnd("a", {{2026, 3, 2}, {8, 3}, 4}, 5);
    const auto a = history.find("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->startedAt, (ScheduleClockTime{{2026, 3, 2}, {8, 0}, 1}));
    EXPECT_EQ(a->endedAt, (ScheduleClockTime{{2026, 3, 2}, {8, 3}, 4}));
    EXPECT_EQ(a->exitCode, 5);
    EXPECT_TRUE(history.find("b"));
    history.recordStart("a", {{2026, 3, 3}, {8, 0}, 0});  // a new run replaces the last one
    EXPECT_EQ(history.find("a")->exitCode, std::nullopt);
    history.forget("b");
    EXPECT_EQ(history.find("b"), std::nullopt);

    // The temporary stream is closed at the end of this statement, so the broken text is on disk
    // before the next lookup reads the file.
    std::ofstream(history.file()) << "{ not json";
    EXPECT_EQ(history.find("a"), std::nullopt);
    // Writing over a file that cannot be read would destroy it. It is set aside under
    // ".unreadable" with its content unchanged, and the new run goes into a fresh file.
    history.recordStart("c", {{2026, 3, 3}, {8, 0}, 0});
    EXPECT_EQ(testing::readFile(history.file().string() + ".unreadable"), "{ not json");
    EXPECT_TRUE(history.find("c"));
}

// Lines that belong to someone else, in shapes a careless rewrite could damage: a setting, an
// escaped percent sign, an empty line, a line of blanks, a foreign @reboot, and a comment that
// mentions QXJ_TASK without being one of our tasks.
const char* kOtherLines =
    "# m h dom mon dow command\n"
    "MAILTO=ops@example.org\n"
    "*/5 * * * * /usr/local/bin/backup --quiet \\% echo hi\n"
    "\n"
    "#0 3 * * * /usr/bin/old-job # QXJ_TASK is only mentioned here\n"
    "@reboot /usr/bin/warm-cache\n"
    "   \t\n"
    "0 1 * * * tail -c 0 /dev/null";  // the last line without its line break

class ScheduledRunsCrontab : public ::testing::Test {
protected:
    ScheduledRunsCrontab() : project((dir.path() / "Audit 2026.qxj").string()) { std::ofstream(project) << "x"; }

    QxjScheduledTaskDefinition task(const std::string& name, QxjScheduleType type) const {
        auto d = scheduleOfKind(type);
        d.taskName = name;
        // The space in the path forces quoting, both in the cron command and in the autostart
        // entry.
        d.executable = "/opt/fern hollow/bin/fernhollow";
        d.projectPath = project;
        d.itemName = "Nightly ETL";
        // The weekday and the day of the month are set for every kind, although only weekly and
        // monthly use them. A daily line that came out with either would fail the cron text check.
        d.daysOfWeek = {2};
        d.dayOfMonth = 15;
        return d;
    }
    std::vector<QxjScheduledTaskInfo> list() { return service.listTasks(); }
    // Our lines taken out: what is left must be the other lines as they were.
    std::string othersLeft() const {
        std::string kept;
        std::string text = standIn.text().value_or("");
        size_t from = 0;
        // Walks the text by hand and not with getline, because the last line's missing break has
        // to stay visible: a break is put back only where one was found.
        while (from < text.size()) {
            const size_t end = text.find('\n', from);
            const std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
            if (!CrontabLines::parseLine(line)) kept += line + (end == std::string::npos ? "" : "\n");
            from = end == std::string::npos ? text.size() : end + 1;
        }
        return kept;
    }

    testing::CrontabStandIn standIn;
    testing::TempDir dir;
    std::string project;
    SystemCrontabProcess crontab;
    QxjSchedulerService service{crontab, &scheduledRunsClock, SchedulerFiles::forUser()};
};

// One crontab goes through the whole life of six tasks: saved, edited, switched off and on, and
// removed. Each stage starts from what the one before left behind, so a failure early on can cause
// later ones.
TEST_F(ScheduledRunsCrontab, EveryKindIsSavedListedEditedSwitchedAndRemovedWithOtherLinesKept) {
    standIn.setText(kOtherLines);
    // The stand-in keeps a last line without its break as it was; our lines come after it.
    const std::string othersWithBreak = std::string(kOtherLines) + "\n";
    struct Kind {
        QxjScheduleType type;
        const char* cron;
        std::optional<ScheduleClockTime> next;
    };
    // Cron lines hold no year, so "0 8 2 3 *" matches every 2 March; the due check is what keeps a
    // one-time task from running again a year later. Weekday 2 makes the weekly task's first run
    // Tuesday, 3 March.
    const std::vector<Kind> kinds = {
        {QxjScheduleType::oneTime, "0 8 2 3 *", at(2026, 3, 2, 8, 0)},
        {QxjScheduleType::daily, "0 8 * * *", at(2026, 3, 2, 8, 0)},
        {QxjScheduleType::weekly, "0 8 * * 2", at(2026, 3, 3, 8, 0)},
        {QxjScheduleType::monthly, "0 8 15 * *", at(2026, 3, 15, 8, 0)},
        {QxjScheduleType::atStartup, "@reboot", std::nullopt},
        {QxjScheduleType::atLogon, "@logon", std::nullopt},
    };
    // The tasks are saved in table order and listed in the same order. The index loop below, and
    // the later use of tasks[1] as daily and tasks[5] as log-on, depend on that.
    for (const Kind& kind : kinds) service.createOrUpdateTask(task(scheduleTypeLabel(kind.type), kind.type));
    EXPECT_EQ(othersLeft(), othersWithBreak);
    auto tasks = list();
    ASSERT_EQ(tasks.size(), kinds.size());
    const auto lines = CrontabLines::tasks(*standIn.text());
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(scheduleTypeLabel(kinds[i].type));
        EXPECT_EQ(tasks[i].scheduleType, kinds[i].type);
        EXPECT_EQ(lines[i].schedule, kinds[i].cron);
        EXPECT_EQ(tasks[i].nextRunTime, kinds[i].next);
        EXPECT_EQ(tasks[i].lastRunTime, std::nullopt);
        ASSERT_TRUE(tasks[i].taskId);
        EXPECT_EQ(QxjSchedulerService::commandWords(lines[i].command),
                  (std::vector<std::string>{"/opt/fern hollow/bin/fernhollow", "--scheduled-run", *tasks[i].taskId}));
    }
    // Start-up runs are cron's own "@reboot"; log-on runs are a comment for cron and an autostart entry.
    const std::string text = *standIn.text();
    // Finds a line by how it begins. The leading break in the search keeps it from matching in
    // mid-line; the very first line is therefore never found, which does no harm as our lines
    // follow the others. No match gives an empty string.
    const auto lineAfter = [&](const std::string& start) {
        const auto at = text.find("\n" + start);
        return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    // "HOME=" is part of the search because the foreign lines also hold an "@reboot" entry, which
    // would otherwise be found first.
    const std::string reboot = lineAfter("@reboot HOME=");
    const std::string logon = lineAfter("#QXJ_LOGON# @logon HOME=");
    EXPECT_NE(reboot.find(" '/opt/fern hollow/bin/fernhollow' --scheduled-run "), std::string::npos) << reboot;
    EXPECT_NE(logon.find(" '/opt/fern hollow/bin/fernhollow' --scheduled-run "), std::string::npos) << logon;
    const auto logonId = *tasks[5].taskId;
    const auto entry = SchedulerAutostart::entryPath(standIn.files().autostartFolder, logonId);
    // The whole entry is compared. Its Exec line puts the path in double quotes, as desktop
    // entries require, while the cron line uses the shell's single quotes.
    EXPECT_EQ(testing::readFile(entry.string()),
              "[Desktop Entry]\nType=Application\nName=Fernhollow scheduled run: On user logon\nExec=\"/opt/fern "
              "hollow/bin/fernhollow\" --scheduled-run " + logonId +
                  "\nNoDisplay=true\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");

    // Edit: the daily task becomes weekly under a new name; it keeps its id (and so its history).
    const auto dailyId = tasks[1].taskId;
    auto edited = task("Daily renamed", QxjScheduleType::weekly);
    // Weekday 5 is Friday, so the next run moves from Monday 2 March to Friday 6 March.
    edited.daysOfWeek = {5};
    service.createOrUpdateTask(edited, tasks[1].taskName, tasks[1].taskPath);
    tasks = list();
    ASSERT_EQ(tasks.size(), kinds.size());
    const auto renamed = std::find_if(tasks.begin(), tasks.end(), [](auto& t) { return t.taskName == "Daily renamed"; });
    ASSERT_NE(renamed, tasks.end());
    EXPECT_EQ(renamed->taskId, dailyId);
    EXPECT_EQ(renamed->nextRunTime, at(2026, 3, 6, 8, 0));
    EXPECT_EQ(othersLeft(), othersWithBreak);

    // Switched off and on: the line is commented out, nothing else moves; the log-on entry goes and comes back.
    for (const auto& t : tasks) service.setEnabled(t.taskName, t.taskPath, false);
    tasks = list();
    for (const auto& t : tasks) {
        EXPECT_FALSE(t.enabled) << t.taskName;
        // A task that is switched off must not announce a next run, even though its schedule is
        // still stored.
        EXPECT_EQ(t.nextRunTime, std::nullopt) << t.taskName;
    }
    EXPECT_FALSE(std::filesystem::exists(entry));
    for (const auto& line : CrontabLines::tasks(*standIn.text())) EXPECT_FALSE(line.enabled);
    EXPECT_EQ(othersLeft(), othersWithBreak);
    for (const auto& t : tasks) service.setEnabled(t.taskName, t.taskPath, true);
    EXPECT_TRUE(std::filesystem::exists(entry));
    tasks = list();
    for (const auto& t : tasks) EXPECT_TRUE(t.enabled) << t.taskName;

    // Removed one by one: the other lines are left exactly as they were, the log-on entry goes.
    for (const auto& t : tasks) service.deleteTask(t.taskName, t.taskPath);
    EXPECT_TRUE(list().empty());
    // The full text is compared here and not othersLeft(), which skips our own lines and would
    // hide one that was left behind.
    EXPECT_EQ(*standIn.text(), othersWithBreak);
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(ScheduledRunsCrontab, ADeletedItemsSchedulesAreFoundAndRemovedOnlyForThatItem) {
    auto flow = task("Flow run", QxjScheduleType::daily);
    auto other = task("Other flow", QxjScheduleType::daily);
    other.itemName = "Close books";
    // The script carries the same item name as the flow, so only the item type tells them apart
    // when tasks are looked up or removed.
    auto script = task("Script of the same name", QxjScheduleType::atLogon);
    script.itemType = QxjScheduleItemType::script;
    for (const auto& d : {flow, other, script}) service.createOrUpdateTask(d);
    EXPECT_EQ(service.tasksNaming(project, QxjScheduleItemType::flow, "Nightly ETL"), std::vector<std::string>{"Flow run"});
    EXPECT_EQ(service.removeTasksNaming(project, QxjScheduleItemType::flow, "Nightly ETL"), 1);
    auto tasks = list();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].taskName, "Other flow");
    EXPECT_EQ(service.removeTasksNaming(project, QxjScheduleItemType::script, "Nightly ETL"), 1);
    // The id comes from the list read before the removal; afterwards the task is gone and its
    // entry path could no longer be worked out.
    EXPECT_FALSE(std::filesystem::exists(SchedulerAutostart::entryPath(standIn.files().autostartFolder, *tasks[1].taskId)));
    // Removing again finds nothing and returns 0; it is not an error.
    EXPECT_EQ(service.removeTasksNaming(project, QxjScheduleItemType::script, "Nightly ETL"), 0);
}

TEST_F(ScheduledRunsCrontab, AMissingCrontabCommandSaysWhichPackageToInstall) {
    testing::TempDir empty;
    // Copied into a string at once, because the setenv below may invalidate the pointer that
    // getenv returns.
    const std::string path = std::getenv("PATH");
    setenv("PATH", empty.path().c_str(), 1);
    try {
        service.listTasks();
        // This records a failure without leaving the test, so PATH is still put back below.
        ADD_FAILURE() << "listed without a crontab command";
    } catch (const QxjSchedulerException& error) {
        EXPECT_STREQ(error.what(), SystemCrontabProcess::kMissingCrontab);
        EXPECT_NE(std::string(error.what()).find("Debian's package \"cron\""), std::string::npos);
    }
    setenv("PATH", path.c_str(), 1);
    // With PATH restored the same service works again, so the earlier failure must not be
    // remembered.
    EXPECT_TRUE(service.listTasks().empty());
}

// An Exec value is escaped twice. Quoting puts a backslash before a dollar sign, a double quote or
// a backslash, and the entry file's own string rules then double every backslash. So the dollar
// sign ends up behind two backslashes, and a single backslash becomes four. A percent sign is
// doubled, since a lone one starts a field code.
TEST(SchedulerAutostartTest, ExecKeepsAnAwkwardPathOneLiteralArgument) {
    EXPECT_NE(SchedulerAutostart::entryText("T", "/a b/$x \"q\"/100%/back\\slash", "abc")
                  .find("\nExec=\"/a b/\\\\$x \\\\\"q\\\\\"/100%%/back\\\\\\\\slash\" --scheduled-run abc\n"),
              std::string::npos);
}

}  // namespace
}  // namespace fernhollow
