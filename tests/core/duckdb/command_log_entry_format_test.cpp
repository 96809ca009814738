/*
 * Checks how command log rows are turned into display text, tooltips and saved scripts. Most tests
 * build rows in memory and call static functions of the viewer, so they need no database. The last
 * one creates a real project, saves a script through the viewer and then queries the shared
 * manager to see what was stored. That manager outlives the test, so the project has to be closed
 * at the end.
 */
#include "core/duckdb/command_log_entry_format.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_project_lifecycle.h"
#include "support/test_support.h"

namespace fernhollow::testing {
namespace {

// Makes a row with only the three columns that building a script from entries uses here; the id is
// text, so it can match the selected ids directly.
DbRow entry(const std::string& id, const std::string& command, const std::string& status = "success") {
    return makeDbRow({{"log_id", id}, {"command_text", command}, {"status", status}});
}

TEST(CommandLogEntries, ValuesAreReadByNameAnyCaseOrPosition) {
    const DbRow upper = makeDbRow({{"LOG_ID", int64_t{17}}, {"Command_Text", std::string("SELECT 1")}});
    EXPECT_EQ(CommandLogViewer::logIdOf(upper), "17");
    EXPECT_EQ(CommandLogViewer::commandTextOf(upper), "SELECT 1");
    // With no real column names, values are found by position: column_0 is the id, column_5 the
    // command text and column_7 the status.
    const DbRow positional = makeDbRow({{"column_0", int64_t{3}}, {"column_5", std::string("-- note")},
                                        {"column_7", std::string("ERROR")}});
    EXPECT_EQ(CommandLogViewer::logIdOf(positional), "3");
    EXPECT_TRUE(CommandLogViewer::isCommentEntry(positional));
    EXPECT_TRUE(CommandLogViewer::isErrorEntry(positional));
    // A null status must read as no error rather than fail.
    EXPECT_FALSE(CommandLogViewer::isErrorEntry(makeDbRow({{"status", DbValue{}}})));
}

TEST(CommandLogEntries, TimesAndDurations) {
    // Timestamps count microseconds since the epoch: 1797221850123456 is 1797221850 seconds plus a
    // fraction, and the fraction is cut off. Text that is not a timestamp comes back unchanged.
    const std::pair<DbValue, const char*> times[] = {
        {DbValue{}, "Unknown time"},
        {DbValue{DbTimestamp{1797221850123456}}, "2026-12-14 04:17:30"},
        {DbValue{std::string("2026-12-14T04:17:30.5Z")}, "2026-12-14 04:17:30"},
        {DbValue{std::string("2026-12-14 04:17:30")}, "2026-12-14 04:17:30"},
        {DbValue{std::string("later")}, "later"},
    };
    for (const auto& [value, text] : times) EXPECT_EQ(CommandLogViewer::formatTimestamp(value), text);
    // Durations are in milliseconds. 1234 gives 1.2s and 1999.9 rounds to 2.0s, while 60000 stays
    // in seconds. Zero counts as no duration, numeric text is accepted, and a boolean is not taken
    // for a number.
    const std::pair<DbValue, const char*> durations[] = {
        {DbValue{}, "-"},           {DbValue{int64_t{0}}, "-"}, {DbValue{int64_t{1234}}, "1.2s"},
        {DbValue{int64_t{60000}}, "60.0s"}, {DbValue{std::string("1500")}, "1.5s"}, {DbValue{std::string("abc")}, "-"},
        {DbValue{1999.9}, "2.0s"},  {DbValue{true}, "-"},
    };
    for (const auto& [value, text] : durations) EXPECT_EQ(CommandLogViewer::formatDuration(value), text);
}

TEST(CommandLogEntries, HoverPreviewAppearsForLongOrTallCommands) {
    // Both limits are inclusive: 180 characters or three lines still fit, and one more of either
    // makes the entry expandable.
    EXPECT_FALSE(CommandLogViewer::isExpandable(std::string(180, 'x')));
    EXPECT_TRUE(CommandLogViewer::isExpandable(std::string(181, 'x')));
    EXPECT_FALSE(CommandLogViewer::isExpandable("a\nb\nc"));
    EXPECT_TRUE(CommandLogViewer::isExpandable("a\nb\nc\nd"));
    EXPECT_FALSE(CommandLogViewer::isExpandable(""));
}

TEST(CommandLogEntries, ErrorTooltipListsTheDetails) {
    // The command is one character over the 8000 that the tooltip keeps, so the cut and the total
    // of 8001 both show. The empty step id and the null error message exercise the two kinds of
    // missing detail.
    const DbRow row = makeDbRow({{"log_id", int64_t{1}},
                                 {"ts_utc", DbValue{DbTimestamp{1797221850000000}}},
                                 {"flow_id", std::string("F1")},
                                 {"step_id", std::string("")},
                                 {"command_text", std::string(8001, 'q')},
                                 {"source", std::string("duckdb CLI")},
                                 {"status", std::string("error")},
                                 {"duration_ms", int64_t{42}},
                                 {"error_message", DbValue{}}});
    const std::string tip = CommandLogViewer::buildErrorTooltip(row);
    EXPECT_EQ(tip.substr(0, 14), "ERROR DETAILS\n");
    EXPECT_NE(tip.find("Time: 2026-12-14 04:17:30\nSource: DuckDB CLI\nFlow ID: F1\nDuration: 42ms\n\nError Message:\n"),
              std::string::npos);
    // An empty step id leaves out its whole line, unlike the null error message, which is replaced
    // by a fallback text.
    EXPECT_EQ(tip.find("Step ID"), std::string::npos);
    EXPECT_NE(tip.find("\nUnknown error\n"), std::string::npos);
    EXPECT_NE(tip.find(std::string(8000, 'q') + "...\n(Tooltip truncated \u2014 8001 characters total; see grid for full text)\n"),
              std::string::npos);
}

TEST(CommandLogEntries, ScriptBodyFromTickedEntriesInLogOrder) {
    // Entry 2 is ticked but blank and is skipped, and entry 5 is not ticked. Entry 3 keeps its
    // leading spaces, but its own semicolon and trailing blanks are reduced to a single semicolon.
    // The empty id in the selection matches nothing.
    const std::vector<DbRow> entries = {entry("1", "SELECT 1"), entry("2", "  "), entry("3", "  SELECT 2;  "),
                                        entry("4", "-- Import\nIMPORT QXJ INTO \"t\" FROM PROJECT 'p' SOURCE \"s\""),
                                        entry("5", "SELECT 5")};
    EXPECT_EQ(CommandLogViewer::scriptBodyFromSelectedEntries(entries, {"1", "2", "3", "4", ""}),
              "SELECT 1;\n\n  SELECT 2;\n\n-- Import\nIMPORT QXJ INTO \"t\" FROM PROJECT 'p' SOURCE \"s\";\n");
    EXPECT_EQ(CommandLogViewer::scriptBodyFromSelectedEntries(entries, {"2"}), "");
}

TEST(CommandLogEntries, SavingAScriptStoresItIntact) {
    TempDir dir;
    const std::string path = FernhollowProjectCreator::createProject(dir.path().string(), "Audit");
    std::vector<std::string> shown;
    const UserMessageSink sink = [&](UserMessageKind, const std::string& text) { shown.push_back(text); };
    int reloads = 0;
    EXPECT_FALSE(CommandLogViewer::promptSaveNewSqlScript("  \n", std::string("x"), std::nullopt, path, {}, sink));
    EXPECT_EQ(shown.back(), "Nothing to save");
    EXPECT_FALSE(CommandLogViewer::promptSaveNewSqlScript("SELECT 1;", std::string("   "), std::nullopt, path, {}, sink));
    // The name is trimmed before it is stored, its apostrophes must survive being written to the
    // database, and the reload callback runs once, after the successful save.
    EXPECT_TRUE(CommandLogViewer::promptSaveNewSqlScript("SELECT 'DuckDB';\n", std::string(" O'Neil's "),
                                                         std::string(""), path, [&] { ++reloads; }, sink));
    EXPECT_EQ(shown.back(), "SQL script \"O'Neil's\" saved successfully");
    EXPECT_EQ(reloads, 1);
    auto& gateway = DuckDbManager::instance();
    const auto rows = gateway.query("SELECT name, description, body, engine, is_favorite FROM qxj_meta.sql_scripts");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(dbValueText(rows[0].value(0)), "O'Neil's");
    // An empty description is stored as null, not as an empty string.
    EXPECT_TRUE(isNull(rows[0].value(1)));
    // Only the trailing newline is lost; the spelling DuckDB inside the literal is left alone.
    EXPECT_EQ(dbValueText(rows[0].value(2)), "SELECT 'DuckDB';");
    EXPECT_EQ(dbValueText(rows[0].value(3)), "duckdb");
    // A second script of that name would leave DO calls and schedules without one script to find.
    EXPECT_FALSE(CommandLogViewer::promptSaveNewSqlScript("SELECT 2;", std::string("O'Neil's"), std::nullopt, path, {}, sink));
    EXPECT_NE(shown.back().find("A SQL script named \"O'Neil's\" already exists"), std::string::npos) << shown.back();
    // The refused save must leave the first script as the only row.
    EXPECT_EQ(gateway.query("SELECT 1 FROM qxj_meta.sql_scripts").size(), 1u);
    // The manager is shared by the whole process, so a later test would otherwise start with this
    // project still open.
    gateway.closeProject();
}

}  // namespace
}  // namespace fernhollow::testing
