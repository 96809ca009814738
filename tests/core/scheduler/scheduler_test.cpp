// Scheduled runs on the user's crontab: the schedule record and its checks, the batch command line
// (quoted for the shell, tested by running it), the crontab text kept intact around our lines, and
// the service over a fake crontab (the real one is never touched).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

#include "core/scheduler/crontab_lines.h"
#include "core/scheduler/scheduled_task_model.h"
#include "core/scheduler/scheduler_command_builder.h"
#include "core/scheduler/scheduler_service.h"
#include "core/utils/config_text.h"
#include "support/crontab_stand_in.h"
#include "support/fake_crontab.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// Tests pass this instead of the real clock, so results don't depend on the day they run. The last
// number is the seconds, which the validation test raises to 30. The 2026-03-02 start used by
// daily() lies one day after it.
const ScheduleClockTime kNow{{2026, 3, 1}, {9, 30}, 0};
ScheduleClockTime fixedClock() { return kNow; }

using testing::FakeCrontab;

class SchedulerTest : public ::testing::Test {
protected:
    // Validation looks for the project file on disk, so a one-byte file is created; its content is
    // not read as a project here.
    SchedulerTest() : project((dir.path() / "Finance.qxj").string()) { std::ofstream(project) << "x"; }

    // Gives a definition that passes validation as it stands, so a test changes only the field it
    // is about. Weekdays and day of month are filled although a daily schedule ignores them:
    // switching the type to weekly or monthly then stays valid without further setup.
    QxjScheduledTaskDefinition daily(const std::string& name = "Nightly") const {
        QxjScheduledTaskDefinition d;
        d.taskName = name;
        d.executable = "/opt/fernhollow/bin/fernhollow";
        d.projectPath = project;
        d.itemType = QxjScheduleItemType::flow;
        d.itemName = "Nightly ETL";
        d.scheduleType = QxjScheduleType::daily;
        d.startDate = {2026, 3, 2};
        d.startTime = {8, 0};
        d.daysOfWeek = {1};
        d.dayOfMonth = 1;
        return d;
    }

    testing::CrontabStandIn standIn;  // the run history and autostart folders of the test's own
    // Must stay declared before project: members are initialised in declaration order, and the
    // constructor builds the project path from this folder.
    testing::TempDir dir;
    std::string project;
};

TEST_F(SchedulerTest, ValidationGivesTheFirstFailingRulesMessage) {
    // Strings, not one-character literals: GCC 12 at -O3 takes their assignment for an
    // overlapping copy (a false positive).
    using namespace std::string_literals;
    // One change to a valid definition and the message it must cause; nullopt means validation
    // passes. The label only appears when the check fails.
    struct Case {
        const char* why;
        std::function<void(QxjScheduledTaskDefinition&)> change;
        std::optional<std::string> message;
    };
    // Each edit leaves the other fields valid, so the message can be traced to one rule.
    // "Gone.QXJ" gets the not-found message, not the extension one, which shows that the extension
    // check ignores case. The two accepted daily and monthly cases pin the limits: days don't
    // matter for daily, and 31 is still a legal day.
    const std::vector<Case> cases = {
        {"valid", [](auto&) {}, std::nullopt},
        {"blank name", [](auto& d) { d.taskName = "  "; }, "Enter a task name."},
        {"no executable", [](auto& d) { d.executable = ""; }, "QXJ executable path is required."},
        {"no project", [](auto& d) { d.projectPath = " "s; }, "Select a QXJ project (.qxj)."},
        {"not qxj", [](auto& d) { d.projectPath = "/tmp/a.db"; }, "Project path must be a .qxj file."},
        {"missing file", [](auto& d) { d.projectPath = "/nowhere/Gone.QXJ"; }, "Project file not found: /nowhere/Gone.QXJ"},
        {"no script", [](auto& d) { d.itemType = QxjScheduleItemType::script; d.itemName = " "s; }, "Select a script."},
        {"no flow", [](auto& d) { d.itemName = ""; }, "Select a flow."},
        {"weekly without days", [](auto& d) { d.scheduleType = QxjScheduleType::weekly; d.daysOfWeek.clear(); },
         "Select at least one day of the week."},
        {"daily ignores days", [](auto& d) { d.daysOfWeek.clear(); d.dayOfMonth = 0; }, std::nullopt},
        {"monthly day 0", [](auto& d) { d.scheduleType = QxjScheduleType::monthly; d.dayOfMonth = 0; },
         "Enter a valid day of the month (1\u201331)."},
        {"monthly day 32", [](auto& d) { d.scheduleType = QxjScheduleType::monthly; d.dayOfMonth = 32; },
         "Enter a valid day of the month (1\u201331)."},
        {"monthly day 31", [](auto& d) { d.scheduleType = QxjScheduleType::monthly; d.dayOfMonth = 31; }, std::nullopt},
        {"one time 30 s ago",
         [](auto& d) { d.scheduleType = QxjScheduleType::oneTime; d.startDate = kNow.date; d.startTime = {9, 30}; },
         std::nullopt},
        {"one time 2 min ago",
         [](auto& d) { d.scheduleType = QxjScheduleType::oneTime; d.startDate = kNow.date; d.startTime = {9, 28}; },
         "One-time schedule must be in the future."},
    };
    for (const Case& c : cases) {
        // A fresh definition for each case, otherwise an earlier case's broken field would decide
        // the later messages.
        QxjScheduledTaskDefinition d = daily();
        c.change(d);
        // With the seconds at 30, now is 09:30:30. A one-time start at 09:30 is 30 seconds old and
        // still accepted, so a user can pick the current minute; 09:28 is 150 seconds old and
        // refused.
        const ScheduleClockTime now{kNow.date, kNow.time, 30};
        EXPECT_EQ(d.validate(now), c.message) << c.why;
    }
}

// Covers the small conversions between stored values and shown text. The display name gets the
// "QXJ - " prefix only when it is not there yet, so "QXJ - Legacy" in the root folder is not
// prefixed twice.
TEST(SchedulerModel, NamesLabelsAndStartTexts) {
    QxjScheduledTaskInfo info;
    info.taskName = "Nightly";
    EXPECT_EQ(info.displayName(), "QXJ - Nightly");
    info.taskPath = "\\";
    info.taskName = "QXJ - Legacy";
    EXPECT_EQ(info.displayName(), "QXJ - Legacy");
    info.taskName = "Nightly";
    EXPECT_EQ(info.displayName(), "QXJ - Nightly");
    // No result yet shows a dash, which differs from 0, the success code. Other codes are shown as
    // plain numbers.
    EXPECT_EQ(info.lastRunResultLabel(), "\u2014");
    info.lastRunResult = 0;
    EXPECT_EQ(info.lastRunResultLabel(), "Success (0)");
    info.lastRunResult = 267011;
    EXPECT_EQ(info.lastRunResultLabel(), "Code 267011");
    // The two parsers differ in strictness: the JSON item type accepts "FLOW", while the schedule
    // type member must match in case, so "Weekly" gives nullopt. Unknown words give nullopt too,
    // not a default.
    EXPECT_EQ(scheduleItemTypeFromJson("FLOW"), QxjScheduleItemType::flow);
    EXPECT_EQ(scheduleItemTypeFromJson("task"), std::nullopt);
    EXPECT_EQ(scheduleTypeFromMember("weekly"), QxjScheduleType::weekly);
    EXPECT_EQ(scheduleTypeFromMember("Weekly"), std::nullopt);
    // All four spellings must give the same minute. Seconds and fractions are cut, not rounded:
    // 02:05:59 stays 02:05.
    const std::pair<ScheduleDate, ScheduleTimeOfDay> expected{{2024, 3, 1}, {2, 5}};
    for (const char* text : {"2024-03-01 02:05", "2024-03-01 02:05:59", " 2024-03-01T02:05:07 ", "2024-03-01T02:05:07.123"})
        EXPECT_EQ(SchedulerLocalTime::parseStartAt(text), expected) << text;
    // Refused are empty text, a day the calendar lacks (30 February, even in the leap year 2024),
    // hour 24 and another date order.
    for (const char* text : {"", "2024-02-30 02:05", "2024-03-01 24:00", "01.03.2024 02:05"})
        EXPECT_EQ(SchedulerLocalTime::parseStartAt(text), std::nullopt) << text;
    EXPECT_EQ(SchedulerLocalTime::formatStartAt({2024, 3, 1}, {2, 5}), "2024-03-01 02:05");
}

// Runs a command line with the shell, as cron would after its "%" handling, and returns what a
// stand-in executable received, one argument a line.
std::vector<std::string> argumentsAsRun(const std::string& cronCommand) {
    // cron: "\%" is a literal "%", an unescaped "%" would end the command.
    std::string command;
    // Undoes the escaping in one pass: "50\% x" becomes "50% x". A backslash before another
    // character is copied, since it belongs to the shell's quoting, and the bounds check keeps a
    // backslash at the very end from reading past the string.
    for (size_t i = 0; i < cronCommand.size(); ++i) {
        if (cronCommand[i] == '\\' && i + 1 < cronCommand.size() && cronCommand[i + 1] == '%') {
            command += '%';
            ++i;
        } else if (cronCommand[i] == '%') {
            // cron hands the text after a bare "%" to the command as input, so it must not reach
            // the shell as part of the command line.
            break;
        } else {
            command += cronCommand[i];
        }
    }
    // popen starts a shell of its own. Quoting the whole command lets that outer shell strip one
    // layer and pass the rest as a single word to the inner /bin/sh, which then reads it as cron's
    // shell would.
    FILE* pipe = popen(("/bin/sh -c " + QxjSchedulerCommandBuilder::quoteForShell(command)).c_str(), "r");
    std::string out;
    // Output may be longer than the buffer, so blocks are appended until a read returns 0 bytes.
    std::array<char, 512> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    pclose(pipe);
    std::vector<std::string> lines;
    size_t start = 0;
    // Takes the text before each newline. An empty argument arrives as an empty line and is kept,
    // so positions still match; an argument that itself holds a newline would count as two, so
    // callers must not use one.
    for (size_t at; (at = out.find('\n', start)) != std::string::npos; start = at + 1) lines.push_back(out.substr(start, at - start));
    return lines;
}

// Compares what a real shell delivers with buildArgumentList, the unquoted truth. Each name passes
// through quoting, "%" escaping, cron's reading and the shell, and a slip in one layer shows up as
// a changed, split or missing argument.
TEST_F(SchedulerTest, TheBatchCommandKeepsHostileNamesAndPathsLiteral) {
    // The stand-in executable prints its arguments; it lives where the path itself needs quoting.
    const auto folder = dir.path() / "bin $HOME 'x'";
    std::filesystem::create_directories(folder);
    const std::string echo = (folder / "fern\"hollow").string();
    // printf with "%s" prints each argument as it came; echo could interpret backslashes in some
    // shells. "$@" in double quotes keeps arguments with spaces whole.
    std::ofstream(echo) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n";
    // Without the execute bit the shell could not start the script.
    chmod(echo.c_str(), 0755);
    // Holds a command substitution, backticks, an apostrophe, spaces and a "%". If the quoting let
    // the substitution run, it would create the file looked for at the end of the test.
    const std::string hostileProject = "/srv/audit/Q1 $(touch /tmp/pwned) `id` it's 100%.qxj";
    for (const std::string& name : {std::string("  Load \"Data\"; rm -rf ~ "), std::string("$PATH & 50% `x`"),
                                    std::string("it's \\ back")}) {
        const auto expected =
            QxjSchedulerCommandBuilder::buildArgumentList(name, QxjScheduleItemType::script, hostileProject);
        // Index 2 is the item name, after the project path and the --run-script flag. The builder
        // trims it, so the outer blanks of the first name are gone while its inner quotes and
        // semicolon stay.
        ASSERT_EQ(expected[2], config_text::trim(name));
        // Through the crontab line: its "%" escaping, then cron's reading, then the shell.
        CrontabTaskLine line;
        line.taskName = "t";
        line.schedule = "0 8 * * *";
        line.command = QxjSchedulerCommandBuilder::buildCommand(echo, name, QxjScheduleItemType::script, hostileProject);
        const std::string written = CrontabLines::formatLine(line);
        // Cuts off the schedule and the space after it: "0 8 * * *" has 9 characters, so the
        // command starts at index 10. A trailing "# QXJ_TASK:" tag is a comment to the shell and
        // adds no argument.
        EXPECT_EQ(argumentsAsRun(written.substr(line.schedule.size() + 1)), expected) << name;
        // Read back from the line: the same item, type and project.
        const auto parsed = QxjSchedulerCommandBuilder::parseArgumentString(CrontabLines::parseLine(written)->command);
        EXPECT_EQ(parsed.itemName, config_text::trim(name));
        EXPECT_EQ(parsed.itemType, QxjScheduleItemType::script);
        EXPECT_EQ(parsed.projectPath, hostileProject);
    }
    // Checked after all names have run, since a substitution could have fired in any of the
    // rounds.
    EXPECT_FALSE(std::filesystem::exists("/tmp/pwned"));
    // An empty name is written as '' and not left out; otherwise --batch would be taken for the
    // flow's name. The log goes beside the project, with "_scheduled.log" in place of the
    // extension.
    EXPECT_EQ(QxjSchedulerCommandBuilder::buildArgumentString("", QxjScheduleItemType::flow, "/a/F.qxj"),
              "/a/F.qxj --run-flow '' --batch --exit-on-complete --log /a/F_scheduled.log");
    EXPECT_EQ(QxjSchedulerCommandBuilder::buildArgumentString(" Load Data ", QxjScheduleItemType::script, "/a/F.qxj"),
              "/a/F.qxj --run-script 'Load Data' --batch --exit-on-complete --log /a/F_scheduled.log");
    // Building and parsing again shows that spaces survive in the derived log path as well as in
    // the project path.
    EXPECT_EQ(QxjSchedulerCommandBuilder::parseArgumentString(QxjSchedulerCommandBuilder::buildArgumentString(
                                                                  "X", QxjScheduleItemType::flow, "/a b/F 1.qxj"))
                  .logPath,
              "/a b/F 1_scheduled.log");
    // Incomplete input yields partial results instead of an error: a first word without the .qxj
    // ending is no project, and a flag at the very end still gives the item type but no name.
    const auto noProject = QxjSchedulerCommandBuilder::parseArgumentString("/a/F.db --log '/l 1.txt' --run-flow");
    EXPECT_EQ(noProject.projectPath, std::nullopt);
    EXPECT_EQ(noProject.logPath, "/l 1.txt");
    EXPECT_EQ(noProject.itemType, QxjScheduleItemType::flow);
    EXPECT_EQ(noProject.itemName, std::nullopt);
}

// Fields come out in cron's order: minute, hour, day of month, month, day of week. The start is
// 08:10 on 4 May, so a plain daily run gives "10 8 * * *".
TEST(CrontabLinesTest, SchedulesBecomeCronFields) {
    QxjScheduledTaskDefinition d;
    d.startTime = {8, 10};
    d.startDate = {2027, 5, 4};
    // The initialisers below follow this order: days, day of month, minutes, hours, duration. An
    // empty {} in an optional means not set.
    struct Case {
        QxjScheduleType type;
        std::vector<int> days;
        std::optional<int> dayOfMonth, minutes, hours, duration;
        std::string fields;
    };
    // Sunday is 7 in the model and 0 for cron, so {1, 3, 7} becomes "0,1,3". Repeat minutes start
    // at 10 and step on past the hour: every 45 reaches 10, 55, 40 and 25, hence "10,25,40,55",
    // and every 7 in time reaches all sixty, hence "*". Repeats in whole hours stay on minute 10.
    // cron has no year field, so "10 8 4 5 *" alone would match each year.
    const std::vector<Case> cases = {
        {QxjScheduleType::daily, {}, {}, {}, {}, {}, "10 8 * * *"},
        {QxjScheduleType::weekly, {1, 3, 7}, {}, {}, {}, {}, "10 8 * * 0,1,3"},
        {QxjScheduleType::monthly, {}, 31, {}, {}, {}, "10 8 31 * *"},
        {QxjScheduleType::oneTime, {}, {}, {}, {}, {}, "10 8 4 5 *"},
        {QxjScheduleType::atStartup, {}, {}, {}, {}, {}, "@reboot"},
        // A repetition wakes the wrapper at every minute it can reach, on every hour and day: it may
        // cross midnight, and the wrapper keeps to its start date, interval and end.
        {QxjScheduleType::daily, {}, {}, 15, {}, 3, "10,25,40,55 * * * *"},
        {QxjScheduleType::daily, {}, {}, 20, {}, {}, "10,30,50 * * * *"},
        {QxjScheduleType::weekly, {5}, {}, {}, 6, {}, "10 * * * *"},
        {QxjScheduleType::daily, {}, {}, {}, 4, 9, "10 * * * *"},
        {QxjScheduleType::daily, {}, {}, 45, {}, {}, "10,25,40,55 * * * *"},
        {QxjScheduleType::weekly, {2}, {}, 7, {}, 1, "* * * * *"},
        {QxjScheduleType::oneTime, {}, {}, 30, {}, 2, "10,40 * * * *"},
        // Repetition belongs to one-time, daily and weekly runs only.
        {QxjScheduleType::monthly, {}, 2, 15, {}, {}, "10 8 2 * *"},
        {QxjScheduleType::atLogon, {}, {}, {}, {}, {}, "@logon"},
    };
    // The definition is shared by all cases, so every field a case can vary is assigned each time,
    // including the unset ones.
    for (const Case& c : cases) {
        d.scheduleType = c.type;
        d.daysOfWeek = c.days;
        d.dayOfMonth = c.dayOfMonth;
        d.repeatEveryMinutes = c.minutes;
        d.repeatEveryHours = c.hours;
        d.repetitionDurationHours = c.duration;
        EXPECT_EQ(CrontabLines::scheduleFields(d), c.fields) << c.fields;
    }
    // Input with no valid cron form throws instead of giving a field that cron would reject or
    // misread. The last case left the repetition unset, so these calls go through the plain weekly
    // and monthly forms.
    d.scheduleType = QxjScheduleType::weekly;
    d.daysOfWeek.clear();
    EXPECT_THROW(CrontabLines::scheduleFields(d), QxjSchedulerException);
    d.scheduleType = QxjScheduleType::monthly;
    d.dayOfMonth = 32;
    EXPECT_THROW(CrontabLines::scheduleFields(d), QxjSchedulerException);
}

// Lines that are not ours, picked to trip a careless parser: a variable, a bare "%", a blank line,
// a disabled job that mentions QXJ_TASK in its comment, and an "@" schedule. They must come
// through unchanged, byte for byte.
const char* kOthers =
    "# m h dom mon dow command\n"
    "MAILTO=ops@example.org\n"
    "*/5 * * * * /usr/local/bin/backup --quiet % echo hi\n"
    "\n"
    "#0 3 * * * /usr/bin/old-job # QXJ_TASK is only mentioned here\n"
    "@daily /usr/bin/rotate-logs\n";

// Walks two tasks through their whole life on one crontab: create, list, save again, rename,
// rename the item, delete. Later steps depend on the state left by earlier ones, so their order
// matters.
TEST_F(SchedulerTest, TheCrontabKeepsOtherLinesWhileTasksAreSavedRenamedAndRemoved) {
    FakeCrontab crontab;
    crontab.setText(kOthers);
    QxjSchedulerService service(crontab, &fixedClock);
    EXPECT_TRUE(service.listTasks().empty());

    // The apostrophe, quotes and "%" in the names check that the stored metadata survives the
    // crontab's escaping and reads back exactly.
    QxjScheduledTaskDefinition first = daily("O'Brien Monthly 100%");
    first.scheduleType = QxjScheduleType::monthly;
    first.dayOfMonth = 31;
    first.itemType = QxjScheduleItemType::script;
    first.itemName = "Load \"Data\"";
    service.createOrUpdateTask(first);
    QxjScheduledTaskDefinition second = daily();
    second.scheduleType = QxjScheduleType::weekly;
    second.daysOfWeek = {1, 3};
    second.enabled = false;
    second.repeatEveryMinutes = 30;
    service.createOrUpdateTask(second);
    // rfind with position 0 is a prefix test: the foreign lines still come first, and the new
    // tasks follow them.
    ASSERT_TRUE(crontab.text()->rfind(kOthers, 0) == 0) << *crontab.text();

    auto tasks = service.listTasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].taskName, "O'Brien Monthly 100%");
    EXPECT_EQ(tasks[0].taskPath, "\\QXJ\\");
    EXPECT_EQ(tasks[0].itemType, QxjScheduleItemType::script);
    EXPECT_EQ(tasks[0].itemName, "Load \"Data\"");
    EXPECT_EQ(tasks[0].projectPath, project);
    EXPECT_EQ(tasks[0].scheduleType, QxjScheduleType::monthly);
    EXPECT_EQ(tasks[0].dayOfMonth, 31);
    EXPECT_EQ(tasks[0].startAtLocal, "2026-03-02 08:00");
    EXPECT_TRUE(tasks[0].enabled);
    EXPECT_FALSE(tasks[1].enabled);
    // The days must come from the stored metadata, because the cron fields of a repeating task no
    // longer hold them: 08:00 with a repeat of 30 minutes is written as "0,30 * * * *".
    EXPECT_EQ(tasks[1].daysOfWeek, (std::vector<int>{1, 3}));
    EXPECT_EQ(tasks[1].repeatEveryMinutes, 30);
    EXPECT_EQ(tasks[1].scheduleSummary, "cron: 0,30 * * * *");
    // A disabled task's line is commented out for cron.
    EXPECT_NE(crontab.text()->find("\n#QXJ_DISABLED# 0,30 * * * * "), std::string::npos);

    // Saved unchanged: replaced in place. Renamed: the new one, the old one gone, in one write.
    const int writes = crontab.writes();
    service.createOrUpdateTask(second, std::string("Nightly"), std::string("\\QXJ\\"));
    EXPECT_EQ(service.listTasks().size(), 2u);
    // Passing the old name replaces that task instead of adding a third. The old path may be left
    // out; the task is still found.
    service.createOrUpdateTask(daily("Nightly v2"), std::string("Nightly"), std::nullopt);
    EXPECT_EQ(crontab.writes(), writes + 2);
    tasks = service.listTasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[1].taskName, "Nightly v2");

    // The flow renamed in the project: only the schedule naming it follows.
    EXPECT_EQ(service.renameItem(project, QxjScheduleItemType::flow, "Nightly ETL", "Nightly ETL (2)"), 1);
    tasks = service.listTasks();
    EXPECT_EQ(tasks[1].itemName, "Nightly ETL (2)");
    EXPECT_EQ(tasks[0].itemName, "Load \"Data\"");
    // cron runs only the run wrapper with the task's id, never a name or path of the user's.
    const auto line = CrontabLines::tasks(*crontab.text())[1];
    // Stops the test if the id is missing, since it is dereferenced in the next check.
    ASSERT_TRUE(tasks[1].taskId);
    EXPECT_EQ(QxjSchedulerService::commandWords(line.command),
              (std::vector<std::string>{"/opt/fernhollow/bin/fernhollow", "--scheduled-run", *tasks[1].taskId}));
    EXPECT_NE(tasks[0].taskId, tasks[1].taskId);
    // The name matches but the type does not, so no schedule changes: a script and a flow may
    // share a name.
    EXPECT_EQ(service.renameItem(project, QxjScheduleItemType::script, "Nightly ETL (2)", "x"), 0);

    service.deleteTask("O'Brien Monthly 100%", "\\QXJ\\");
    service.deleteTask("Nightly v2", "\\QXJ\\");
    // After both deletions the crontab equals the starting text exactly, with no blank line or
    // marker left behind. Deleting a task that is no longer there throws instead of passing
    // silently.
    EXPECT_EQ(*crontab.text(), kOthers);
    EXPECT_THROW(service.deleteTask("Nightly v2", "\\QXJ\\"), QxjSchedulerException);
}

// Covers refusals before a write and failures of the crontab command itself. Both reach the caller
// as QxjSchedulerException with a text fit to show.
TEST_F(SchedulerTest, FailuresBecomeOneMessageAndNothingIsWritten) {
    FakeCrontab crontab;  // no crontab yet: nothing listed, the first save makes one
    QxjSchedulerService service(crontab, &fixedClock);
    EXPECT_TRUE(service.listTasks().empty());
    QxjScheduledTaskDefinition bad = daily();
    bad.itemName = " ";
    try {
        service.createOrUpdateTask(bad);
        FAIL();
    } catch (const QxjSchedulerException& error) {
        EXPECT_STREQ(error.what(), "Select a flow.");
    }
    bad = daily();
    // A crontab entry is a single line, so a name with a line break is refused.
    bad.itemName = "two\nlines";
    EXPECT_THROW(service.createOrUpdateTask(bad), QxjSchedulerException);
    // Both refused saves must leave the crontab untouched, so validation has to come before the
    // write.
    EXPECT_EQ(crontab.writes(), 0);
    service.createOrUpdateTask(daily());
    EXPECT_EQ(service.listTasks().size(), 1u);

    // A faked outcome of the crontab command, starting with its exit code, and the message the
    // user should see.
    struct Case {
        SchedulerProcessResult result;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{1, "", "You (auditor) are not allowed to use this program (crontab)\n"},
         "The system denied permission to list scheduled tasks. Ask your IT team to grant your account the right to "
         "use crontab."},
        {{3, "  ", ""}, "Failed to list scheduled tasks (exit code 3)."},
        {{1, "out", " bad line 2 \n"}, "bad line 2\nout"},
    };
    for (const Case& c : cases) {
        crontab.failWith(c.result);
        try {
            service.listTasks();
            FAIL() << c.message;
        } catch (const QxjSchedulerException& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// The description is the text stored with a task, so its format has to stay readable across saves.
TEST(SchedulerDescription, MetadataReadsBackAndOlderStartTextsAreUnderstood) {
    QxjScheduledTaskDefinition d;
    d.projectPath = "/p/F.qxj";
    d.itemName = "N";
    d.startDate = {2026, 3, 2};
    d.daysOfWeek = {1, 3};
    d.repeatEveryHours = 2;
    // The item type, schedule type and 08:00 are not set above; they come from the definition's
    // defaults. Unset options such as the day of month are left out, not written as null. The
    // comparison is on exact text, so key order counts.
    EXPECT_EQ(QxjScheduleDescription::toDescription(d),
              "QXJ_SCHEDULER:v1|{\"projectPath\":\"/p/F.qxj\",\"itemType\":\"flow\",\"itemName\":\"N\",\"scheduleType\":"
              "\"daily\",\"startAtLocal\":\"2026-03-02 08:00\",\"daysOfWeek\":[1,3],\"repeatEveryHours\":2}");
    // The right prefix is not enough: the JSON after it must be an object. Text without the prefix
    // counts as somebody's own note.
    EXPECT_EQ(QxjScheduleDescription::parseDescription("QXJ_SCHEDULER:v1|[1]"), std::nullopt);
    EXPECT_EQ(QxjScheduleDescription::parseDescription("made by hand"), std::nullopt);
    const auto start = [](const char* json) {
        return QxjScheduleDescription::startAtLocalFromMeta(nlohmann::ordered_json::parse(json));
    };
    // Without an offset the time is kept and its seconds are cut. With +02:00, 02:05:59 is the
    // instant 00:05:59 UTC, which gives 00:05. When both keys exist, startAtLocal wins and a bad
    // startAt does no harm.
    EXPECT_EQ(start(R"({"startAt":"2024-03-01T02:05:59"})"), "2024-03-01 02:05");
    EXPECT_EQ(start(R"({"startAt":"2024-03-01T02:05:59+02:00"})"), "2024-03-01 00:05");
    EXPECT_EQ(start(R"({"startAtLocal":" 2024-03-01 02:05 ","startAt":"x"})"), "2024-03-01 02:05");
    EXPECT_EQ(start(R"({"startAt":"soon"})"), std::nullopt);
    // A tagged line without metadata names its item through the command.
    const auto line = CrontabLines::parseLine(
        "0 8 * * * /bin/fh '/p/My F.qxj' --run-script 'Load' --batch # QXJ_TASK:{\"taskPath\":\"\\\\\",\"taskName\":"
        "\"QXJ - Old\",\"description\":\"\"}");
    ASSERT_TRUE(line);
    // With an empty description, the project, item type and name come from the command's
    // arguments. The schedule type stays unset and is not guessed from "0 8 * * *"; only the
    // summary shows those fields.
    const QxjScheduledTaskInfo info = QxjSchedulerService::infoFromLine(*line);
    EXPECT_EQ(info.taskPath, "\\");
    EXPECT_EQ(info.displayName(), "QXJ - Old");
    EXPECT_EQ(info.itemType, QxjScheduleItemType::script);
    EXPECT_EQ(info.itemName, "Load");
    EXPECT_EQ(info.projectPath, "/p/My F.qxj");
    EXPECT_EQ(info.scheduleType, std::nullopt);
    EXPECT_EQ(info.scheduleSummary, "cron: 0 8 * * *");
}

}  // namespace
}  // namespace fernhollow
