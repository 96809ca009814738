/*
 * Exercises the database gateway from opening a file to closing it, with real DuckDB files in
 * temporary folders. The tests cover path comparison, typed values, statement probing, cancelling
 * from a second thread, cleanup of task tables and the command log with its journal. Threads share
 * one gateway in the cancel and close tests, where an atomic flag and short sleeps set the order
 * of events. Most tests read the result back through SQL, so they check what reached the database
 * as well as what a call returned.
 */
#include <atomic>

#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/duckdb/command_log_journal.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "project_fixture.h"

namespace fernhollow::testing {
namespace {

using ::testing::HasSubstr;

// Counts over a range of 100 billion rows, long enough that a cancel or a close arrives while the
// statement is still running.
constexpr const char* kLongQuery = "SELECT count(*) FROM range(100000000000) a WHERE a.range % 7 = 3";

// Opens the stored path, then asks for the same file in another spelling. ensureOpen returns true
// when it opened a database and false when the current one already matches, so false is expected
// for backslashes and for a "." segment. A change of letter case counts as another path and
// reopens.
TEST(DuckDbManagerPaths, EnsureOpenComparesNormalisedPathsExactly) {
    TempDir dir;
    const std::string stored = (dir / "Audit.qxj").string();
    struct Case {
        std::string spelling;
        bool reopens;
    };
    std::string backslashed = stored;
    for (char& c : backslashed) {
        if (c == '/') c = '\\';
    }
    const std::string withDot = (dir.path() / "." / "Audit.qxj").string();
    const std::string otherCase = (dir / "AUDIT.qxj").string();
    const Case cases[] = {{stored, false}, {backslashed, false}, {withDot, false}, {otherCase, true}};
    for (const auto& c : cases) {
        DuckDbManager manager;
        ASSERT_TRUE(manager.ensureOpen(stored));
        // The cases share one file and each uses a new gateway, so the table may be there from the
        // case before; OR REPLACE allows for that.
        manager.execute("CREATE OR REPLACE TABLE marker AS SELECT 1 AS x");
        EXPECT_EQ(manager.ensureOpen(c.spelling), c.reopens) << c.spelling;
        // After a reopen the current path is the normalised new spelling; otherwise it is still
        // the stored one.
        EXPECT_EQ(*manager.currentPath(), DuckDbManager::normalizePath(c.reopens ? c.spelling : stored));
        manager.closeProject();
    }
}

TEST(DuckDbManagerPaths, EnsureOpenOnAnotherFileClosesTheFirstWithItsData) {
    TempDir dir;
    DuckDbManager manager;
    const std::string first = (dir / "First.qxj").string();
    const std::string second = (dir / "Second.qxj").string();
    ASSERT_TRUE(manager.ensureOpen(first));
    manager.execute("CREATE TABLE kept AS SELECT 42 AS answer");
    // No closeProject comes before this call: ensureOpen has to close the first file itself,
    // unlike openProject, which refuses while a project is open.
    EXPECT_TRUE(manager.ensureOpen(second));
    EXPECT_EQ(*manager.currentPath(), DuckDbManager::normalizePath(second));
    manager.closeProject();
    // The first file's checkpoint wrote the table; no log is left beside it.
    EXPECT_FALSE(std::filesystem::exists(first + ".wal"));
    // Reopening the first file and reading 42 shows that the switch lost nothing that had been
    // written.
    ASSERT_TRUE(manager.ensureOpen(first));
    EXPECT_EQ(dbValueText(manager.query("SELECT answer FROM kept").front().value(0)), "42");
}

TEST(DuckDbManagerPaths, OpenWhileOpenFailsAndKeepsTheFirstProject) {
    TempDir dir;
    DuckDbManager manager;
    const std::string first = (dir / "First.qxj").string();
    manager.openProject(first);
    try {
        // The refusal has to come before any state changes, since the checks after the catch
        // expect the first project to be open under its own path.
        manager.openProject((dir / "Second.qxj").string());
        FAIL() << "expected a failure";
    } catch (const DuckDbException& error) {
        EXPECT_EQ(std::string(error.what()), "Database already open: " + DuckDbManager::normalizePath(first) +
                                                 "\nCall closeProject() before opening another database.");
    }
    EXPECT_TRUE(manager.isOpen());
    EXPECT_EQ(*manager.currentPath(), DuckDbManager::normalizePath(first));
}

TEST(DuckDbManagerPaths, FailedOpenLeavesTheGatewayClosed) {
    TempDir dir;
    // 4096 bytes of 'x' make a file that exists but has no DuckDB header, so the open fails inside
    // DuckDB and not on a missing path.
    writeFile(dir / "NotADatabase.qxj", std::string(4096, 'x'));
    DuckDbManager manager;
    EXPECT_THROW(manager.openProject((dir / "NotADatabase.qxj").string()), DuckDbException);
    // A half-finished open must be undone in full: no open state, no path and no logger may
    // remain, or later calls would take the gateway for open.
    EXPECT_FALSE(manager.isOpen());
    EXPECT_FALSE(manager.currentPath().has_value());
    EXPECT_EQ(manager.logger(), nullptr);
}

// Calls three statement methods on a gateway that was never opened. execute has a message of its
// own, while query and runLoggedCommand share one, and the texts are compared exactly.
TEST(DuckDbManagerClosed, StatementsFailWithTheirMessages) {
    DuckDbManager manager;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { manager.execute("SELECT 1"); }, "No database open or connection is invalid. Call openProject() first."},
        {[&] { manager.query("SELECT 1"); }, "No database open. Call openProject() first."},
        {[&] { manager.runLoggedCommand("manual_entry", "SELECT 1"); }, "No database open. Call openProject() first."},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // ADD_FAILURE records the miss and lets the loop go on to the remaining cases, where
            // FAIL would return from the test.
            ADD_FAILURE() << "expected " << c.message;
        } catch (const DuckDbException& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    manager.closeProject();  // closing when closed does nothing
    EXPECT_FALSE(manager.isOpen());
}

using DuckDbManagerTest = ProjectFixture;

TEST_F(DuckDbManagerTest, ExecuteReturnsZeroAndQueryKeepsDuplicateColumns) {
    EXPECT_EQ(manager.execute("CREATE TABLE a AS SELECT 1 AS id, 'left' AS label"), 0);
    EXPECT_EQ(manager.execute("CREATE TABLE b AS SELECT 1 AS id, 'right' AS label"), 0);
    // Adds ids 2 to 999 to table a. Table b holds only id 1, so the join below still gives one
    // row, and the return value is 0 here too, not the 998 rows inserted.
    EXPECT_EQ(manager.execute("INSERT INTO a SELECT range, 'more' FROM range(2, 1000)"), 0);
    const auto rows = manager.query("SELECT * FROM a JOIN b USING (id) ORDER BY 1");
    ASSERT_EQ(rows.size(), 1u);
    // USING merges the two id columns into one, which leaves id, label and label. Both labels keep
    // their name and are told apart by position: index 1 comes from a, index 2 from b.
    ASSERT_EQ(rows[0].size(), 3u);
    EXPECT_EQ(rows[0].columnName(1), "label");
    EXPECT_EQ(rows[0].columnName(2), "label");
    EXPECT_EQ(dbValueText(rows[0].value(1)), "left");
    EXPECT_EQ(dbValueText(rows[0].value(2)), "right");
    const auto both = manager.query("SELECT a.label, b.label FROM a JOIN b ON a.id = b.id");
    ASSERT_EQ(both[0].size(), 2u);
}

// Selects one value of each listed type and checks the variant alternative it arrives in. std::get
// throws on the wrong alternative, so the kind is tested along with the value. Types read through
// dbValueText are checked by their text only.
TEST_F(DuckDbManagerTest, ValuesArriveTyped) {
    const auto rows = manager.query(
        "SELECT NULL AS n, TRUE AS b, 42::INTEGER AS i, 170141183460469231731687303715884105727::HUGEINT AS h, "
        "2.5::DOUBLE AS r, 12.50::DECIMAL(10,2) AS d, -0.05::DECIMAL(4,3) AS small, 'text' AS t, "
        "DATE '2026-12-14' AS day, TIMESTAMP '2026-12-14 04:17:30.123456' AS ts, "
        "TIMESTAMPTZ '2026-12-14 04:17:30+02' AS tz, '\\x01\\xFF'::BLOB AS blob, [1, 2] AS list, "
        "{'k': 'v'} AS st, INTERVAL 3 DAY AS iv, TIME '01:02:03' AS tm");
    ASSERT_EQ(rows.size(), 1u);
    const DbRow& row = rows[0];
    EXPECT_TRUE(isNull(row.get("n")));
    EXPECT_EQ(std::get<bool>(row.get("b")), true);
    EXPECT_EQ(std::get<int64_t>(row.get("i")), 42);
    // The largest HUGEINT, 2^127 - 1, does not fit int64_t, so it arrives as its decimal digits.
    EXPECT_EQ(std::get<DbBigInteger>(row.get("h")).digits, "170141183460469231731687303715884105727");
    EXPECT_EQ(std::get<double>(row.get("r")), 2.5);
    EXPECT_EQ(std::get<DbDecimal>(row.get("d")).text, "12.50");
    // The text follows the column's scale and not the literal: -0.05 at scale 3 becomes -0.050.
    EXPECT_EQ(std::get<DbDecimal>(row.get("small")).text, "-0.050");
    EXPECT_EQ(std::get<std::string>(row.get("t")), "text");
    EXPECT_EQ(formatDbDate(std::get<DbDate>(row.get("day"))), "2026-12-14");
    EXPECT_EQ(dbValueText(row.get("ts")), "2026-12-14 04:17:30.123456");
    // 04:17:30 at offset +02 is 02:17:30 in UTC, and the text carries no offset.
    EXPECT_EQ(dbValueText(row.get("tz")), "2026-12-14 02:17:30");
    EXPECT_EQ(std::get<DbBlob>(row.get("blob")).bytes, (std::vector<uint8_t>{1, 255}));
    EXPECT_EQ(dbValueText(row.get("list")), "[1, 2]");
    EXPECT_EQ(dbValueText(row.get("st")), "{'k': 'v'}");
    EXPECT_EQ(dbValueText(row.get("iv")), "3 days");
    EXPECT_EQ(dbValueText(row.get("tm")), "01:02:03");
}

// DuckDB stores a decimal in 16, 32, 64 or 128 bits, for widths up to 4, 9, 18 and 38 digits. The
// cases cover each size, with a sign on a zero whole part (-0.5), padding zeros after the point
// (0.007), and scale 0, which prints no point.
TEST_F(DuckDbManagerTest, DecimalsKeepTheirExactTextAtEveryStorageWidth) {
    const struct {
        const char* expression;
        const char* text;
    } cases[] = {
        {"0::DECIMAL(3,1)", "0.0"},
        {"-0.5::DECIMAL(4,1)", "-0.5"},
        {"0.007::DECIMAL(9,3)", "0.007"},
        {"-123456789.25::DECIMAL(18,2)", "-123456789.25"},
        {"42::DECIMAL(18,0)", "42"},
        {"18446744073709551615::DECIMAL(38,0)", "18446744073709551615"},       // widest 64-bit magnitude
        {"-18446744073709551616::DECIMAL(38,0)", "-18446744073709551616"},     // first one past it
        {"-12345678901234567890123456.789012::DECIMAL(38,6)", "-12345678901234567890123456.789012"},
        {"-0.00000000000000000000000000000000000001::DECIMAL(38,38)", "-0.00000000000000000000000000000000000001"},
    };
    for (const auto& c : cases) {
        const auto rows = manager.query(std::string("SELECT ") + c.expression);
        // Comparing text and not a double matters here: a double holds about 15 to 17 significant
        // digits and would hide an error in the long values.
        EXPECT_EQ(std::get<DbDecimal>(rows.at(0).value(0)).text, c.text) << c.expression;
    }
}

TEST_F(DuckDbManagerTest, FailedStatementLeavesTheConnectionUsable) {
    try {
        manager.execute("SELECT * FROM no_such_table");
        FAIL();
    } catch (const DuckDbException& error) {
        EXPECT_THAT(error.what(), HasSubstr("Error executing statement: "));
        EXPECT_THAT(error.what(), HasSubstr("no_such_table"));
    }
    // A syntax error fails while parsing, whereas the missing table above fails while binding. The
    // query after both shows that neither leaves the connection in a failed state.
    EXPECT_THROW(manager.query("SELEC 1"), DuckDbException);
    EXPECT_EQ(dbValueText(manager.query("SELECT 7").front().value(0)), "7");
}

// Asks for statement kinds and result columns without running anything. The text holds three
// statements and a leading comment, and gives three entries in order.
TEST_F(DuckDbManagerTest, StatementKindsComeFromDuckDb) {
    manager.execute("CREATE TABLE sales AS SELECT range AS id, range % 3 AS region FROM range(6)");
    const auto kinds = manager.statementTypes("-- note\nSELECT 1; INSERT INTO sales VALUES (9, 1); PRAGMA show_tables");
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[0].typeName, "SELECT");
    EXPECT_TRUE(kinds[0].returnsRows);
    EXPECT_EQ(kinds[1].typeName, "INSERT");
    EXPECT_FALSE(kinds[1].returnsRows);
    EXPECT_TRUE(kinds[2].returnsRows);  // DuckDB plans PRAGMA show_tables as a SELECT

    const auto description = manager.describeSingleStatement("SELECT id::DECIMAL(18,3) AS amount, 'x' AS t FROM sales");
    ASSERT_EQ(description.columns.size(), 2u);
    EXPECT_EQ(description.columns[0].name, "amount");
    EXPECT_EQ(description.columns[0].typeName, "DECIMAL(18,3)");
    EXPECT_EQ(description.columns[1].typeName, "VARCHAR");
    // A description covers exactly one statement, so a text with two is refused and not cut to the
    // first.
    EXPECT_THROW(manager.describeSingleStatement("SELECT 1; SELECT 2"), DuckDbException);
    // The table began with 6 rows, and the INSERT probed above would have made it 7.
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), "6");  // nothing ran
}

// The probe's prepared statement is run by the text's next run only: once, and not after anything else
// ran in between (DuckDB would run it bound as it was when probed).
TEST_F(DuckDbManagerTest, AProbedStatementRunsOnceAndNotAfterAnotherStatement) {
    // Two tables named t hold different values, 1 in the default schema and 2 in s2, so the result
    // shows which one an unqualified name was bound to.
    manager.execute("CREATE TABLE t AS SELECT 1 AS x; CREATE SCHEMA s2; CREATE TABLE s2.t AS SELECT 2 AS x");
    const std::string read = "SELECT x FROM t";
    manager.statementTypes(read);
    EXPECT_EQ(scalar(read), "1");
    manager.statementTypes(read);
    // The probe bound t to the default schema. This statement comes in between and changes the
    // path, so the read must be prepared again and give 2; reusing the probed statement would give
    // 1.
    manager.execute("SET search_path = 's2'");
    EXPECT_EQ(scalar(read), "2");
    // Restores the default path, so the unqualified t in the INSERT below means main.t again.
    manager.execute("SET search_path = 'main'");

    const std::string insert = "INSERT INTO t VALUES (5)";
    manager.statementTypes(insert);
    manager.execute(insert);
    manager.statementTypes(insert);  // the kinds are remembered; the statement ran and is gone
    manager.execute(insert);
    // Two runs of the same INSERT must leave two rows. One row would mean that the second run was
    // lost with the used-up statement.
    EXPECT_EQ(scalar("SELECT count(*) FROM main.t WHERE x = 5"), "2");
}

TEST_F(DuckDbManagerTest, CancelFromAnotherThreadStopsTheQuery) {
    // The flag is set just before the query call, not once the query is running. The 200 ms sleep
    // covers that gap, so the cancel finds a statement to interrupt.
    std::atomic<bool> started{false};
    std::thread canceller([&] {
        while (!started) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        manager.cancelActiveOperation();
    });
    started = true;
    try {
        manager.query(kLongQuery);
        ADD_FAILURE() << "the query was not cancelled";
    } catch (const DuckDbCancelledException& error) {
        EXPECT_STREQ(error.what(), "Query cancelled by user.");
    }
    canceller.join();
    // The request is read once and cleared by that read: the first call gives true, the second
    // false.
    EXPECT_TRUE(manager.consumeUserCancelRequest());
    EXPECT_FALSE(manager.consumeUserCancelRequest());
    EXPECT_EQ(scalar("SELECT 1 + 1"), "2");  // the project stays open and usable
}

TEST_F(DuckDbManagerTest, AStopRequestStopsNoLaterStatementAndWaitsToBeConsumed) {
    // Nothing is running, so there is no statement to interrupt. The request must not hit the next
    // two queries, yet it stays recorded until it is consumed.
    manager.cancelActiveOperation();
    EXPECT_EQ(scalar("SELECT 5"), "5");
    EXPECT_EQ(scalar("SELECT 6"), "6");
    EXPECT_TRUE(manager.consumeUserCancelRequest());
    EXPECT_FALSE(manager.consumeUserCancelRequest());
}

// A stop that set the run's flag while nothing ran (its interrupt found no statement) still stops
// the run's next logged statement, and its log row says so; without a run nothing changes.
TEST_F(DuckDbManagerTest, TheRunsStopTestStopsTheNextLoggedStatement) {
    bool stopped = false;
    // The test is a callback that reads the local flag by reference, so changing the flag later
    // needs no further call to the gateway.
    manager.setRunStopTest([&] { return stopped; });
    manager.runLoggedCommand("Visual Flow", "CREATE TABLE before_stop AS SELECT 1 AS x");
    stopped = true;
    manager.cancelActiveOperation();  // nothing is running: the interrupt alone would be lost
    EXPECT_THROW(manager.runLoggedCommand("Visual Flow", "CREATE TABLE after_stop AS SELECT 1 AS x"),
                 DuckDbCancelledException);
    // The stop takes effect before the statement has any result: the table does not exist,
    // although the log has a row for the attempt.
    EXPECT_EQ(scalar("SELECT count(*) FROM (SHOW TABLES) WHERE name = 'after_stop'"), "0");
    EXPECT_EQ(scalar("SELECT status FROM qxj_meta.command_log WHERE command_text LIKE 'CREATE TABLE after_stop%'"), "error");
    // An empty function takes the test away. The flag is still true, so the next logged command
    // would be stopped as well if the test stayed set.
    manager.setRunStopTest({});
    manager.runLoggedCommand("Visual Flow", "CREATE TABLE after_run AS SELECT 1 AS x");
    EXPECT_EQ(scalar("SELECT count(*) FROM (SHOW TABLES) WHERE name IN ('before_stop', 'after_run')"), "2");
}

// Runs three threads in order: the worker starts a long query, the closer asks to close while it
// runs, and this thread then cancels. The close must wait for the statement to end, because
// freeing the connection under a running query would be a use after free.
TEST_F(DuckDbManagerTest, CloseDuringARunningStatementWaitsForIt) {
    std::atomic<bool> started{false};
    std::thread worker([&] {
        started = true;
        EXPECT_THROW(manager.query(kLongQuery), DuckDbCancelledException);
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::thread closer([&] { manager.closeProject(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The query ends through this cancel, so the worker sees the cancelled exception and not an
    // error about a closed database.
    manager.cancelActiveOperation();
    worker.join();
    // isOpen is read only after both joins, when the close has finished.
    closer.join();
    EXPECT_FALSE(manager.isOpen());
}

TEST_F(DuckDbManagerTest, CleanupDropsOnlyTaskOutputsOfThisApplication) {
    // These options carry the flow and step that go with the command. The tables made with them
    // under "Visual Flow" are the candidates for cleanup.
    const LoggedCommandOptions flow{std::string("flow-1"), std::nullopt, std::string("step")};
    for (const char* name : {"Task001", "Task001_Task003", "task002"}) {
        manager.runLoggedCommand("Visual Flow",
                                 std::string("CREATE OR REPLACE TABLE \"") + name + "\" AS SELECT 1 AS x", flow);
    }
    // Task004 has a fitting name but was made by hand, so a matching name alone does not get a
    // table dropped. Task1a and MyTask001 also miss the name pattern.
    for (const char* name : {"Task004", "Task1a", "MyTask001"}) {
        manager.runLoggedCommand("manual_entry", std::string("CREATE TABLE \"") + name + "\" AS SELECT 1 AS x");
    }
    // Two tables go, Task001 and Task001_Task003. task002 came from the flow too but stays, since
    // the match is case-sensitive.
    EXPECT_EQ(manager.cleanupTemporaryTaskTables([] { return false; }), 2);
    std::vector<std::string> left;
    for (const auto& row : manager.query("SELECT name FROM (SHOW TABLES) ORDER BY name")) {
        left.push_back(dbValueText(row.value(0)));
    }
    EXPECT_EQ(left, (std::vector<std::string>{"MyTask001", "Task004", "Task1a", "task002"}));
    // The provenance rows go with the tables; one left behind could mark a later table of the same
    // name as made by a flow.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.table_metadata WHERE table_name LIKE 'Task001%'"), "0");
}

TEST_F(DuckDbManagerTest, CleanupAbortsBeforeAndBetweenDrops) {
    for (const char* name : {"Task001", "Task002"}) {
        manager.runLoggedCommand("Visual Flow", std::string("CREATE TABLE ") + name + " AS SELECT 1 AS x");
    }
    // The callback is asked before any work starts, so an immediate true drops nothing and both
    // tables are there for the next call.
    EXPECT_EQ(manager.cleanupTemporaryTaskTables([] { return true; }), 0);
    int calls = 0;
    // The first call is the check before SHOW TABLES, the second lets one drop through.
    EXPECT_EQ(manager.cleanupTemporaryTaskTables([&calls] { return ++calls > 2; }), 1);
    DuckDbManager closed;
    // On a gateway that was never opened, cleanup returns 0 and does not throw.
    EXPECT_EQ(closed.cleanupTemporaryTaskTables([] { return false; }), 0);
}

// queryEphemeral is static and needs no open project. The shared instance must report the same
// open state before and after, whichever that was.
TEST(DuckDbManagerEphemeral, QueriesWithoutTouchingTheGateway) {
    DuckDbManager& manager = DuckDbManager::instance();
    const bool wasOpen = manager.isOpen();
    const auto rows = DuckDbManager::queryEphemeral("SELECT typeof(1 + 1.5) AS t, 42 AS n");
    ASSERT_EQ(rows.size(), 1u);
    // DuckDB treats the integer as DECIMAL(10,0) and 1.5 as DECIMAL(2,1). Together they need
    // DECIMAL(11,1), and the addition adds one digit for the carry, which gives DECIMAL(12,1).
    EXPECT_EQ(dbValueText(rows[0].get("t")), "DECIMAL(12,1)");
    EXPECT_EQ(manager.isOpen(), wasOpen);
    // Errors here are DuckDbApiError, while the gateway's own methods are tested above for
    // DuckDbException.
    EXPECT_THROW(DuckDbManager::queryEphemeral("SELECT * FROM missing"), DuckDbApiError);
}

// The keys ensured once live with the connection, whichever gateway ran their statements: a ROLLBACK
// of the caller's own forgets the provenance table made inside it, and the next statement makes it again.
TEST_F(DuckDbManagerTest, ARollbackForgetsTheProvenanceTableMadeInsideIt) {
    // Reopening gives a new connection. The provenance table is then dropped by hand, so it has to
    // be made again inside the transaction below.
    manager.closeProject();
    manager.openProject(path);
    manager.execute("DROP TABLE qxj_meta.table_metadata");
    manager.execute("BEGIN TRANSACTION");
    manager.runLoggedCommand("Visual Flow", "CREATE TABLE undone AS SELECT 1 AS x");
    // Undoes the table, its provenance row and the provenance table together. If the connection
    // still counted that table as made, the next logged command would write to a table that no
    // longer exists.
    manager.execute("ROLLBACK");
    manager.runLoggedCommand("Visual Flow", "CREATE TABLE kept AS SELECT 1 AS x");
    // Only "kept" is listed: the row for "undone" went with the rollback.
    EXPECT_EQ(scalar("SELECT string_agg(table_name, ',') FROM qxj_meta.table_metadata"), "kept");
}

// Records every text that passes through the gateway's own statement calls.
class WatchedGateway : public DuckDbManager {
public:
    // The text is noted before the call is passed on, so a statement that fails is recorded too.
    // The overrides catch calls made through the base class as well, because these methods are
    // virtual.
    int execute(const std::string& sql) override {
        seen.push_back(sql);
        return DuckDbManager::execute(sql);
    }
    DbRows query(const std::string& sql) override {
        seen.push_back(sql);
        return DuckDbManager::query(sql);
    }
    int64_t executeParameterized(const std::string& key, const std::string& sql,
                                 const std::vector<DbValue>& parameters) override {
        seen.push_back(sql);
        return DuckDbManager::executeParameterized(key, sql, parameters);
    }
    std::vector<std::string> seen;
};

// The command log, its journal, the rows held back and provenance write on the project's connection:
// none of their statements comes back through the gateway that logs, on any path a logged statement
// takes, nor in the replay at open. What they write is all there.
TEST(DuckDbManagerLayers, TheLogsOwnStatementsNeverPassThroughTheGateway) {
    TempDir dir;
    const std::string path = (dir / "Audit.qxj").string();
    WatchedGateway gateway;
    gateway.openProject(path);
    FernhollowSchemaInitializer::initializeFernhollowSchema(gateway);
    // The project is closed before the journal is written, so the entries are there when the next
    // open looks for them.
    gateway.closeProject();
    // What a killed process left in the journal: a finished statement and one cut off.
    {
        // This entry is written in two parts, the start and then an outcome under the same id, 1.
        // Entry 2 has a start and no outcome, which is how a statement cut off by a kill looks.
        CommandLogJournalEntry finished{1, 1772359200000000, "Flow", "CREATE TABLE replayed AS SELECT 1 AS x",
                                        std::string("flow-1"), std::string("s1")};
        finished.outcome = CommandLogJournalOutcome{{3, std::nullopt, 1, "success", std::nullopt, std::nullopt},
                                                    std::nullopt, {DUCKDB_STATEMENT_TYPE_CREATE}};
        const CommandLogJournalEntry cut{2, 1772359201000000, "Flow", "SELECT 'killed'", std::nullopt, std::nullopt};
        std::ofstream(CommandLogJournal::pathFor(path), std::ios::binary)
            << CommandLogJournal::encode(finished) + CommandLogJournal::encodeOutcome(1, *finished.outcome) +
                   CommandLogJournal::encode(cut);
    }
    // Cleared before the open and not after it, so the statements of the replay are watched while
    // those of the schema set-up are left out.
    gateway.seen.clear();
    gateway.openProject(path);
    const LoggedCommandOptions flow{std::string("flow-1"), std::nullopt, std::string("step")};
    // Held back and written in a batch; held back by the caller; written around the statement inside a
    // transaction of the caller's own, whose statements share no transaction with their rows.
    gateway.runLoggedCommand("Visual Flow", "CREATE TABLE held AS SELECT 1 AS x", flow);
    gateway.runLoggedCommand("Visual Flow", "SET VARIABLE v = 1", flow);
    EXPECT_TRUE(gateway.holdFinishedLogRow("Visual Flow", "-- a comment block", std::string("flow-1"),
                                           {0, std::nullopt, std::nullopt, "success", std::nullopt, std::nullopt}));
    // Writes out the rows still held back, so they are in the log before the transaction begins.
    gateway.writeDeferredLogRows();
    gateway.execute("BEGIN TRANSACTION");
    gateway.runLoggedCommand("Visual Flow", "CREATE TABLE around AS SELECT 2 AS x", flow);
    gateway.execute("COMMIT");
    // None of the names held, around and replayed fits the task pattern, so nothing is dropped,
    // but the cleanup's statements are recorded and checked as well.
    EXPECT_EQ(gateway.cleanupTemporaryTaskTables([] { return false; }), 0);
    // This loop has to run before the reads below, which name command_log and table_metadata
    // themselves and go through the gateway.
    for (const std::string& text : gateway.seen) {
        EXPECT_THAT(text, ::testing::Not(HasSubstr("command_log"))) << text;
        EXPECT_THAT(text, ::testing::Not(HasSubstr("table_metadata"))) << text;
    }
    const auto rows = gateway.query(
        "SELECT command_text, status FROM qxj_meta.command_log ORDER BY log_id");
    std::vector<std::string> log;
    for (const DbRow& row : rows) log.push_back(dbValueText(row.value(0)) + " | " + dbValueText(row.value(1)));
    // Ids follow the order in which the commands began: the two journal entries first, then this
    // session's four. The entry without an outcome is closed as an error.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "CREATE TABLE replayed AS SELECT 1 AS x | success",
                       "SELECT 'killed' | error",
                       "CREATE TABLE held AS SELECT 1 AS x | success",
                       "SET VARIABLE v = 1 | success",
                       "-- a comment block | success",
                       "CREATE TABLE around AS SELECT 2 AS x | success",
                   }));
    const auto made = gateway.query("SELECT table_name FROM qxj_meta.table_metadata ORDER BY table_name");
    std::vector<std::string> tables;
    for (const DbRow& row : made) tables.push_back(dbValueText(row.value(0)));
    // Provenance has one row for each CREATE TABLE. SET, the comment and the cut-off SELECT add
    // none, while "replayed" is listed although this test never runs its statement.
    EXPECT_EQ(tables, (std::vector<std::string>{"around", "held", "replayed"}));
    gateway.closeProject();
}

}  // namespace
}  // namespace fernhollow::testing
