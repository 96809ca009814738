/*
 * Runs statements against a real DuckDB project and checks what the command log shows of them: the
 * newest entries for the dialog, a script built from ticked entries, and the windowed list of the
 * inline view. Rows are either logged by running SQL through the executor or written straight into
 * qxj_meta.command_log where a test needs chosen times and ids. The inline tests open a project on
 * the process-wide DuckDbManager and close it at their end. The last test needs no database and
 * checks the window arithmetic alone.
 */
#include <gtest/gtest.h>

#include "core/duckdb/command_log_entry_format.h"
#include "core/run_control/command_log_dialog_data.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "support/test_support.h"
#include "core/sql_executor/executor_project_fixture.h"
#include "core/sql_executor/sql_executor.h"

namespace fernhollow {
namespace {

using testing::ExecutorProject;

std::vector<std::string> commands(const DbRows& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(CommandLogViewer::commandTextOf(row));
    return out;
}

TEST(CommandLogDialogData, OpensOnTheNewestEntriesInLogOrder) {
    ExecutorProject project;
    // The missing path decides the answer: the manager already has the project's database open,
    // yet load returns a message instead of entries.
    EXPECT_EQ(CommandLogDialogData::load(project.manager(), std::nullopt).message,
              "Please open a Fernhollow project first");
    for (int i = 1; i <= 5; ++i)
        SqlExecutor::executeSqlCodeUnified("SELECT " + std::to_string(i) + " AS n", project.manager(), "manual_entry");
    // Dated an hour ahead, this row would be the newest of all, so its absence from the three
    // loaded below shows that pending entries are left out before the limit is applied.
    project.manager().execute("INSERT INTO qxj_meta.command_log (log_id, ts_utc, command_text, source, status) VALUES "
                              "(999999, now() + INTERVAL 1 HOUR, 'SELECT pending', 'manual_entry', 'pending')");

    auto data = CommandLogDialogData::load(project.manager(), project.path(), 3);
    ASSERT_EQ(data.state, CommandLogDialogData::State::loaded);
    EXPECT_EQ(commands(data.entries), (std::vector<std::string>{"SELECT 3 AS n", "SELECT 4 AS n", "SELECT 5 AS n"}))
        << "the newest three, the newest last as in the inline view";
    EXPECT_EQ(CommandLogDialogData::entriesLabel(data.entries.size()), "3 entries");

    // Ticks the first and last of the three. The set sorts ids as strings, so the order of the
    // script has to come from the entries, not from the ticks.
    std::set<std::string> ticked = {CommandLogViewer::logIdOf(data.entries[0]),
                                    CommandLogViewer::logIdOf(data.entries[2])};
    EXPECT_EQ(CommandLogDialogData::scriptBody(data.entries, ticked), "SELECT 3 AS n;\n\nSELECT 5 AS n;\n")
        << "a script keeps the order the log ran in";
}

// A project that cannot be opened is not a project without a log: the user is told why it failed.
// The log of a project the user does not hold (closed, or another one open) is not read, and
// nothing is opened for it.
TEST(CommandLogDialogData, AProjectNotHeldIsNotOpened) {
    testing::TempDir dir;
    const std::string path = (dir / "not_a_project.qxj").string();
    testing::writeFile(path, "this is a text file, not a project database\n");
    // The exception type matters: load must refuse because the manager does not hold this path,
    // not because the text file failed to open as a database.
    EXPECT_THROW(CommandLogDialogData::load(DuckDbManager::instance(), path), ProjectNotHeldException);
    EXPECT_FALSE(DuckDbManager::instance().isOpen());
}

TEST(CommandLogDialogData, ASavedSelectionRebuildsTheSameTables) {
    ExecutorProject project;
    // range(6) gives v = 0..5; the filter v > 2 below keeps 3, 4 and 5, which double to the 6, 8
    // and 10 expected at the end.
    SqlExecutor::executeSqlCodeUnified("CREATE TABLE base AS SELECT range AS v FROM range(6)", project.manager(),
                                       "manual_entry");
    SqlExecutor::executeSqlCodeUnified("SELECT count(*) FROM base", project.manager(), "manual_entry");
    SqlExecutor::executeSqlCodeUnified("CREATE TABLE derived AS SELECT v * 2 AS w FROM base WHERE v > 2",
                                       project.manager(), "manual_entry");
    auto data = CommandLogDialogData::load(project.manager(), project.path());
    std::set<std::string> ticked;
    for (const auto& row : data.entries) {
        // rfind with position 0 matches only at the start of the text, so it is a prefix test; the
        // SELECT count(*) between the two CREATE statements stays unticked.
        if (CommandLogViewer::commandTextOf(row).rfind("CREATE", 0) == 0) ticked.insert(CommandLogViewer::logIdOf(row));
    }
    const std::string body = CommandLogDialogData::scriptBody(data.entries, ticked);
    // The ORDER BY inside string_agg makes the text independent of the order in which the table
    // returns its rows.
    const std::string before = project.scalar("SELECT string_agg(w::VARCHAR, ',' ORDER BY w) FROM derived");

    // Both tables must go first: a plain CREATE TABLE fails on an existing name, and a surviving
    // table would hide a script that did not rebuild it.
    project.manager().execute("DROP TABLE derived; DROP TABLE base;");
    auto rerun = SqlExecutor::executeSqlCodeUnified(body, project.manager(), "SQL Script");
    EXPECT_FALSE(rerun.hasError) << rerun.firstError.value_or("");
    EXPECT_EQ(project.scalar("SELECT string_agg(w::VARCHAR, ',' ORDER BY w) FROM derived"), before);
    EXPECT_EQ(before, "6,8,10");
}

// `count` finished entries "SELECT <k>" (k = 1..count, in log order) and one pending entry after them.
void fillLog(DuckDbManager& manager, int count) {
    // Emptying the table first lets a test refill it with another count and know the exact total.
    manager.execute("DELETE FROM qxj_meta.command_log");
    // The upper bound of range is exclusive, hence count + 1. Adding k seconds gives each row its
    // own time, so time order, id order and the number in the text agree.
    manager.execute(
        "INSERT INTO qxj_meta.command_log (log_id, ts_utc, command_text, source, status) SELECT 100000 + k, "
        "TIMESTAMP '2026-01-01' + to_seconds(k), 'SELECT ' || k, 'manual_entry', 'success' FROM range(1, " +
        std::to_string(count + 1) + ") r(k)");
    manager.execute("INSERT INTO qxj_meta.command_log (log_id, ts_utc, command_text, source, status) VALUES "
                    "(999999, TIMESTAMP '2027-01-01', 'SELECT pending', 'manual_entry', 'pending')");
}

TEST(CommandLogInlineLoad, ShortLogsWholeLongOnesFromTheirNewestWindow) {
    // The log's queries read the application's gateway.
    testing::TempDir dir;
    const std::string path = (dir / "log.qxj").string();
    DuckDbManager& manager = DuckDbManager::instance();
    manager.openProject(path);
    FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    // No path and a project without a log table are told apart: here noProject is set, while the
    // dropped table near the end gives an empty log with noProject false.
    EXPECT_TRUE(CommandLogInlineLoad::load(manager, std::nullopt, 50).noProject);

    // 200 is the largest log returned whole, even though the requested window is 50; the 201st
    // entry below switches to windows.
    fillLog(manager, 200);
    auto whole = CommandLogInlineLoad::load(manager, path, 50);
    EXPECT_FALSE(whole.window.windowed());
    ASSERT_EQ(whole.entries.size(), 200u);
    EXPECT_EQ(CommandLogViewer::commandTextOf(whole.entries.front()), "SELECT 1") << "log order, pending left out";
    EXPECT_EQ(whole.window.countLine(whole.entries.size()), "200 entries");

    fillLog(manager, 201);
    auto windowed = CommandLogInlineLoad::load(manager, path, 50);
    ASSERT_TRUE(windowed.window.windowed());
    ASSERT_EQ(windowed.entries.size(), 50u);
    // windowStart counts from zero and the label from one: 201 - 50 = 151 is the start, so the
    // first entry shown is number 152.
    EXPECT_EQ(CommandLogViewer::commandTextOf(windowed.entries.front()), "SELECT 152");
    EXPECT_EQ(CommandLogViewer::commandTextOf(windowed.entries.back()), "SELECT 201");
    EXPECT_EQ(windowed.window.countLine(windowed.entries.size()), "Showing 152\u2013201 of 201");

    // Moving one entry back gives start 150, whose first entry is number 151.
    auto older = CommandLogInlineLoad::fetchWindow(path, windowed.window, windowed.window.windowStart - 1);
    EXPECT_EQ(older.window.windowStart, 150);
    EXPECT_EQ(CommandLogViewer::commandTextOf(older.entries.front()), "SELECT 151");
    auto beyond = CommandLogInlineLoad::fetchWindow(path, windowed.window, 10000);
    EXPECT_EQ(beyond.window.windowStart, 151) << "a start past the end is the newest window";

    manager.execute("DROP TABLE qxj_meta.command_log");
    auto missing = CommandLogInlineLoad::load(manager, path, 50);
    EXPECT_FALSE(missing.noProject);
    EXPECT_EQ(missing.window.total, 0);
    EXPECT_TRUE(missing.entries.empty());
    // The manager is shared by the whole process, so a project left open here would still be open
    // for the next test that uses it.
    manager.closeProject();
}

// Windows are cut over (time, log id) alone: entries of one instant, stored out of log-id order, keep their order,
// and each window holds the entries at its place and no others.
TEST(CommandLogInlineLoad, EntriesOfOneInstantFollowTheirLogIds) {
    testing::TempDir dir;
    const std::string path = (dir / "instant.qxj").string();
    DuckDbManager& manager = DuckDbManager::instance();
    manager.openProject(path);
    FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    // The negative step inserts ids from 300 down to 1, all at one time, so neither the time nor
    // the storage order can produce the ascending order expected below.
    manager.execute(
        "INSERT INTO qxj_meta.command_log (log_id, ts_utc, command_text, source, status) SELECT k, "
        "TIMESTAMP '2026-01-01', 'SELECT ' || k, 'manual_entry', 'success' FROM range(300, 0, -1) r(k)");

    auto newest = CommandLogDialogData::load(manager, path, 4);
    EXPECT_EQ(commands(newest.entries),
              (std::vector<std::string>{"SELECT 297", "SELECT 298", "SELECT 299", "SELECT 300"}));

    auto windowed = CommandLogInlineLoad::load(manager, path, 50);
    ASSERT_EQ(windowed.entries.size(), 50u);
    EXPECT_EQ(CommandLogViewer::commandTextOf(windowed.entries.front()), "SELECT 251");
    // Start 120 counts from zero, so the 50 entries are numbers 121 to 170; checking each one
    // catches a row repeated or lost at a window's edge.
    auto middle = CommandLogInlineLoad::fetchWindow(path, windowed.window, 120);
    ASSERT_EQ(middle.entries.size(), 50u);
    for (size_t i = 0; i < middle.entries.size(); ++i)
        EXPECT_EQ(CommandLogViewer::commandTextOf(middle.entries[i]), "SELECT " + std::to_string(121 + i));
    manager.closeProject();
}

TEST(CommandLogWindow, WindowArithmetic) {
    CommandLogWindow window;
    window.total = 200;
    EXPECT_FALSE(window.windowed());
    EXPECT_EQ(window.countLine(200), "200 entries");

    window.total = 201;
    // The newest window starts at total minus window size, 201 - 50 = 151, which is also the
    // largest start allowed.
    window.windowStart = window.clampStart(window.total - window.windowSize());
    EXPECT_TRUE(window.windowed());
    EXPECT_EQ(window.windowStart, 151);
    EXPECT_EQ(window.countLine(50), "Showing 152\u2013201 of 201");
    EXPECT_EQ(window.maxStart(), 151);
    EXPECT_EQ(window.sliderDisplayEntryNumber(), 152);
    // The slider runs against the log: 1.0 is the oldest window and 0.0 the newest. Halfway is 151
    // * 0.5 = 75.5, which rounds up to 76.
    EXPECT_EQ(window.startForSlider(1.0), 0);
    EXPECT_EQ(window.startForSlider(0.5), 76);
    EXPECT_EQ(window.startForSlider(0.0), 151);
    EXPECT_DOUBLE_EQ(window.sliderFor(0, 1), 1.0);

    EXPECT_EQ(*CommandLogWindow::recordsPerScreen(400), 6);
    EXPECT_EQ(*CommandLogWindow::recordsPerScreen(300), 5);
    // The result is capped at 150 however tall the view; heights too small for a usable count give
    // no value rather than zero.
    EXPECT_EQ(*CommandLogWindow::recordsPerScreen(100000), 150);
    EXPECT_FALSE(CommandLogWindow::recordsPerScreen(40));
    EXPECT_FALSE(CommandLogWindow::recordsPerScreen(-1));
}

}  // namespace
}  // namespace fernhollow
