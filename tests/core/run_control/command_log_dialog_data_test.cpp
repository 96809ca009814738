#include <gtest/gtest.h>

#include "core/duckdb/command_log_entry_format.h"
#include "core/run_control/command_log_dialog_data.h"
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

TEST(CommandLogDialogData, OpensOnTheNewestEntriesNewestFirst) {
    ExecutorProject project;
    EXPECT_EQ(CommandLogDialogData::load(project.manager(), std::nullopt).message,
              "Please open an Fernhollow project first");
    for (int i = 1; i <= 5; ++i)
        SqlExecutor::executeSqlCodeUnified("SELECT " + std::to_string(i) + " AS n", project.manager(), "manual_entry");
    project.manager().execute("INSERT INTO qxj_meta.command_log (log_id, ts_utc, command_text, source, status) VALUES "
                              "(999999, now() + INTERVAL 1 HOUR, 'SELECT pending', 'manual_entry', 'pending')");

    auto data = CommandLogDialogData::load(project.manager(), project.path(), 3);
    ASSERT_EQ(data.state, CommandLogDialogData::State::loaded);
    EXPECT_EQ(commands(data.entries), (std::vector<std::string>{"SELECT 5 AS n", "SELECT 4 AS n", "SELECT 3 AS n"}));
    EXPECT_EQ(CommandLogDialogData::entriesLabel(data.entries.size()), "3 entries");

    std::set<std::string> ticked = {CommandLogViewer::logIdOf(data.entries[0]),
                                    CommandLogViewer::logIdOf(data.entries[2])};
    EXPECT_EQ(CommandLogDialogData::scriptBody(data.entries, ticked), "SELECT 3 AS n;\n\nSELECT 5 AS n;\n")
        << "a script keeps the order the log ran in";
}

TEST(CommandLogDialogData, ASavedSelectionRebuildsTheSameTables) {
    ExecutorProject project;
    SqlExecutor::executeSqlCodeUnified("CREATE TABLE base AS SELECT range AS v FROM range(6)", project.manager(),
                                       "manual_entry");
    SqlExecutor::executeSqlCodeUnified("SELECT count(*) FROM base", project.manager(), "manual_entry");
    SqlExecutor::executeSqlCodeUnified("CREATE TABLE derived AS SELECT v * 2 AS w FROM base WHERE v > 2",
                                       project.manager(), "manual_entry");
    auto data = CommandLogDialogData::load(project.manager(), project.path());
    std::set<std::string> ticked;
    for (const auto& row : data.entries) {
        if (CommandLogViewer::commandTextOf(row).rfind("CREATE", 0) == 0) ticked.insert(CommandLogViewer::logIdOf(row));
    }
    const std::string body = CommandLogDialogData::scriptBody(data.entries, ticked);
    const std::string before = project.scalar("SELECT string_agg(w::VARCHAR, ',' ORDER BY w) FROM derived");

    project.manager().execute("DROP TABLE derived; DROP TABLE base;");
    auto rerun = SqlExecutor::executeSqlCodeUnified(body, project.manager(), "SQL Script");
    EXPECT_FALSE(rerun.hasError) << rerun.firstError.value_or("");
    EXPECT_EQ(project.scalar("SELECT string_agg(w::VARCHAR, ',' ORDER BY w) FROM derived"), before);
    EXPECT_EQ(before, "6,8,10");
}

TEST(CommandLogWindow, WindowArithmetic) {
    CommandLogWindow window;
    window.total = 200;
    EXPECT_FALSE(window.windowed());
    EXPECT_EQ(window.countLine(200), "200 entries");

    window.total = 201;
    window.windowStart = window.clampStart(window.total - window.windowSize());
    EXPECT_TRUE(window.windowed());
    EXPECT_EQ(window.windowStart, 151);
    EXPECT_EQ(window.countLine(50), "Showing 152\u2013201 of 201");
    EXPECT_EQ(window.maxStart(), 151);
    EXPECT_EQ(window.sliderDisplayEntryNumber(), 152);
    EXPECT_EQ(window.startForSlider(1.0), 0);
    EXPECT_EQ(window.startForSlider(0.5), 76);
    EXPECT_EQ(window.startForSlider(0.0), 151);
    EXPECT_DOUBLE_EQ(window.sliderFor(0, 1), 1.0);

    EXPECT_EQ(*CommandLogWindow::recordsPerScreen(400), 6);
    EXPECT_EQ(*CommandLogWindow::recordsPerScreen(300), 5);
    EXPECT_EQ(*CommandLogWindow::recordsPerScreen(100000), 150);
    EXPECT_FALSE(CommandLogWindow::recordsPerScreen(40));
    EXPECT_FALSE(CommandLogWindow::recordsPerScreen(-1));
}

}  // namespace
}  // namespace fernhollow
