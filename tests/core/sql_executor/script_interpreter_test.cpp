/*
 * Runs whole scripts through SqlExecutor against a real project and checks counts, errors, tables
 * and the command log. A script is split into statements, each is checked against the policy and
 * run, and DO calls open further frames that share one running statement number. The first failure
 * or a stop ends the whole run, including the calling scripts. Most tests call the run helper and
 * then read the same project back, so tables and log rows add up over several runs within a test.
 * Console capture, the verbose flag and the command handlers are global to the process, so tests
 * put them back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/sql_executor/app_command_registry.h"
#include "core/utils/console_log.h"
#include "core/sql_executor/sql_executor.h"
#include "core/sql_executor/executor_project_fixture.h"

namespace fernhollow {
namespace {

using testing::ExecutorProject;
using Log = std::vector<std::string>;

SqlRunResult run(ExecutorProject& project, const std::string& sql, SqlRunOptions options = {},
                 const std::string& source = "SQL Script") {
    return SqlExecutor::executeSqlCodeUnified(sql, project.manager(), source, options);
}

TEST(ScriptInterpreter, CountsStatementsAndKeepsQueryRows) {
    ExecutorProject project;
    auto result = run(project, "CREATE TABLE t AS SELECT 1 AS a; SELECT a FROM t; INSERT INTO t VALUES (2)");
    EXPECT_EQ(result.successCount, 3);
    EXPECT_FALSE(result.hasError);
    ASSERT_EQ(result.queryResults.size(), 1u);
    // Results are labelled by statement number, not by their place among the results: the first
    // one here belongs to the second statement.
    EXPECT_EQ(result.queryResults[0].first, "Statement 2");
    // The gap between the bars is the empty step id, as no step was given. The separating
    // semicolons are not logged.
    EXPECT_EQ(project.commandLog(), (Log{"success||CREATE TABLE t AS SELECT 1 AS a", "success||SELECT a FROM t",
                                         "success||INSERT INTO t VALUES (2)"}));
}

TEST(ScriptInterpreter, CreatedTablesAreCountedFromTheStatementOrReadWhenItGaveNoCount) {
    ExecutorProject project;
    project.manager().execute("CREATE TABLE kept AS SELECT 1 AS a");
    // The checks of created tables are information: printed with --verbose only.
    setVerboseConsole(true);
    ::testing::internal::CaptureStderr();
    auto result = run(project,
                      "CREATE TABLE three AS SELECT range AS a FROM range(3);\n"
                      "CREATE OR REPLACE TABLE \"TwoRows\" AS SELECT 1 AS a UNION ALL SELECT 2;\n"
                      "CREATE TABLE IF NOT EXISTS kept AS SELECT range AS a FROM range(5);\n"
                      "CREATE TABLE empty (a INTEGER);\n"
                      // Counted from the statement: a query on the name as written would find no table.
                      "CREATE TABLE main.four AS SELECT range AS a FROM range(4)");
    const std::string console = ::testing::internal::GetCapturedStderr();
    setVerboseConsole(false);
    EXPECT_EQ(result.successCount, 5);
    // Table kept already held one row, so IF NOT EXISTS leaves it alone and the console says 1,
    // not the 5 rows of the SELECT.
    for (const char* line : {"Table three created with 3 rows", "Table main.four created with 4 rows", "Table TwoRows created with 2 rows",
                             "Table kept created with 1 rows", "Table empty created with 0 rows",
                             "Table empty has 0 rows"}) {
        EXPECT_NE(console.find(line), std::string::npos) << line << "\n" << console;
    }
}

// A statement the interpreter does not know by its first words runs with a warning on the quiet
// console; the variables the task generators set are known.
TEST(ScriptInterpreter, WarnsOfUnknownStatementsButNotOfTheGeneratorsVariables) {
    ExecutorProject project;
    struct Case {
        std::string sql;
        bool warns;
    };
    // The cases share one project and their order matters: the INSERT needs the table t from the
    // case before it. The last case shows that VARIABLE must be a whole word to be known.
    const std::vector<Case> cases = {
        {"SET VARIABLE \"Task001.vMax\" = (SELECT 42)", false},
        {"CREATE TABLE t AS SELECT 1 AS a", false},
        {"INSERT INTO t VALUES (2)", true},
        {"WITH s AS (SELECT 1 AS a) SELECT a FROM s", true},
        {"SET threads = 2", true},
        {"SET VARIABLES_ARE_NO_VERB = 1", true},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        // The result is ignored, because the case is about the warning and not about whether
        // DuckDB accepts the statement.
        run(project, c.sql);
        const std::string console = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(console.find("WARNING: Command does not match known SQL patterns") != std::string::npos, c.warns)
            << c.sql << "\n" << console;
    }
}

TEST(ScriptInterpreter, StopsAtTheFirstFailure) {
    ExecutorProject project;
    auto result = run(project, "CREATE TABLE t1 AS SELECT 1 AS a;\nINSERT INTO missing VALUES (1);\nCREATE TABLE t3 (a INT)");
    EXPECT_EQ(result.successCount, 1);
    EXPECT_EQ(result.errorCount, 1);
    // The failure text counts in two ways: the global number starts at 1 and the index within the
    // script at 0, so the second statement is #2 and index 1 of 3.
    EXPECT_EQ(result.failedStatementNumber, 2);
    ASSERT_TRUE(result.firstError);
    // The start and the end are compared separately, because DuckDB's own words stand between
    // them.
    EXPECT_TRUE(result.firstError->starts_with(
        "Script \"SQL Script\" failed at global statement #2 (statement index 1 of 3 in that script).\n"
        "Statement 2: DuckDbException: "))
        << *result.firstError;
    EXPECT_TRUE(result.firstError->ends_with("\nCall stack (root → current / failing frame): SQL Script"));
    EXPECT_EQ(SqlExecutor::formatErrorForDialog(*result.firstError).find("Call stack"), std::string::npos);
    // The third statement did not start: it left neither a table nor a log row, and the two rows
    // are one success and one error.
    EXPECT_FALSE(project.tableExists("t3"));
    const auto log = project.commandLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[1].starts_with("error||INSERT INTO missing"));
}

TEST(SqlExecutor, FormatsErrorsForTheDialog) {
    // Lines of a call stack are dropped, and so are frames such as #0 main, but #x stays because
    // no digit follows the sign. White space at line ends goes, while the indentation in front is
    // kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Statement 2: boom\nCall stack (root → current / failing frame): main\n\n  \n", "Statement 2: boom"},
        {"first\n  indented  \n#0 main\n#12 run\n#x\nStack trace: here", "first\n  indented\n#x"},
        {"", ""},
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(SqlExecutor::formatErrorForDialog(raw), shown) << raw;
}

TEST(ScriptInterpreter, NestedDoCallsNumberStatementsAcrossFrames) {
    ExecutorProject project;
    project.addScript("A", "CREATE TABLE a1 AS SELECT 1 AS x; DO B; SELECT x FROM a1");
    // The comment gets a log row of its own in the called script too, but takes no statement
    // number.
    project.addScript("B", "-- in B\nCREATE TABLE b1 AS SELECT 2 AS y");
    auto result = run(project, "DO A;\nSELECT 42 AS answer");
    EXPECT_FALSE(result.hasError) << result.firstError.value_or("");
    // DO A = 1, a1 = 2, DO B = 3, b1 = 4, SELECT x = 5, SELECT 42 = 6; DO calls are not successes.
    EXPECT_EQ(result.successCount, 4);
    // Rows read inside a called script land in the same result as the root's, found by their
    // global number.
    ASSERT_TRUE(result.queryResult("Statement 5"));
    ASSERT_TRUE(result.queryResult("Statement 6"));
    EXPECT_EQ(project.commandLog(),
              (Log{"success||CREATE TABLE a1 AS SELECT 1 AS x", "success||-- in B",
                   "success||CREATE TABLE b1 AS SELECT 2 AS y", "success||SELECT x FROM a1",
                   "success||SELECT 42 AS answer"}));
}

TEST(ScriptInterpreter, DoFailuresEndTheRun) {
    ExecutorProject project;
    project.addScript("A", "DO B");
    project.addScript("B", "DO A");
    project.addScript("Self", "CREATE TABLE once AS SELECT 1 AS x; DO Self");
    // This builds a chain in which N1 calls N2 and so on up to N11, which calls nothing, so the
    // starting point sets the depth.
    for (int i = 1; i <= 10; ++i) {
        project.addScript(std::string("N").append(std::to_string(i)), std::string("DO N").append(std::to_string(i + 1)));
    }
    project.addScript("N11", "SELECT 1");

    struct Case {
        std::string sql;
        std::string expected;
    };
    // The root counts as an active script under its source name, so DO "SQL Script" is a recursion
    // although no such script is stored. The active scripts are therefore checked before the
    // stored ones. For DO N2 the root and N2 to N10 make ten frames, and N11 would be the
    // eleventh.
    const std::vector<Case> cases = {
        {"DO A", "Recursive script call detected: SQL Script -> A -> B -> A\n"
                 "(DO targets a script that is already active on the call stack.)"},
        {"DO \"SQL Script\"", "Recursive script call detected: SQL Script -> SQL Script\n"
                              "(DO targets a script that is already active on the call stack.)"},
        {"DO Missing", "DO script not found: \"Missing\"\n(No row in qxj_meta.sql_scripts with this name.)\n"
                       "Call stack (root → current): SQL Script"},
        {"DO N2", "Maximum script nesting depth (10) exceeded.\nChain: SQL Script -> N2 -> N3 -> N4 -> N5 -> N6 -> N7 -> "
                  "N8 -> N9 -> N10 → attempted \"N11\""},
    };
    for (const auto& c : cases) {
        auto result = run(project, c.sql);
        // The whole text is compared: a failed DO call gives its own message, without the "failed
        // at global statement" line that other failures start with.
        EXPECT_EQ(result.firstError, c.expected) << c.sql;
        EXPECT_EQ(result.errorCount, 1) << c.sql;
    }
    // Nine nested calls below the root succeed.
    EXPECT_FALSE(run(project, "DO N3").hasError);
    EXPECT_EQ(project.commandLog(), Log{"success||SELECT 1"});  // N11's statement
}

TEST(ScriptInterpreter, PolicyRefusalsAndInterpreterCommandsWriteNoLogRow) {
    ExecutorProject project;
    project.manager().execute("CREATE TABLE keep AS SELECT 1 AS a");
    struct Case {
        std::string sql;
        std::string error;  // the dispatch's error inside the failure text
    };
    const std::vector<Case> cases = {
        {"-- tidy\n/* really */ DROP TABLE keep", "Statement 1: Access denied: DROP statements are not allowed through SQL execution."},
        {"EXPLAIN ANALYZE UPDATE qxj_meta.sql_scripts SET body = ''",
         "Statement 1: Access denied: qxj_meta metadata is read-only for SQL execution."},
        {"INSTALL httpfs", "Statement 1: Access denied: LOAD and INSTALL of extensions are not allowed through SQL execution."},
        {"RUN PYTHON script.py", "Statement 1: This task type is currently unavailable."},
        {"SELECT * FROM keep WHERE a = {{nope}}", "Exception: Statement 1: "},
    };
    for (const auto& c : cases) {
        auto result = run(project, c.sql);
        ASSERT_TRUE(result.firstError) << c.sql;
        // The line break in front makes sure that the error starts a line of its own, below the
        // one that names the script and the statement.
        EXPECT_NE(result.firstError->find("\n" + c.error), std::string::npos) << *result.firstError;
    }
    EXPECT_TRUE(project.tableExists("keep"));
    // The line comment was logged before the refusal, while the block comment belongs to the
    // refused statement. The setup through manager().execute leaves no row either.
    EXPECT_EQ(project.commandLog(), Log{"success||-- tidy"});  // only the leading comment
}

TEST(ScriptInterpreter, CommentsAreLoggedInOrderWithTheStatements) {
    ExecutorProject project;
    auto result = run(project, "-- header one\n-- header two\n;\n-- note\nSELECT 1 AS a;\n-- trailing");
    EXPECT_EQ(result.successCount, 1);
    // Comments gather until a statement comes. The lone semicolon is not a statement, so the
    // headers and the note share one row, and the trailing comment is logged at the end.
    EXPECT_EQ(project.commandLog(),
              (Log{"success||-- header one\n-- header two\n-- note", "success||SELECT 1 AS a", "success||-- trailing"}));

    ExecutorProject empty("empty");
    // The placeholder inside a comment is not resolved, so the missing name does no harm. The
    // blank line between the two comments is dropped from the log.
    auto none = run(empty, "-- only {{missing}} here\n\n-- two");
    EXPECT_EQ(none.successCount, 0);
    EXPECT_FALSE(none.hasError);
    EXPECT_EQ(empty.commandLog(), (Log{"success||-- only {{missing}} here\n-- two"}));
}

TEST(ScriptInterpreter, CalledScriptsUseTheTaskNamespace) {
    ExecutorProject project;
    project.addScript("Prep", "CREATE TABLE Task001 AS SELECT 1 AS x; CREATE TABLE Task002 AS SELECT * FROM Task001");
    // The step id goes in front of task tables, both where they are created and where they are
    // read: Task002 reads from Task007_Task001, which is why the second statement finds its
    // source.
    auto result = run(project, "DO Prep", {.stepId = "Task007"}, "Visual Flow");
    EXPECT_FALSE(result.hasError) << result.firstError.value_or("");
    EXPECT_TRUE(project.tableExists("Task007_Task001"));
    EXPECT_TRUE(project.tableExists("Task007_Task002"));
    // This has to be asked before the next run, which does create Task001 under its plain name.
    EXPECT_FALSE(project.tableExists("Task001"));

    // "Step 3" is not a task id of the form Task007, so the names in the script stay as written.
    EXPECT_FALSE(run(project, "DO Prep", {.stepId = "Step 3"}).hasError);
    EXPECT_TRUE(project.tableExists("Task001"));
}

TEST(ScriptInterpreter, AppCommandsGoToTheirRegisteredHandlers) {
    ExecutorProject project;
    std::vector<std::string> received;
    // The handler writes through the manager it is given, so its table ends up in the project that
    // the script runs on.
    AppCommandRegistry::registerHandler(AppCommand::importJson, [&](const std::string& text, const AppCommandContext& ctx) {
        received.push_back(text + " @" + ctx.source + " " + ctx.originFlowId.value_or("-"));
        ctx.manager.execute("CREATE OR REPLACE TABLE imported AS SELECT 1 AS a UNION ALL SELECT 2");
        return int64_t{2};
    });
    auto ok = run(project, "-- step\nimport json into \"imported\" from config '{\"tableName\":\"x\"}'",
                  {.flowId = "F1"}, "Visual Flow");
    // The registry outlives the test while the handler refers to a local vector, so it must be
    // removed here. The next run also needs the command to have no handler.
    AppCommandRegistry::unregisterHandler(AppCommand::importJson);
    EXPECT_FALSE(ok.hasError) << ok.firstError.value_or("");
    // The handler gets the command's text as written, in lower case and without the comment above
    // it, together with the source and the flow id from the options.
    EXPECT_EQ(received, (std::vector<std::string>{
                            "import json into \"imported\" from config '{\"tableName\":\"x\"}' @Visual Flow F1"}));

    auto missing = run(project, "IMPORT JSON INTO \"t\" FROM CONFIG '{}'");
    ASSERT_TRUE(missing.firstError);
    // A command without a handler fails like any other statement and is logged as an error, not
    // passed over.
    EXPECT_NE(missing.firstError->find("\nStatement 1: QXJ Import JSON failed: Exception: IMPORT JSON is not available: "
                                       "no handler is registered for this command.\n"),
              std::string::npos)
        << *missing.firstError;

    // SQL before the keyword line: the statement is SQL, not an import that drops the first line.
    auto notCommand = run(project, "SELECT 1\nIMPORT EXCEL INTO \"t\" FROM CONFIG '{}'");
    ASSERT_TRUE(notCommand.firstError);
    EXPECT_NE(notCommand.firstError->find("Statement 1: "), std::string::npos) << *notCommand.firstError;
    EXPECT_NE(notCommand.firstError->find("syntax error at or near \"IMPORT\""), std::string::npos);

    const auto log = project.commandLog();
    ASSERT_EQ(log.size(), 4u);  // the comment, the import, the failed import, the failed SQL
    EXPECT_EQ(log[0], "success||-- step");
    EXPECT_TRUE(log[1].starts_with("success||import json into"));
    EXPECT_TRUE(log[2].starts_with("error||IMPORT JSON"));
    EXPECT_TRUE(log[3].starts_with("error||SELECT 1\nIMPORT EXCEL"));
}

TEST(ScriptInterpreter, StopBetweenStatements) {
    ExecutorProject project;
    int asked = 0;
    // The question is put before each statement: the first time asked becomes 1 and the run goes
    // on, the second time it becomes 2 and the run stops, so s1 exists and s2 does not.
    auto result = run(project, "CREATE TABLE s1 AS SELECT 1 AS a; CREATE TABLE s2 AS SELECT 1 AS a",
                      {.shouldAbort = [&] { return ++asked > 1; }});
    EXPECT_TRUE(result.abortedByUser);
    // A stop is not a failure; the work done before it still counts.
    EXPECT_FALSE(result.hasError);
    EXPECT_EQ(result.successCount, 1);
    EXPECT_FALSE(project.tableExists("s2"));
}

TEST(ScriptInterpreter, StopDuringAStatementIsAStopAndCancelInAnErrorIsNot) {
    ExecutorProject project;
    // The unknown column puts the word cancel into DuckDB's error. A stop must not be guessed from
    // that word, or a plain mistake would pass as the user's wish.
    auto notAStop = run(project, "SELECT cancel_date FROM range(3)");
    EXPECT_TRUE(notAStop.hasError);
    EXPECT_NE(notAStop.firstError->find("cancel_date"), std::string::npos);
    EXPECT_FALSE(notAStop.abortedByUser);
    EXPECT_EQ(classifyRunOutcome(notAStop), RunOutcome::error);

    // Written by this thread and read by the other one, so it has to be atomic.
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // A cancel that arrives before the statement is running may have no effect, so it is
        // repeated every 50 ms until the run has returned.
        while (!done) {
            project.manager().cancelActiveOperation();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    ::testing::internal::CaptureStderr();
    // The range is so long that the statement is still busy when the first cancel comes after 200
    // ms. This call blocks until the other thread stops it.
    auto stopped = run(project, "CREATE TABLE slow AS SELECT sum(i * i) AS s FROM range(200000000000) r(i)");
    // The flag must be set before the join, since the other thread loops until it sees it.
    done = true;
    stopper.join();
    // The user asked for the stop: the quiet console tells no error of it.
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(console.find("ERROR"), std::string::npos) << console;
    EXPECT_TRUE(stopped.abortedByUser);
    EXPECT_EQ(classifyRunOutcome(stopped), RunOutcome::stopped);
    // The stopped CREATE TABLE leaves no half-filled table behind.
    EXPECT_FALSE(project.tableExists("slow"));
}

}  // namespace
}  // namespace fernhollow

namespace fernhollow {
namespace {

TEST(ScriptInterpreter, NestedCallsAFailureAndARefusalLeaveExactlyTheirTablesAndRows) {
    ExecutorProject project;
    project.addScript("Stage", "CREATE TABLE staged AS SELECT 1 AS a;\nDO Inner;\nINSERT INTO staged VALUES (2)");
    project.addScript("Inner", "-- inner step\nCREATE TABLE inner_t AS SELECT * FROM staged");
    auto result = run(project, "CREATE TABLE base AS SELECT 1 AS a;\nDO Stage;\n-- tidy up\nDROP TABLE base;\n"
                               "CREATE TABLE never AS SELECT 1 AS a");
    // The four are base, staged, inner_t and the insert. The two DO calls take numbers but are not
    // counted as successes.
    EXPECT_EQ(result.successCount, 4);
    EXPECT_EQ(result.failedStatementNumber, 7);  // base, DO Stage, staged, DO Inner, inner_t, insert, DROP
    EXPECT_TRUE(project.tableExists("base"));
    EXPECT_TRUE(project.tableExists("inner_t"));
    EXPECT_FALSE(project.tableExists("never"));
    // The second row comes from the insert after DO Inner, which shows that the calling script
    // goes on where it left off.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM staged"), "2");
    // The refused DROP has no row of its own, but the comment above it was logged before the
    // refusal.
    EXPECT_EQ(project.commandLog(),
              (Log{"success||CREATE TABLE base AS SELECT 1 AS a", "success||CREATE TABLE staged AS SELECT 1 AS a",
                   "success||-- inner step", "success||CREATE TABLE inner_t AS SELECT * FROM staged",
                   "success||INSERT INTO staged VALUES (2)", "success||-- tidy up"}));
}

TEST(CommandDispatch, ResolvedPlaceholdersAreCheckedAgainAndProjectCommandsNeedAProject) {
    ExecutorProject project;
    project.manager().execute("CREATE TABLE sales AS SELECT 1 AS amount");
    project.manager().execute("SET VARIABLE name = 'sales'");
    // The first check sees {{name}} as the target and finds nothing to object to. Once the
    // variable is filled in, the statement creates sales from sales and is refused. The 3 passed
    // at the end is the number shown in the error.
    auto outcome = CommandDispatch::executeCommand("CREATE TABLE {{name}} AS SELECT * FROM sales", project.manager(),
                                                   {}, "SQL Script", 3);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.error, "Statement 3: Access denied: cannot CREATE OR REPLACE TABLE from the same table "
                             "(\"sales\"). That would overwrite existing data. Write results to a new table name instead.");

    // This manager has not opened a project, so the command fails with that reason and not with
    // one about the file it names.
    DuckDbManager closed;
    auto acl = CommandDispatch::executeCommand("IMPORT ACL INTO \"t\" FROM PROJECT '/a.acl' SOURCE \"x\"", closed, {},
                                               "SQL Script", 1);
    EXPECT_EQ(acl.error, "Statement 1: QXJ IMPORT ACL failed: Exception: No database file is open; open a Fernhollow "
                         "project first.");
}

}  // namespace
}  // namespace fernhollow
