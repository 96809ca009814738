// Scheduled runs end to end: a task saved through the crontab program of the test tree, its run
// wrapper started with a fixed clock, running the real batch binary on a project; the run history
// and the listing show what happened and what comes next.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/scheduler/crontab_lines.h"
#include "core/scheduler/scheduled_run_history.h"
#include "core/scheduler/scheduled_run_wrapper.h"
#include "core/scheduler/scheduler_command_builder.h"
#include "core/scheduler/scheduler_service.h"
#include "core/sql_executor/sql_text.h"
#include "support/crontab_stand_in.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

ScheduleClockTime scheduledRunNow = {{2026, 3, 2}, {8, 0}, 0};
ScheduleClockTime scheduledRunClock() { return scheduledRunNow; }

std::string fernhollowBinary() { return FERNHOLLOW_BINARY_DIR "/src/app/fernhollow"; }

class ScheduledRunEndToEnd : public ::testing::Test {
protected:
    ScheduledRunEndToEnd() : project((dir.path() / "Audit Q1.qxj").string()) {
        scheduledRunNow = {{2026, 3, 2}, {8, 0}, 0};
        DuckDbManager manager;
        manager.openProject(project);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        for (const auto& [id, name, body] :
             {std::tuple{"s1", "Load", "CREATE OR REPLACE TABLE loaded AS SELECT 42 AS answer"},
              std::tuple{"s2", "Broken", "SELECT * FROM no_such_table"}})
            manager.execute(std::string("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('") + id +
                            "', '" + name + "', '" + sql_text::escapeSingleQuotes(body) + "')");
        manager.closeProject();
    }

    std::string save(const std::string& name, const std::string& script, QxjScheduleType type = QxjScheduleType::daily,
                     QxjScheduleItemType item = QxjScheduleItemType::script) {
        QxjScheduledTaskDefinition d;
        d.taskName = name;
        d.executable = fernhollowBinary();
        d.projectPath = project;
        d.itemType = item;
        d.itemName = script;
        d.scheduleType = type;
        d.startDate = {2026, 3, 2};
        d.startTime = {8, 0};
        service.createOrUpdateTask(d);
        for (const auto& t : service.listTasks())
            if (t.taskName == name) return t.taskId.value_or("");
        return "";
    }
    int runWrapper(const std::string& id, bool interactive = false) {
        std::ostringstream console;
        ScheduledRunWrapper wrapper(crontab, history, fernhollowBinary(), &scheduledRunClock);
        wrapper.setInteractive(interactive);
        const int code = wrapper.run(id, console);
        lastConsole = console.str();
        return code;
    }
    QxjScheduledTaskInfo listed(const std::string& name) {
        for (const auto& t : service.listTasks())
            if (t.taskName == name) return t;
        ADD_FAILURE() << "not listed: " << name;
        return {};
    }
    std::string scalar(const std::string& query) {
        DuckDbManager manager;
        manager.openProject(project);
        auto rows = manager.query(query);
        manager.closeProject();
        return rows.empty() ? "" : dbValueText(rows.front().value(0));
    }

    testing::CrontabStandIn standIn;
    testing::TempDir dir;
    std::string project;
    SystemCrontabProcess crontab;
    ScheduledRunHistory history{SchedulerFiles::forUser().historyFile};
    QxjSchedulerService service{crontab, &scheduledRunClock, SchedulerFiles::forUser()};
    std::string lastConsole;
};

TEST_F(ScheduledRunEndToEnd, ADueRunRunsTheBatchAndTheListingShowsItsResultAndNextRun) {
    const std::string id = save("Morning load", "Load");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(runWrapper(id), 0) << lastConsole;
    EXPECT_EQ(scalar("SELECT answer FROM loaded"), "42");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Audit Q1_scheduled.log"));

    scheduledRunNow = {{2026, 3, 2}, {9, 15}, 0};
    const auto task = listed("Morning load");
    EXPECT_EQ(task.lastRunTime, (ScheduleClockTime{{2026, 3, 2}, {8, 0}, 0}));
    EXPECT_EQ(task.lastRunResult, 0);
    EXPECT_EQ(task.lastRunResultLabel(), "Success (0)");
    EXPECT_EQ(task.nextRunTime, (ScheduleClockTime{{2026, 3, 3}, {8, 0}, 0}));
}

TEST_F(ScheduledRunEndToEnd, AFailingRunRecordsItsExitCodeAndAMinuteOffTheScheduleRunsNothing) {
    const std::string broken = save("Broken load", "Broken");
    const int code = runWrapper(broken);
    EXPECT_NE(code, 0);
    const auto failed = listed("Broken load");
    EXPECT_EQ(failed.lastRunResult, code);
    EXPECT_EQ(failed.lastRunResultLabel(), "Code " + std::to_string(code));
    // The listing says why, in the words the run wrote to its log.
    EXPECT_EQ(failed.lastRunFailure.rfind("Script \"Broken\" failed at statement 1: ", 0), 0u)
        << failed.lastRunFailure;
    EXPECT_NE(failed.lastRunFailure.find("Table with name no_such_table does not exist"), std::string::npos)
        << failed.lastRunFailure;
    EXPECT_EQ(failed.lastRunFailure.find("ERROR: "), std::string::npos) << failed.lastRunFailure;

    // A start while the last run still goes (its lock held) is skipped and leaves the record alone.
    {
        const std::string lockPath = history.file().string() + "." + broken + ".lock";
        const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        history.recordStart(broken, scheduledRunNow);  // as the running one wrote it
        EXPECT_EQ(runWrapper(broken), 0);
        EXPECT_NE(lastConsole.find("is still running; this start is skipped"), std::string::npos) << lastConsole;
        EXPECT_EQ(history.find(broken)->exitCode, std::nullopt);
        ::close(lock);
        history.recordEnd(broken, scheduledRunNow, code);
    }

    // cron may wake the wrapper at minutes that are not the task's (and a one-time run a year later).
    const std::string load = save("Once", "Load", QxjScheduleType::oneTime);
    scheduledRunNow = {{2027, 3, 2}, {8, 0}, 0};
    EXPECT_EQ(runWrapper(load), 0);
    EXPECT_EQ(history.find(load), std::nullopt);
    EXPECT_EQ(lastConsole, "");  // cron's wake-ups off the schedule stay quiet
    EXPECT_EQ(runWrapper(load, true), 0);
    EXPECT_EQ(lastConsole, "The scheduled task \"Once\" is not due now; nothing was run.\n");
    EXPECT_EQ(history.find(load), std::nullopt);
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_name = 'loaded'"), "0");

    // A disabled task does not run either.
    service.setEnabled("Broken load", "\\QXJ\\", false);
    scheduledRunNow = {{2026, 3, 3}, {8, 0}, 0};
    EXPECT_EQ(runWrapper(broken), 0);
    EXPECT_EQ(history.find(broken)->startedAt, (ScheduleClockTime{{2026, 3, 2}, {8, 0}, 0}));
}

// cron gives a line only the account's home folder: the line carries the folders of the user who
// saved it, so the run finds that user's settings, key and run history.
TEST_F(ScheduledRunEndToEnd, TheCronLineCarriesTheFoldersOfTheUserWhoSavedIt) {
    const testing::TempDir home;
    const std::string data = (home.path() / "my data").string();
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    save("Carried", "Load");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    const auto line = CrontabLines::tasks(standIn.text().value_or("")).front();
    const std::string home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    EXPECT_EQ(line.command.rfind("HOME=" + QxjSchedulerCommandBuilder::quoteForShell(home_) + " ", 0), 0u) << line.command;
    EXPECT_NE(line.command.find("XDG_DATA_HOME='" + data + "' "), std::string::npos) << line.command;
    EXPECT_EQ(line.command.find("XDG_CONFIG_HOME"), std::string::npos) << line.command;
    // The listing and the edits still read the wrapper's own words after the variables.
    const auto task = listed("Carried");
    EXPECT_EQ(task.itemName, "Load");
    service.setEnabled("Carried", "\\QXJ\\", false);
    EXPECT_FALSE(listed("Carried").enabled);
}

// What cron starts: the application's own executable in its wrapper mode, reading the crontab of
// the test tree (through PATH) and running the task at start-up without a display.
TEST_F(ScheduledRunEndToEnd, TheExecutableRunsAStartUpTaskFromItsCronLine) {
    const std::string id = save("At start-up", "Load", QxjScheduleType::atStartup);
    const auto line = CrontabLines::tasks(standIn.text().value_or("")).front();
    ASSERT_EQ(line.schedule, "@reboot");
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /bin/sh -c " +
                                QxjSchedulerCommandBuilder::quoteForShell(line.command) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    std::string out;
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(scalar("SELECT answer FROM loaded"), "42");
    const auto record = history.find(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->exitCode, 0);
    EXPECT_TRUE(record->endedAt);

    const std::string unknown = "env /bin/sh -c " +
                                QxjSchedulerCommandBuilder::quoteForShell(
                                    QxjSchedulerService::wrapperCommand(fernhollowBinary(), "0000000000000000")) +
                                " 2>&1";
    pipe = popen(unknown.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    out.clear();
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), ScheduledRunWrapper::kTaskNotFound);
    EXPECT_NE(out.find("The scheduled task 0000000000000000 is no longer in the crontab."), std::string::npos) << out;
}

// A flow stored in the form earlier builds wrote it (written here by hand: no outcome, no marker,
// a Find and Replace of many items without the one-pass choice) runs on its schedule day after
// day, and computes what its stored settings meant: each lookup row in turn, a group's sums.
TEST_F(ScheduledRunEndToEnd, AFlowStoredByAnEarlierBuildRunsOnItsScheduleAsItMeant) {
    const std::vector<std::pair<std::string, std::string>> notes = {
        {"N", "Acme ltd"}, {"S", "Bolt inc ltd"}, {"N", "Keystone Corp."}, {"S", "ltd inc"}};
    const std::vector<std::pair<std::string, std::string>> lookup = {{"ltd", "Limited"}, {"Limited", "Ltd."}, {"inc", "Inc."}};
    {
        DuckDbManager manager;
        manager.openProject(project);
        std::string values;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            values += (i ? ", (" : "(") + std::to_string(i + 1) + ", '" + notes[i].first + "', '" + notes[i].second + "')";
        }
        manager.execute("CREATE TABLE notes (id INTEGER, region VARCHAR, name VARCHAR); INSERT INTO notes VALUES " + values);
        manager.execute("CREATE TABLE lookup (search VARCHAR, repl VARCHAR); INSERT INTO lookup VALUES ('ltd', 'Limited'), "
                        "('Limited', 'Ltd.'), ('inc', 'Inc.')");
        const std::string replace =
            R"({\"v\":1,\"findTaskId\":\"t1\",\"replaceTaskId\":\"t2\",\"findWithinField\":\"name\",\"findValueField\":\"search\",)"
            R"(\"findMode\":\"anyPart\",\"caseInsensitive\":false,\"matchWholeWord\":false,\"replaceMode\":\"replaceText\",)"
            R"(\"replaceWithField\":\"repl\",\"replaceMultipleFound\":true,\"appendFields\":[]})";
        const std::string flow =
            R"({"version":"1.0","tasks":[)"
            R"({"id":"t1","type":"Open Table","name":"Task001","inputData":"notes","outputTableName":"notes","position":{"x":100,"y":100}},)"
            R"({"id":"t2","type":"Open Table","name":"Task002","inputData":"lookup","outputTableName":"lookup","position":{"x":100,"y":200}},)"
            R"({"id":"t3","type":"Find and Replace","name":"Task003","inputData":")" + replace +
            R"(","position":{"x":300,"y":150}},)"
            R"({"id":"t4","type":"Summarize","name":"Task004","inputData":"region|id||1","position":{"x":500,"y":150}}],)"
            R"("connections":[{"sourceTaskId":"t1","targetTaskId":"t3"},{"sourceTaskId":"t2","targetTaskId":"t3"},)"
            R"({"sourceTaskId":"t3","targetTaskId":"t4"}]})";
        manager.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f7', 'Names', '" +
                        sql_text::escapeSingleQuotes(flow) + "')");
        manager.closeProject();
    }
    // Each lookup row in turn over what the rows before it left.
    std::string replaced;
    std::map<std::string, int> sums;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        std::string text = notes[i].second;
        for (const auto& [search, replacement] : lookup) {
            for (std::size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + replacement.size()))
                text.replace(at, search.size(), replacement);
        }
        replaced += (i ? "|" : "") + std::to_string(i + 1) + ":" + text;
        sums[notes[i].first] += static_cast<int>(i + 1);
    }
    std::string grouped;
    for (const auto& [region, sum] : sums) grouped += (grouped.empty() ? "" : ",") + region + ":" + std::to_string(sum);

    const std::string id = save("Nightly names", "Names", QxjScheduleType::daily, QxjScheduleItemType::flow);
    ASSERT_FALSE(id.empty());
    for (int day = 2; day <= 3; ++day) {
        scheduledRunNow = {{2026, 3, day}, {8, 0}, 0};
        EXPECT_EQ(runWrapper(id), 0) << "day " << day << "\n" << lastConsole;
        EXPECT_EQ(scalar("SELECT string_agg(id || ':' || name, '|' ORDER BY id) FROM Task003_Ff7"), replaced) << day;
        EXPECT_EQ(scalar("SELECT string_agg(region || ':' || CAST(id AS BIGINT), ',' ORDER BY region) FROM Task004_Ff7"),
                  grouped)
            << day;
    }
    scheduledRunNow = {{2026, 3, 3}, {9, 0}, 0};
    EXPECT_EQ(listed("Nightly names").lastRunResultLabel(), "Success (0)");
}

}  // namespace
}  // namespace fernhollow
