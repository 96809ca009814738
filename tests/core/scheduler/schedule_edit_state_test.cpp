// What the schedule edit dialog and the scheduler page hold: opening for a new or a listed task,
// the chosen flow or script against the project's names, the record a save builds, the page's
// selection; the project's names read without closing another open project; schedules following
// a renamed item.
#include <gtest/gtest.h>

#include <fstream>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/scheduler/crontab_lines.h"
#include "core/scheduler/schedule_edit_state.h"
#include "core/scheduler/scheduler_command_builder.h"
#include "core/scheduler/scheduler_page_state.h"
#include "core/scheduler/scheduler_project_catalog.h"
#include "core/scheduler/scheduler_service.h"
#include "support/crontab_stand_in.h"
#include "support/fake_crontab.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// Today is passed in and not read from the system clock, so the default start dates can be
// compared with a fixed value.
const ScheduleDate kToday{2026, 3, 1};

// Builds a task whose values differ from the dialog's defaults (script and not flow, 06:15 and not
// 08:00, day 31 and not 1, disabled), so a field that is dropped on opening shows up as a wrong
// value and not as a lucky match.
QxjScheduledTaskInfo listed(QxjScheduleType type) {
    QxjScheduledTaskInfo task;
    task.taskName = "Nightly";
    task.taskPath = "\\";
    task.projectPath = "/srv/Finance.qxj";
    task.itemType = QxjScheduleItemType::script;
    task.itemName = "Load";
    task.enabled = false;
    task.scheduleType = type;
    task.startAtLocal = "2026-05-04 06:15";
    task.daysOfWeek = {5, 2};
    task.dayOfMonth = 31;
    // Minutes and hours are both set, although the dialog has a single repeat field with a unit;
    // the checks below expect "2" with hours.
    task.repeatEveryMinutes = 30;
    task.repeatEveryHours = 2;
    task.repetitionDurationHours = 6;
    return task;
}

TEST(ScheduleEditState, OpensForANewOrAListedTask) {
    const auto fresh = QxjScheduleEditState::forNewTask("/p/A.qxj", kToday);
    EXPECT_FALSE(fresh.isEdit());
    EXPECT_EQ(fresh.projectField, "/p/A.qxj");
    EXPECT_EQ(fresh.itemType, QxjScheduleItemType::flow);
    EXPECT_EQ(fresh.chosenItem, std::nullopt);
    EXPECT_EQ(fresh.scheduleType, QxjScheduleType::daily);
    EXPECT_EQ(fresh.startDate, kToday);
    EXPECT_EQ(fresh.startTime, (ScheduleTimeOfDay{8, 0}));
    EXPECT_EQ(fresh.weekDays, std::vector<int>{1});
    EXPECT_EQ(fresh.dayOfMonthField, "1");
    EXPECT_TRUE(fresh.enabled);
    // A preset item name is trimmed, and a blank one counts as no choice.
    EXPECT_EQ(QxjScheduleEditState::forNewTask("", kToday, QxjScheduleItemType::script, "  Load  ").chosenItem, "Load");
    EXPECT_EQ(QxjScheduleEditState::forNewTask("", kToday, std::nullopt, "   ").chosenItem, std::nullopt);

    // Every type opens as what it is; hours win over minutes.
    struct Case {
        // Daily has no row: it is also the default type, so a row for it would pass even if the
        // listed type were ignored.
        QxjScheduleType listedAs, opensAs;
    };
    for (const Case c : {Case{QxjScheduleType::weekly, QxjScheduleType::weekly},
                         Case{QxjScheduleType::monthly, QxjScheduleType::monthly},
                         Case{QxjScheduleType::oneTime, QxjScheduleType::oneTime},
                         Case{QxjScheduleType::atStartup, QxjScheduleType::atStartup},
                         Case{QxjScheduleType::atLogon, QxjScheduleType::atLogon}}) {
        // The page's project is only a fallback. The task names its own, so "/open/B.qxj" must not
        // appear in the field.
        const auto state = QxjScheduleEditState::forListedTask(listed(c.listedAs), "/open/B.qxj", kToday);
        EXPECT_EQ(state.scheduleType, c.opensAs);
        EXPECT_TRUE(state.isEdit());
        // The listed name and folder are kept beside the editable name, because a save under a new
        // name still has to say which existing task it replaces.
        EXPECT_EQ(state.previousTaskName, "Nightly");
        EXPECT_EQ(state.previousTaskPath, "\\");
        EXPECT_EQ(state.projectField, "/srv/Finance.qxj");
        EXPECT_EQ(state.itemType, QxjScheduleItemType::script);
        EXPECT_EQ(state.chosenItem, "Load");
        EXPECT_FALSE(state.enabled);
        EXPECT_EQ(state.startDate, (ScheduleDate{2026, 5, 4}));
        EXPECT_EQ(state.startTime, (ScheduleTimeOfDay{6, 15}));
        // The days keep the order in which they were listed; they are sorted only when the record
        // is built.
        EXPECT_EQ(state.weekDays, (std::vector<int>{5, 2}));
        EXPECT_EQ(state.dayOfMonthField, "31");
        EXPECT_EQ(state.repeatField, "2");
        EXPECT_EQ(state.repeatUnit, QxjRepeatUnit::hours);
        EXPECT_EQ(state.stopRepeatingField, "6");
    }
    // A task made by hand: no metadata, so the page's project, flow and the dialog's defaults.
    QxjScheduledTaskInfo bare;
    bare.taskName = "Hand made";
    bare.projectPath = "";
    // Zero hours counts as no hourly repeat, so the 15 minutes are used and the unit becomes
    // minutes.
    bare.repeatEveryHours = 0;
    bare.repeatEveryMinutes = 15;
    const auto state = QxjScheduleEditState::forListedTask(bare, "/open/B.qxj", kToday);
    EXPECT_EQ(state.projectField, "/open/B.qxj");
    EXPECT_EQ(state.itemType, QxjScheduleItemType::flow);
    EXPECT_EQ(state.scheduleType, QxjScheduleType::daily);
    EXPECT_EQ(state.startDate, kToday);
    EXPECT_EQ(state.repeatField, "15");
    EXPECT_EQ(state.repeatUnit, QxjRepeatUnit::minutes);
    EXPECT_EQ(state.weekDays, std::vector<int>{1});
}

TEST(ScheduleEditState, TheChosenItemFollowsTheNamesAndTheType) {
    auto state = QxjScheduleEditState::forNewTask("/p/A.qxj", kToday, QxjScheduleItemType::flow, "Gone");
    // The names have not been loaded yet, so the choice is held but not shown: a selection missing
    // from the list cannot be displayed.
    EXPECT_EQ(state.shownItem(), std::nullopt);
    state.takeNames({{"Close books", "Shared"}, {"Load", "Shared"}});
    EXPECT_EQ(state.chosenItem, "Close books");  // no longer in the project: the first flow instead
    state.chosenItem = "Shared";
    state.setItemType(QxjScheduleItemType::script);
    EXPECT_EQ(state.chosenItem, "Shared");  // both lists hold it
    state.chosenItem = "Close books";
    // The type is already script, but setting it again still checks the choice. "Close books" is
    // only a flow, so the first script takes its place.
    state.setItemType(QxjScheduleItemType::script);
    EXPECT_EQ(state.chosenItem, "Load");
    // The type is still script and the new script list is empty, so there is no first entry to
    // fall back on and the choice is cleared.
    state.takeNames({{"F"}, {}});
    EXPECT_EQ(state.chosenItem, std::nullopt);
    state.setItemType(QxjScheduleItemType::flow);
    EXPECT_EQ(state.chosenItem, "F");
    EXPECT_EQ(state.shownItem(), "F");
}

TEST(ScheduleEditState, WhichProjectFieldLoadsNames) {
    testing::TempDir dir;
    // The upper-case extension is deliberate input: the project extension has to match in any
    // case.
    const std::string project = (dir / "Here.QXJ").string();
    std::ofstream(project) << "x";
    struct Case {
        std::string field;
        QxjScheduleEditState::NameLoad load;
    };
    // The extension is judged before existence. The .bak path does not exist either, yet it clears
    // the lists, while a missing .qxj leaves them as they are, so names do not vanish while a path
    // is still being typed. Outer spaces are ignored.
    for (const Case& c : {Case{"   ", QxjScheduleEditState::NameLoad::clearLists},
                          Case{project + ".bak", QxjScheduleEditState::NameLoad::clearLists},
                          Case{(dir / "Missing.qxj").string(), QxjScheduleEditState::NameLoad::leaveAsIs},
                          Case{"  " + project + " ", QxjScheduleEditState::NameLoad::load}}) {
        QxjScheduleEditState state;
        state.projectField = c.field;
        EXPECT_EQ(state.nameLoad(), c.load) << c.field;
    }
}

TEST(ScheduleEditState, TheSavedRecordReadsTheFields) {
    auto state = QxjScheduleEditState::forNewTask(" /p/A.qxj ", kToday, QxjScheduleItemType::script, "Load");
    state.taskName = "  Month end ";
    state.weekDays = {3, 1};
    struct Case {
        std::string repeat;
        QxjRepeatUnit unit;
        std::string stop;
        // At most one of minutes and hours is filled, chosen by the unit; the duration is read on
        // its own.
        std::optional<int> minutes, hours, duration;
    };
    // Only whole numbers above zero count. Empty, "0", "soon", "-4" and "1.5" all give no value
    // and raise no error, while " 15 " and "+8" are read as 15 and 8. A bad repeat does not
    // discard a good duration, as the last row shows.
    const std::vector<Case> cases = {
        {"", QxjRepeatUnit::minutes, "", {}, {}, {}},
        {"0", QxjRepeatUnit::minutes, "0", {}, {}, {}},
        {"soon", QxjRepeatUnit::hours, "x", {}, {}, {}},
        {" 15 ", QxjRepeatUnit::minutes, "3", 15, {}, 3},
        {"2", QxjRepeatUnit::hours, "-4", {}, 2, {}},
        {"1.5", QxjRepeatUnit::hours, "+8", {}, {}, 8},
    };
    // One state serves all rows, so each pass has to set all three fields; otherwise a value from
    // the row before would leak in.
    for (const Case& c : cases) {
        state.repeatField = c.repeat;
        state.repeatUnit = c.unit;
        state.stopRepeatingField = c.stop;
        const auto d = state.definition("/bin/fh");
        EXPECT_EQ(d.repeatEveryMinutes, c.minutes) << c.repeat;
        EXPECT_EQ(d.repeatEveryHours, c.hours) << c.repeat;
        EXPECT_EQ(d.repetitionDurationHours, c.duration) << c.stop;
    }
    auto d = state.definition("/bin/fh");
    EXPECT_EQ(d.taskName, "Month end");
    EXPECT_EQ(d.projectPath, "/p/A.qxj");
    EXPECT_EQ(d.executable, "/bin/fh");
    EXPECT_EQ(d.itemName, "Load");
    EXPECT_EQ(d.daysOfWeek, (std::vector<int>{1, 3}));  // hidden on a daily schedule, saved all the same
    EXPECT_EQ(d.dayOfMonth, 1);
    state.chosenItem.reset();
    state.dayOfMonthField = "last";
    // Without a chosen item the record carries an empty name, and a day that is not a number
    // becomes no day. Neither makes building the record fail.
    d = state.definition("/bin/fh");
    EXPECT_EQ(d.itemName, "");
    EXPECT_EQ(d.dayOfMonth, std::nullopt);
    // The whole text must be one number that fits an int: trailing letters, a double sign and the
    // eleven-digit value are refused, not cut short or wrapped round.
    for (const char* text : {"", " ", "12a", "99999999999", "--1"})
        EXPECT_EQ(QxjScheduleEditState::parseInteger(text), std::nullopt) << text;
    // Negative numbers parse, so the rule that a repeat must be above zero is applied later, when
    // the record is built.
    EXPECT_EQ(QxjScheduleEditState::parseInteger(" -3 "), -3);
}

TEST(SchedulerPageState, SelectionGoesWithItsTask) {
    QxjSchedulerPageState page;
    page.projectPath = "/open/B.qxj";
    auto a = listed(QxjScheduleType::daily);
    auto b = a;
    b.taskPath = "\\QXJ\\";  // same name, other folder
    page.listed({a, b});
    // The two tasks share a name, so a selection compared by name alone would mark both. The
    // folder is part of a task's identity.
    page.select(b);
    EXPECT_FALSE(page.isSelected(a));
    EXPECT_TRUE(page.isSelected(b));
    page.listed({a, b});
    EXPECT_TRUE(page.isSelected(b));
    // A refreshed list without the selected task drops the selection, so no later action can be
    // aimed at a task that is gone.
    page.listed({a});
    EXPECT_EQ(page.selected, std::nullopt);
    page.select(a);
    // Deselecting a task that is not the selected one changes nothing, even though both have the
    // same name.
    page.deselect(b);
    EXPECT_TRUE(page.isSelected(a));
    page.deselect(a);
    EXPECT_EQ(page.selected, std::nullopt);
    EXPECT_EQ(page.projectFor(a), "/srv/Finance.qxj");
    // An empty path means the task does not say which project it belongs to, and the page's open
    // project stands in.
    a.projectPath = "";
    EXPECT_EQ(page.projectFor(a), "/open/B.qxj");
}

// Creates a project file with the given rows. Both arguments are pasted in as the text after
// VALUES, so every row must be a bracketed tuple in the column order below: three values for a
// flow, seven for a script.
void makeProject(const std::string& path, const std::string& flows, const std::string& scripts) {
    DuckDbManager db;
    db.openProject(path);
    // The schema comes first because the file is new and the inserts need its qxj_meta tables.
    FernhollowSchemaInitializer::initializeFernhollowSchema(db);
    db.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES " + flows);
    db.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, is_favorite) "
               "VALUES " + scripts);
    // Closed here so that the test can open the same file with its own manager.
    db.closeProject();
}

TEST(SchedulerProjectCatalog, ReadsAnotherProjectWithoutClosingTheOpenOne) {
    testing::TempDir dir;
    const std::string open = (dir / "Open.qxj").string();
    const std::string other = (dir / "Other.qxj").string();
    makeProject(open, "('1', 'Open flow', '{}')", "('1', 'Open script', 'duckdb', 'SELECT 1', now(), now(), false)");
    // The blank name is left out, " beta " is trimmed and the two spellings of alpha both stay.
    // Trimming has to count for the order too: with its leading space " beta " would sort to the
    // front.
    makeProject(other, "('1', ' beta ', '{}'), ('2', 'Alpha', '{}'), ('3', '', '{}'), ('4', 'alpha', '{}')",
                "('1', 'Load', 'duckdb', 'SELECT 1', now(), now(), false)");
    DuckDbManager db;
    db.openProject(open);
    const auto names = QxjSchedulerProjectCatalog::loadNames(db, other);
    EXPECT_EQ(names.flows, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    EXPECT_EQ(names.scripts, std::vector<std::string>{"Load"});
    ASSERT_TRUE(db.isOpen());
    // The path is normalised before comparing because the manager may hold it in another spelling
    // than the one it was given.
    EXPECT_EQ(db.currentPath(), DuckDbManager::normalizePath(open));
    // Asking for the project that is already open must read it in place and leave it open.
    EXPECT_EQ(QxjSchedulerProjectCatalog::loadNames(db, open).flows, std::vector<std::string>{"Open flow"});
    EXPECT_TRUE(db.isOpen());
    db.closeProject();
    EXPECT_EQ(QxjSchedulerProjectCatalog::loadNames(db, other).scripts, std::vector<std::string>{"Load"});
    EXPECT_FALSE(db.isOpen());  // opened for the read, closed again
}

TEST(SchedulerRename, SchedulesFollowTheSameFileUnderAnotherSpelling) {
    testing::CrontabStandIn standIn;
    testing::TempDir dir;
    const std::string project = (dir / "Finance.qxj").string();
    std::ofstream(project) << "x";
    testing::FakeCrontab crontab;
    QxjSchedulerService service(crontab, [] { return ScheduleClockTime{kToday, {9, 0}, 0}; });
    QxjScheduledTaskDefinition d;
    d.taskName = "Nightly";
    d.executable = "/opt/fh";
    d.projectPath = project;
    d.itemName = "ETL";
    service.createOrUpdateTask(d);
    // The number of writes is noted here so that the next two calls can be shown to leave the
    // crontab untouched: renaming to the same name changes 0 schedules, and a refused name throws
    // before anything is written.
    const int writes = crontab.writes();
    EXPECT_EQ(service.renameItem(project, QxjScheduleItemType::flow, "ETL", "ETL"), 0);
    EXPECT_THROW(service.renameItem(project, QxjScheduleItemType::flow, "ETL", "50\\% off"), QxjSchedulerException);
    EXPECT_EQ(crontab.writes(), writes);
    // The extra "." makes a different text for the same file, so the schedule is found only if
    // files are compared and not strings.
    const std::string spelledOtherwise = (dir.path() / "." / "Finance.qxj").string();
    EXPECT_EQ(service.renameItem(spelledOtherwise, QxjScheduleItemType::flow, "ETL", "ETL 2"), 1);
    const auto task = service.listTasks().front();
    EXPECT_EQ(task.itemName, "ETL 2");
    EXPECT_EQ(task.projectPath, project);  // the schedule keeps its own spelling
    // The run wrapper reads the item from the task, so its cron command stays as it was.
    ASSERT_TRUE(task.taskId);
    EXPECT_EQ(QxjSchedulerService::commandWords(CrontabLines::tasks(*crontab.text()).front().command),
              (std::vector<std::string>{"/opt/fh", "--scheduled-run", *task.taskId}));
}

}  // namespace
}  // namespace fernhollow
