/*
 * Checks how SQL text is prepared, run, saved and reported back to the user. Plain rules, such as
 * name quoting and the choice of dialog, are called directly on small inputs. Tests that need a
 * database build an ExecutorProject, hand its manager and path to the code under test, and then
 * look at the returned outcome, at rows in qxj_meta, or at whether the manager is still open.
 * Steps inside such a test build on each other: a row saved or a database closed by one call is
 * the starting point of the next.
 */
#include <gtest/gtest.h>

#include "core/run_control/manual_sql_run.h"
#include "core/run_control/run_control_fixture.h"
#include "core/run_control/sql_code_generator_handler.h"
#include "core/run_control/sql_execution_gateway.h"
#include "core/run_control/sql_text_runs.h"
#include "core/run_control/unified_run_presentation.h"
#include "core/sql_executor/executor_project_fixture.h"

namespace fernhollow {
namespace {

using testing::chainFlow;
using testing::chainLinks;
using testing::ExecutorProject;

TEST(SqlTextRuns, TempTableNamesAndQuoting) {
    // A hidden name is Task plus digits, in either case and with outer spaces ignored, and may be
    // followed by an underscore and another such name. "task7" shows that the digits need not be
    // three.
    for (const char* hidden : {"Task001", "task7", "  Task003_Task001 "}) EXPECT_TRUE(SqlTextRuns::isHiddenFlowTempTableName(hidden)) << hidden;
    // Each near miss breaks one part of the pattern: no digits, a suffix that is not itself Task
    // plus digits, a prefix, a dangling underscore, and more text after a line break, which a
    // match ending at the first line would let through.
    for (const char* shown : {"Task", "Task001_x", "MyTask001", "Task001_", "Task001\nx"})
        EXPECT_FALSE(SqlTextRuns::isHiddenFlowTempTableName(shown)) << shown;
    EXPECT_EQ(SqlTextRuns::safeSqlName("Sales_2024"), "Sales_2024");
    EXPECT_EQ(SqlTextRuns::safeSqlName("Sales 2024"), "\"Sales 2024\"");
    // A double quote inside a name is doubled as well as enclosed; left single it would end the
    // identifier after the a.
    EXPECT_EQ(SqlTextRuns::safeSqlName("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(SqlTextRuns::safeSqlName(""), "");
    EXPECT_EQ(SqlTextRuns::sqlStringLiteral("O'Brien"), "'O''Brien'");
    // A selection of nothing but white space counts as no selection, so callers must test the
    // result before they dereference it.
    EXPECT_FALSE(SqlTextRuns::manualSelection("  \n "));
    EXPECT_EQ(*SqlTextRuns::manualSelection(" SELECT 1 "), "SELECT 1");
    // The path is usable here, so the mode alone refuses; in the next check the mode is accepted
    // and the blank path refuses.
    EXPECT_FALSE(SqlTextRuns::canScheduleFromSidebar(AppMode::ACL_Analytics, std::string("/p.qxj")));
    EXPECT_FALSE(SqlTextRuns::canScheduleFromSidebar(AppMode::Fernhollow, std::string("  ")));
    EXPECT_FALSE(SqlTextRuns::runsAfterFlowLoad(false));
}

TEST(SqlCodeGeneratorHandler, GeneratesWhatARunWouldExecute) {
    SqlCodeGenerationInput input;
    // Generation hands its failures back as text in errorMessage and leaves script empty, so it
    // can be called on an empty input without a catch.
    auto none = SqlCodeGeneratorHandler::generateSqlCode(input);
    EXPECT_EQ(none.errorMessage, "Error generating SQL code: Exception: No tasks to generate code from");

    input.tasks = chainFlow(3);
    input.connections = chainLinks(input.tasks);
    // The tasks are chained, so switching off the first one also blocks the two behind it and
    // nothing is left to run.
    input.tasks[0].isDisabled = true;
    auto disabled = SqlCodeGeneratorHandler::generateSqlCode(input);
    EXPECT_FALSE(disabled.script);
    EXPECT_EQ(disabled.errorMessage,
              "Error generating SQL code: Exception: No runnable tasks — all tasks are disabled or blocked");

    input.tasks[0].isDisabled = false;
    // With the last task off instead, nothing depends on it: the first two still make a script,
    // numbered Step 1 and Step 2.
    input.tasks[2].isDisabled = true;
    input.projectDatabasePath = "/audits/ledger.qxj";
    auto shown = SqlCodeGeneratorHandler::generateSqlCode(input);
    ASSERT_TRUE(shown.script) << shown.errorMessage;
    // The project name is the file name of the database path without its folder and extension.
    EXPECT_EQ(shown.projectName, "ledger");
    EXPECT_NE(shown.script->find("Step 2 -- Task002"), std::string::npos);
    EXPECT_EQ(shown.script->find("Task003"), std::string::npos) << "a disabled task is not in the script";
    EXPECT_EQ(SqlCodeGeneratorHandler::headerProjectName(std::string("  "), std::nullopt), "Untitled Project");
    EXPECT_EQ(SqlCodeGeneratorHandler::suggestedFileName("ledger"), "ledger_script.sql");
    // The path is present, yet the answer is no: the false flag is enough to rule out saving into
    // the project.
    EXPECT_FALSE(SqlCodeGeneratorHandler::savesIntoProject(false, std::string("/a.qxj")));
}

TEST(SqlCodeGeneratorHandler, SavesToAFileOrSaysWhyNot) {
    testing::TempDir dir;
    const std::string path = (dir / "out.sql").string();
    auto saved = SqlCodeGeneratorHandler::saveToFile(path, "SELECT 1;\n");
    EXPECT_EQ(saved, std::make_pair(UserMessageKind::success, "SQL code saved to " + path));
    EXPECT_EQ(testing::readFile(path), "SELECT 1;\n");

    // The folder "missing" is not created first, so opening the file fails. The message ends with
    // the system's own error text, which ties this expectation to the platform's wording.
    const std::string blocked = (dir / "missing" / "out.sql").string();
    auto failed = SqlCodeGeneratorHandler::saveToFile(blocked, "SELECT 1;\n");
    EXPECT_EQ(failed.first, UserMessageKind::error);
    EXPECT_EQ(failed.second, "Could not save SQL code to " + blocked + ": No such file or directory");
}

TEST(SqlCodeGeneratorHandler, SavesIntoTheProjectWithQuotesIntact) {
    ExecutorProject project;
    auto saved = SqlCodeGeneratorHandler::saveToProject(project.manager(), project.path(), " O'Brien ", "",
                                                        "SELECT 'it''s';");
    EXPECT_EQ(saved.second, "SQL script \"O'Brien\" saved successfully");
    // The coalesce is needed because joining NULL with || makes the whole result NULL. It also
    // shows that an empty description is stored as NULL, while the name is trimmed and the quotes
    // in name and body survive unchanged.
    EXPECT_EQ(project.scalar("SELECT name || '|' || body || '|' || coalesce(description, 'NULL') FROM qxj_meta.sql_scripts"),
              "O'Brien|SELECT 'it''s';|NULL");
    EXPECT_TRUE(project.manager().isOpen()) << "an open project stays open";
    // The first save trimmed " O'Brien " to this very name, so the second one collides. It must be
    // refused without replacing the old body or adding a row.
    auto again = SqlCodeGeneratorHandler::saveToProject(project.manager(), project.path(), "O'Brien", "", "SELECT 2;");
    EXPECT_EQ(again.first, UserMessageKind::error);
    EXPECT_NE(again.second.find("already exists"), std::string::npos) << again.second;
    EXPECT_EQ(project.scalar("SELECT count(*) FROM qxj_meta.sql_scripts"), "1");
}

TEST(UnifiedRunPresentation, ErrorDialogStopMessageOrNothing) {
    SqlRunResult failed;
    failed.hasError = true;
    failed.failedStatementNumber = 3;
    // The dialog shows only what precedes the call stack. The number in this text is independent
    // of failedStatementNumber: the heading says 3 while the text keeps its own "Statement 2".
    failed.firstError = "Statement 2: boom\nCall stack (root → current / failing frame): main\n\n";
    auto shown = UnifiedRunPresentation::of(failed, false);
    EXPECT_EQ(shown.kind, UnifiedRunPresentation::Kind::errorDialog);
    EXPECT_EQ(shown.heading, "Script failed at statement 3");
    EXPECT_EQ(*shown.errorText, "Statement 2: boom");
    failed.failedStatementNumber.reset();
    EXPECT_EQ(UnifiedRunPresentation::of(failed, false).heading, "Script execution failed");

    SqlRunResult stopped;
    stopped.abortedByUser = true;
    EXPECT_EQ(UnifiedRunPresentation::of(stopped, false).kind, UnifiedRunPresentation::Kind::stoppedMessage);
    // The second argument silences the stop message.
    EXPECT_EQ(UnifiedRunPresentation::of(stopped, true).kind, UnifiedRunPresentation::Kind::nothing);
    EXPECT_EQ(UnifiedRunPresentation::of(SqlRunResult{}, false).kind, UnifiedRunPresentation::Kind::nothing);
}

TEST(ManualSqlRun, DatabaseChoiceAndTheResultsDialog) {
    EXPECT_EQ(ManualSqlRun::databasePath(std::string("/p/a.qxj"), std::string("/x/Audit.ACL")), "/p/a.qxj");
    // Without a project the path comes from the second argument: backslashes become slashes and
    // the extension is replaced by .duckdb.
    EXPECT_EQ(ManualSqlRun::databasePath(std::nullopt, std::string("C:\\work\\Audit.ACL")), "C:/work/Audit.duckdb");

    ExecutorProject project;
    // The first two statements succeed and the third fails, which gives the counts of 2 executed
    // and 1 error below.
    auto outcome = ManualSqlRun::execute(project.manager(), "CREATE TABLE t AS SELECT 1 AS a, 2 AS b; SELECT * FROM t; SELECT nope FROM t;",
                                         project.path(), std::nullopt, [](const std::string&) {});
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(project.manager().isOpen()) << "the page's open project is left open";
    EXPECT_FALSE(ManualSqlRun::successMessage(outcome));
    std::vector<std::string> texts;
    for (const auto& line : ManualSqlRun::resultLines(outcome)) texts.push_back(line.text);
    // Four lines are read from the front and three from the back, so seven is the least that keeps
    // the two groups apart. The number of error lines between them is left open.
    ASSERT_GE(texts.size(), 7u);
    EXPECT_EQ(texts[0], "Database: " + project.path());
    EXPECT_EQ(texts[1], "Statements executed: 2");
    EXPECT_EQ(texts[2], "Errors: 1");
    EXPECT_EQ(texts[3], "Error details:");
    EXPECT_EQ(texts[texts.size() - 3], "Query Results:");
    // Only the SELECT has an entry here; the CREATE TABLE before it adds none.
    EXPECT_EQ(texts[texts.size() - 2], "Statement 2: 1 rows");
    EXPECT_EQ(texts.back(), "Columns: a, b");

    testing::TempDir other;
    const std::string scratch = (other / "scratch.duckdb").string();
    // Running against another file takes the manager away from the project. Afterwards nothing is
    // open, so a caller that still needs the project has to open it again.
    auto elsewhere = ManualSqlRun::execute(project.manager(), "SELECT 42 AS answer", scratch, std::nullopt,
                                           [](const std::string&) {});
    EXPECT_EQ(*ManualSqlRun::successMessage(elsewhere), "SQL executed successfully! Database: " + scratch);
    EXPECT_FALSE(project.manager().isOpen()) << "what the run opened it closes";

    // The parent folder does not exist, so the database cannot be opened. That is reported in
    // failure, with no result and no lines to show.
    auto broken = ManualSqlRun::execute(project.manager(), "SELECT 1", (other / "no" / "such.duckdb").string(),
                                        std::nullopt, [](const std::string&) {});
    EXPECT_FALSE(broken.result);
    ASSERT_TRUE(broken.failure);
    EXPECT_TRUE(ManualSqlRun::resultLines(broken).empty());
}

TEST(SqlExecutionGateway, StoredScriptsAndTheirMessages) {
    ExecutorProject project;
    project.addScript("O'Brien", "CREATE TABLE made AS SELECT 1 AS x;");
    const std::string id = project.scalar("SELECT script_id FROM qxj_meta.sql_scripts");
    auto loaded = SqlScriptRunner::loadScript(project.manager(), project.path(), id);
    EXPECT_EQ(*loaded.body, "CREATE TABLE made AS SELECT 1 AS x;");
    // The quote in this id has to reach the query as data. Pasted in bare, the OR would hold for
    // every row and a script would be found.
    auto missing = SqlScriptRunner::loadScript(project.manager(), project.path(), std::string("x' OR '1'='1"));
    EXPECT_EQ(missing.message->second, "Script not found");
    EXPECT_EQ(SqlScriptRunner::loadScript(project.manager(), std::nullopt, id).message->second,
              "No database project loaded");
    // No id at all is not an error: there is nothing to load and so nothing to tell the user.
    EXPECT_FALSE(SqlScriptRunner::loadScript(project.manager(), project.path(), std::nullopt).message);

    std::vector<std::string> trace;
    // The sink is shared by all the runs below, so trace is compared right after the first one,
    // before later runs can add to it.
    auto sink = [&](const std::string& line) { trace.push_back(line); };
    auto ran = SqlCodeExecutor::executeSqlCode(project.manager(), AppMode::Fernhollow, project.path(), *loaded.body, id,
                                               {}, sink);
    EXPECT_EQ(ran.message->second, "SQL executed successfully");
    EXPECT_EQ(trace, std::vector<std::string>{"[SqlExecutionGateway] route=interpreter profile=SqlExecutionProfile.userSql source=SQL Script"});
    // The log row must carry the same source as the trace line, and the status filter makes the
    // check fail if the run was logged as anything but a success.
    EXPECT_EQ(project.scalar("SELECT source FROM qxj_meta.command_log WHERE command_text LIKE 'CREATE TABLE made%' AND "
                             "status = 'success'"),
              "SQL Script");

    auto failing = SqlCodeExecutor::executeSqlCode(project.manager(), AppMode::Fernhollow, project.path(),
                                                   "SELECT nope", id, {}, sink);
    EXPECT_TRUE(failing.result.hasError);
    EXPECT_FALSE(failing.message) << "the error dialog reports a failed statement";
    // The stop callback answers true from the first time it is asked, so the run ends as stopped
    // by the user and not as failed.
    auto stopped = SqlCodeExecutor::executeSqlCode(project.manager(), AppMode::Fernhollow, project.path(),
                                                   "SELECT 1; SELECT 2;", id, [] { return true; }, sink);
    EXPECT_EQ(stopped.message->second, "SQL script stopped.");
    EXPECT_FALSE(SqlCodeExecutor::executeSqlCode(project.manager(), AppMode::ACL_Analytics, project.path(), "SELECT 1",
                                                 id, {}, sink)
                     .ran);
}

}  // namespace
}  // namespace fernhollow
