/*
 * Checks that command log rows survive being held back and survive a process that dies. A logged
 * command puts an entry in a journal file and later its outcome; the finished row reaches the log
 * table when something may read the log, when a batch is full, when the project closes, or from
 * the journal at the next open. Tests of the last path close the project, write journal bytes by
 * hand and open it again. Setup goes through execute, which adds no log rows, so the expected
 * counts cover only runLoggedCommand calls and rows put in by hand.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/duckdb/command_log_journal.h"
#include "core/duckdb/command_log_query.h"
#include "core/duckdb/deferred_command_log.h"
#include "project_fixture.h"

namespace fernhollow::testing {
namespace {

using CommandLogJournalTest = ProjectFixture;

// A step id is given only together with a flow. The test of flow comes after the move in the same
// braces, which works because a moved-from optional still reports that it holds a value. Id 7
// gives the time 10:00:07, so a row's time shows which entry it came from.
CommandLogJournalEntry entry(int64_t logId, const std::string& text, std::optional<std::string> flow = std::nullopt) {
    // 2026-03-01 10:00:00 UTC plus the id's seconds
    return {logId, 1772359200000000 + logId * 1000000, "Flow", text, std::move(flow), flow ? std::optional<std::string>("s1") : std::nullopt};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// a caller opens the project. Any earlier journal is overwritten.
void writeJournal(const std::string& projectPath, const std::string& bytes) {
    std::ofstream(CommandLogJournal::pathFor(projectPath), std::ios::binary) << bytes;
}

TEST(CommandLogJournalFormat, EntriesReadBackWholeAndADamagedTailIsDropped) {
    TempDir dir;
    const std::string path = (dir / "j.cmdlog").string();
    const CommandLogJournalEntry first = entry(1, "SELECT 'it''s'\n-- two lines, \u00e9", std::string("flow-1"));
    // An empty command text has to be read back as an entry too, not taken for the end of the
    // journal.
    CommandLogJournalEntry second = entry(2, "");
    second.outcome = CommandLogJournalOutcome{{12, std::string("3 rows returned"), 3, "success", std::nullopt,
                                               std::string("ab12")},
                                              std::string("script-1"),
                                              {DUCKDB_STATEMENT_TYPE_SELECT, DUCKDB_STATEMENT_TYPE_INSERT}};
    // An outcome follows its entry; one of an id with no entry adds nothing.
    const std::string good = CommandLogJournal::encode(first) + CommandLogJournal::encodeOutcome(99, *second.outcome) +
                             CommandLogJournal::encode(entry(2, "")) + CommandLogJournal::encodeOutcome(2, *second.outcome);
    std::string flipped = CommandLogJournal::encode(entry(3, "CREATE TABLE x AS SELECT 3"));
    // One bit changes but the length does not, so the entry looks complete and only a check of its
    // content can reject it.
    flipped.back() ^= 0x01;
    const std::string torn = CommandLogJournal::encode(entry(4, "CREATE TABLE y AS SELECT 4"));
    // The kept field is the number of entries that must be read back; damage at the end may cost
    // only what was being written there.
    struct Case {
        const char* name;
        std::string bytes;
        size_t kept;
    };
    // In the torn outcome case the first 20 bytes of an outcome for id 1 follow the good part.
    // Entry 1 must then come back without an outcome, exactly as it was before the fragment.
    const Case cases[] = {
        {"whole", good, 2},
        {"torn tail", good + torn.substr(0, torn.size() - 5), 2},
        {"torn header", good + torn.substr(0, 7), 2},
        {"checksum mismatch", good + flipped, 2},
        {"torn outcome", good + CommandLogJournal::encodeOutcome(1, *second.outcome).substr(0, 20), 2},
        {"garbage", good + std::string("not an entry at all"), 2},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the file, and the stream closes at the end of the statement, before
        // the read below.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const auto entries = CommandLogJournal::read(path);
        // The assertion stops the case on a wrong count, which keeps the two index accesses below
        // within bounds.
        ASSERT_EQ(entries.size(), c.kept);
        if (c.kept == 2) {
            EXPECT_EQ(entries[0], first);
            EXPECT_EQ(entries[1], second);
        }
    }
}

// A killed process's statement shows in the command log as cut off, whether its row was only in the
// journal or already pending in the file.
TEST_F(CommandLogJournalTest, EntriesWithoutARowBecomeInterruptedRowsOnceOnOpen) {
    manager.runLoggedCommand("Flow", "SELECT 1");
    const std::string existing = scalar("SELECT max(log_id) FROM qxj_meta.command_log");
    manager.execute("INSERT INTO qxj_meta.command_log (log_id, ts_utc, engine, command_text, source, status) "
                    "VALUES (5, now(), 'duckdb', 'SELECT 5', 'SQL Script', 'pending')");
    manager.closeProject();
    // What a killed process leaves: an entry whose row committed, one whose row did not, a torn tail.
    const std::string tail = CommandLogJournal::encode(entry(9, "SELECT 'torn'"));
    // This has to follow closeProject, because closing removes the journal. The first entry has no
    // outcome although its row is already committed; the row must win and keep its success status.
    writeJournal(path, CommandLogJournal::encode(entry(std::stoll(existing), "SELECT 1")) +
                           CommandLogJournal::encode(entry(7, "SELECT 'killed'", std::string("flow-7"))) +
                           tail.substr(0, tail.size() / 2));
    // The second pass opens a project whose journal is gone, so it shows that the recovered row is
    // not added again.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        manager.openProject(path);
        // The three rows are the committed one, the pending row 5 and the recovered row 7; the
        // torn entry 9 adds none.
        EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log"), "3");
        EXPECT_EQ(scalar("SELECT status FROM qxj_meta.command_log WHERE log_id = " + existing), "success");
        EXPECT_EQ(scalar("SELECT status || '|' || command_text || '|' || source || '|' || flow_id || '|' || step_id || "
                         "'|' || strftime(ts_utc, '%Y-%m-%d %H:%M:%S') FROM qxj_meta.command_log WHERE log_id = 7"),
                  "error|SELECT 'killed'|Flow|flow-7|s1|2026-03-01 10:00:07");
        // The aggregate of distinct messages equals the single constant only if rows 5 and 7 carry
        // the same text.
        EXPECT_EQ(scalar("SELECT string_agg(DISTINCT error_message) FROM qxj_meta.command_log WHERE log_id IN (5, 7)"),
                  CommandLogJournal::kInterruptedMessage);
        // The fixture's manager must let go of the database file before the shared manager opens
        // it.
        manager.closeProject();
        // The command log view reads through the shared manager, on the project it holds.
        DuckDbManager::instance().openProject(path);
        EXPECT_EQ(CommandLogQuery::countEntries(path), 3);
        DuckDbManager::instance().closeProject();
        EXPECT_FALSE(std::filesystem::exists(CommandLogJournal::pathFor(path)));
    }
    manager.openProject(path);
}

TEST_F(CommandLogJournalTest, HeldRowsLeaveTheJournalOnceWrittenAndStayWhenTheyCannotBe) {
    manager.execute("CREATE TABLE t (x INTEGER)");
    // The text that cannot be cast comes from a table, so the statement fails on stored data while
    // it runs.
    manager.execute("CREATE TABLE words AS SELECT 'x' AS v");
    const std::string journal = CommandLogJournal::pathFor(path);
    manager.runLoggedCommand("manual_entry", "INSERT INTO t VALUES (1)");
    EXPECT_THROW(manager.runLoggedCommand("manual_entry", "INSERT INTO t SELECT CAST(v AS INTEGER) FROM words"),
                 DuckDbException);
    // Both rows are held back; the journal has each entry with its outcome.
    const auto held = CommandLogJournal::read(journal);
    // These assertions guard the index accesses and the dereferenced outcomes that follow.
    ASSERT_EQ(held.size(), 2u);
    ASSERT_TRUE(held[0].outcome && held[1].outcome);
    EXPECT_EQ(held[0].outcome->row.status, "success");
    EXPECT_EQ(held[1].outcome->row.status, "error");
    EXPECT_EQ(held[0].outcome->statementTypes, std::vector<duckdb_statement_type>{DUCKDB_STATEMENT_TYPE_INSERT});
    // A read of the log writes them first, and the journal is emptied.
    EXPECT_EQ(scalar("SELECT string_agg(status, ',' ORDER BY log_id) FROM qxj_meta.command_log"), "success,error");
    // While the project is open the journal is emptied rather than deleted; the file itself goes
    // when the project closes.
    EXPECT_EQ(std::filesystem::file_size(journal), 0u);
    EXPECT_EQ(scalar("SELECT string_agg(x::TEXT, ',') FROM t"), "1");
    // The command log's own table gone: the failure row cannot be written, so the journal stays and the
    // next open writes the row from it.
    manager.execute("DROP TABLE qxj_meta.command_log");
    EXPECT_THROW(manager.runLoggedCommand("manual_entry", "SELECT CAST(v AS INTEGER) FROM words"), DuckDbException);
    // This brings the log table back. The journal still having bytes afterwards shows that
    // creating the table does not write the waiting row by itself.
    FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    EXPECT_GT(std::filesystem::file_size(journal), 0u);
    manager.closeProject();
    manager.openProject(path);
    // The row is found by its command text, as its id is not known here. Joining a boolean to text
    // gives true or false, so the result confirms both the status and the kind of error.
    EXPECT_EQ(scalar("SELECT status || '|' || (error_message LIKE '%Conversion Error%') FROM qxj_meta.command_log "
                     "WHERE command_text LIKE 'SELECT CAST(v%'"),
              "error|true");
}

// A variable or setting set alone commits nothing of its own: its finished row waits in the journal
// with the others, whatever the outcome, and the value is set at once.
TEST_F(CommandLogJournalTest, AVariableOrSettingSetAloneHasItsRowHeldBack) {
    const std::string journal = CommandLogJournal::pathFor(path);
    manager.runLoggedCommand("Flow", "SET VARIABLE \"vTotal.Task001\" = (SELECT 42)");
    manager.runLoggedCommand("Flow", "SET threads = 3");
    // The failing setting is logged as well, so the journal must hold three entries and the last
    // one an error outcome.
    EXPECT_THROW(manager.runLoggedCommand("Flow", "SET no_such_setting_here = 1"), DuckDbException);
    const auto held = CommandLogJournal::read(journal);
    ASSERT_EQ(held.size(), 3u);
    for (const auto& entry : held) ASSERT_TRUE(entry.outcome) << entry.commandText;
    EXPECT_EQ(held[0].outcome->row.status, "success");
    EXPECT_EQ(held[2].outcome->row.status, "error");
    // The value can be read although the row of the statement that set it is still waiting, so
    // holding a row back does not delay the statement's effect.
    EXPECT_EQ(scalar("SELECT getvariable('vTotal.Task001')"), "42");
    EXPECT_EQ(scalar("SELECT current_setting('threads')"), "3");
    EXPECT_EQ(scalar("SELECT string_agg(status, ',' ORDER BY log_id) FROM qxj_meta.command_log"),
              "success,success,error");
    EXPECT_EQ(std::filesystem::file_size(journal), 0u);
}

// Reads the raw bytes, so the comparisons below also check line ends and the final newline.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A lone COPY (a flow's export) commits nothing of its own either; one that may read the log, by its
// name or as a whole database, finds every earlier row written.
TEST_F(CommandLogJournalTest, ALoneCopyHasItsRowHeldBackAndReadsEveryEarlierRow) {
    const std::string journal = CommandLogJournal::pathFor(path);
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    // Created through execute, so this adds a value to the table but no row to the log.
    manager.execute("CREATE TABLE t AS SELECT 1 AS x");
    manager.runLoggedCommand("Flow", "INSERT INTO t VALUES (2)");
    manager.runLoggedCommand("Flow", "COPY t TO '" + (dir / "t.csv").string() + "' (FORMAT CSV)");
    const auto held = CommandLogJournal::read(journal);
    ASSERT_EQ(held.size(), 2u);
    ASSERT_TRUE(held[1].outcome);
    EXPECT_EQ(held[1].outcome->row.status, "success");
    EXPECT_EQ(held[1].outcome->statementTypes, std::vector<duckdb_statement_type>{DUCKDB_STATEMENT_TYPE_COPY});
    // The header is there by default; 1 comes from the table's creation and 2 from the logged
    // insert.
    EXPECT_EQ(fileText(dir / "t.csv"), "x\n1\n2\n");

    manager.runLoggedCommand("Flow", "COPY (SELECT count(*) FROM qxj_meta.command_log) TO '" +
                                         (dir / "count.csv").string() + "' (FORMAT CSV, HEADER false)");
    // The count covers the insert and the first export. The COPY that does the counting is not
    // included, because its own row is not in the table while it runs.
    EXPECT_EQ(fileText(dir / "count.csv"), "2\n");
    manager.execute("ATTACH '" + (dir / "copy.duckdb").string() + "' AS copy_target");
    manager.runLoggedCommand("Flow", "INSERT INTO t VALUES (3)");
    // The statement does not name the log at all, yet it copies that table too, so the insert just
    // before it must already be written.
    manager.runLoggedCommand("Flow", "COPY FROM DATABASE \"" + scalar("SELECT current_database()") + "\" TO copy_target");
    EXPECT_EQ(scalar("SELECT count(*) FROM copy_target.qxj_meta.command_log WHERE command_text = 'INSERT INTO t VALUES (3)'"),
              "1");
    manager.execute("DETACH copy_target");
    manager.runLoggedCommand("Flow", "CREATE VIEW log_view AS SELECT * FROM qxj_meta.command_log");
    manager.runLoggedCommand("Flow", "COPY (SELECT count(*) FROM log_view) TO '" + (dir / "viewed.csv").string() +
                                         "' (FORMAT CSV, HEADER false)");
    // The view hides the log's name from the statement. Six logged commands came before: two
    // inserts, three copies and the creation of the view.
    EXPECT_EQ(fileText(dir / "viewed.csv"), "6\n");
    manager.closeProject();
    manager.openProject(path);
    // With the last COPY there are seven logged commands, and after a reopen each has exactly one
    // finished row.
    EXPECT_EQ(scalar("SELECT string_agg(status, ',' ORDER BY log_id) FROM qxj_meta.command_log"),
              "success,success,success,success,success,success,success");
}

TEST_F(CommandLogJournalTest, AnOutcomeInTheJournalBecomesTheFinishedRowAndItsProvenanceOnOpen) {
    manager.closeProject();
    // What a process killed after its statement committed leaves: the entry and its outcome, no row.
    CommandLogJournalEntry made = entry(11, "CREATE TABLE made AS SELECT 1 AS x", std::string("flow-3"));
    made.source = "Visual Flow";
    // The 4 is the duration and the 0 the affected rows, as the first query below shows; the
    // CREATE statement type marks a command that made something.
    const CommandLogJournalOutcome outcome{{4, std::nullopt, 0, "success", std::nullopt, std::nullopt},
                                           std::nullopt,
                                           {DUCKDB_STATEMENT_TYPE_CREATE}};
    writeJournal(path, CommandLogJournal::encode(made) + CommandLogJournal::encodeOutcome(11, outcome));
    manager.openProject(path);
    EXPECT_EQ(scalar("SELECT status || '|' || duration_ms || '|' || rows_affected || '|' || flow_id || '|' || "
                     "strftime(ts_utc, '%Y-%m-%d %H:%M:%S') FROM qxj_meta.command_log WHERE log_id = 11"),
              "success|4|0|flow-3|2026-03-01 10:00:11");
    // The creation time must be that of the entry, 10:00:11, not the moment at which the project
    // was opened again.
    EXPECT_EQ(scalar("SELECT created_source || '|' || created_flow_id || '|' || strftime(created_at, '%H:%M:%S') "
                     "FROM qxj_meta.table_metadata WHERE table_name = 'made'"),
              "Visual Flow|flow-3|10:00:11");
}

TEST_F(CommandLogJournalTest, RowsHeldBackAreWrittenBeforeAnythingThatMayReadThem) {
    manager.execute("CREATE TABLE t (x INTEGER)");
    // Counts the logged inserts so far. Each increment goes with exactly one logged statement, so
    // it is also the number of log rows matching the pattern.
    int inserted = 0;
    // Held back while no view or macro reads the log; the views made next are noticed.
    for (int i = 0; i < 2; ++i)
        manager.runLoggedCommand("manual_entry", "INSERT INTO t VALUES (" + std::to_string(++inserted) + ")");
    manager.execute("CREATE VIEW log_view AS SELECT * FROM qxj_meta.command_log");
    manager.execute("CREATE MACRO log_rows() AS TABLE SELECT * FROM qxj_meta.command_log");
    const std::string count = "(SELECT count(*) FROM qxj_meta.command_log WHERE command_text LIKE 'INSERT INTO t%')";
    // Every query counts only commands that start with INSERT INTO t, so the logged counting
    // statements do not change the result. The UPDATE changes no row, as no x is below zero; its
    // text ends in a SELECT because the result is read from the last statement.
    struct Case {
        const char* name;
        std::string sql;
    };
    const Case cases[] = {
        {"the log by name", "SELECT " + count},
        {"a view over it", "SELECT count(*) FROM log_view WHERE command_text LIKE 'INSERT INTO t%'"},
        {"a macro over it", "SELECT count(*) FROM log_rows() WHERE command_text LIKE 'INSERT INTO t%'"},
        {"an UPDATE reading it", "UPDATE t SET x = " + count + " WHERE x < 0; SELECT " + count},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new insert comes before each read, so a row is waiting each time. In the first case
        // the logged read expects 3 and the plain query 4.
        manager.runLoggedCommand("manual_entry", "INSERT INTO t VALUES (" + std::to_string(++inserted) + ")");
        // A logged statement and a plain query both see every earlier row.
        EXPECT_EQ(dbValueText(manager.runLoggedCommand("manual_entry", c.sql).rows.at(0).value(0)),
                  std::to_string(inserted));
        manager.runLoggedCommand("manual_entry", "INSERT INTO t VALUES (" + std::to_string(++inserted) + ")");
        EXPECT_EQ(dbValueText(manager.query(c.sql).at(0).value(0)), std::to_string(inserted));
    }
    // A view made after the rows were held back reads them too.
    manager.runLoggedCommand("manual_entry", "INSERT INTO t VALUES (0)");
    manager.runLoggedCommand("manual_entry", "CREATE VIEW later_view AS SELECT * FROM log_view");
    manager.runLoggedCommand("manual_entry", "INSERT INTO t VALUES (0)");
    // The two inserts of 0 did not raise the counter, hence the added 2. The view reads the log
    // only through log_view, so the dependency has to be followed through both.
    EXPECT_EQ(scalar("SELECT count(*) FROM later_view WHERE command_text LIKE 'INSERT INTO t%'"),
              std::to_string(inserted + 2));
}

TEST_F(CommandLogJournalTest, AReaderOfTheLogMadeBeforeAnyRowIsHeldOrInAnEarlierSessionIsNoticed) {
    manager.execute("CREATE TABLE t (x INTEGER)");
    const std::string count = "count(*) FROM reader WHERE command_text LIKE 'INSERT INTO t%'";
    // In each case a reader of the log exists before any row is held back, so it cannot be noticed
    // as a change made while rows are waiting.
    struct Case {
        const char* name;
        std::string before;  // made in the session before, persisted
        std::string after;   // made right after the project opens again, no row held yet
        std::string sql;
        const char* drop;
    };
    const Case cases[] = {
        {"a view of the last session", "CREATE VIEW reader AS SELECT * FROM qxj_meta.command_log", "",
         "SELECT " + count, "DROP VIEW reader"},
        {"a macro of the last session", "CREATE MACRO reader_rows() AS TABLE SELECT * FROM qxj_meta.command_log", "",
         "SELECT count(*) FROM reader_rows() WHERE command_text LIKE 'INSERT INTO t%'", "DROP MACRO TABLE reader_rows"},
        {"a macro made as the project opens", "",
         "CREATE MACRO reader_rows() AS TABLE SELECT * FROM qxj_meta.command_log",
         "SELECT count(*) FROM reader_rows() WHERE command_text LIKE 'INSERT INTO t%'", "DROP MACRO TABLE reader_rows"},
        {"a temporary view made after a slow query", "",
         "SELECT count(*) FROM duckdb_functions(); CREATE TEMP VIEW reader AS SELECT * FROM qxj_meta.command_log",
         "SELECT " + count, "DROP VIEW reader"},
        {"a view over a view of the last session", "CREATE VIEW inner_reader AS SELECT * FROM qxj_meta.command_log",
         "CREATE VIEW reader AS SELECT * FROM inner_reader", "SELECT " + count,
         "DROP VIEW reader; DROP VIEW inner_reader"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.before.empty()) manager.execute(c.before);
        manager.closeProject();
        manager.openProject(path);
        if (!c.after.empty()) manager.execute(c.after);
        // Inserts of earlier cases stay in the log, so the expected count starts from what is
        // there: 0 in the first case, 2 in the second, 4 in the third.
        const std::string logged = scalar("SELECT count(*) FROM qxj_meta.command_log WHERE command_text LIKE 'INSERT INTO t%'");
        for (int i = 0; i < 2; ++i) manager.runLoggedCommand("manual_entry", "INSERT INTO t VALUES (" + std::to_string(i) + ")");
        EXPECT_EQ(dbValueText(manager.runLoggedCommand("manual_entry", c.sql).rows.at(0).value(0)),
                  std::to_string(std::stoi(logged) + 2));
        // The cases reuse the names reader and reader_rows, so each has to remove its own before
        // the next creates them.
        manager.execute(c.drop);
    }
}

TEST_F(CommandLogJournalTest, AKeyDeletedAndInsertedAgainAsTheProjectOpensIsTakenBack) {
    // The catalog question asked at open must not hold a transaction that still sees the deleted row.
    manager.execute("CREATE TABLE keyed (k TEXT PRIMARY KEY, v INTEGER)");
    manager.execute("INSERT INTO keyed VALUES ('a', 0)");
    // Starting at 1 keeps the new value different from the 0 inserted at first, so the last check
    // cannot pass on the old row.
    for (int v = 1; v <= 3; ++v) {
        SCOPED_TRACE(v);
        manager.closeProject();
        manager.openProject(path);
        // DuckDB can refuse a primary key as a duplicate while an older transaction still sees the
        // deleted row, so both statements run straight after the open, when such a transaction
        // could still be alive.
        EXPECT_NO_THROW(manager.execute("DELETE FROM keyed WHERE k = 'a'"));
        EXPECT_NO_THROW(manager.execute("INSERT INTO keyed VALUES ('a', " + std::to_string(v) + ")"));
        EXPECT_EQ(scalar("SELECT v FROM keyed"), std::to_string(v));
    }
}

TEST_F(CommandLogJournalTest, HeldRowsNeverJoinATransactionOfTheCallersOwn) {
    manager.execute("CREATE TABLE t (x INTEGER)");
    for (int i = 0; i < 3; ++i) manager.runLoggedCommand("manual_entry", "INSERT INTO t VALUES (" + std::to_string(i) + ")");
    // Three finished rows are waiting at this point. If they were written inside the transaction
    // started here, the rollback would take them away with the inserted 9.
    manager.execute("BEGIN TRANSACTION");
    manager.execute("INSERT INTO t VALUES (9)");
    manager.execute("ROLLBACK");
    // All three log rows are there, and the table has its three inserts without the 9.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE status = 'success'"), "3");
    EXPECT_EQ(scalar("SELECT count(*) FROM t"), "3");
}

TEST_F(CommandLogJournalTest, AFailingStatementOfSeveralUndoesTheTextAndTheCloseWritesItsRow) {
    manager.execute("CREATE TABLE t (x INTEGER)");
    manager.execute("CREATE TABLE words AS SELECT 'x' AS v");
    EXPECT_THROW(manager.runLoggedCommand("manual_entry",
                                          "INSERT INTO t VALUES (1); INSERT INTO t SELECT CAST(v AS INTEGER) FROM words"),
                 DuckDbException);
    // The first statement of the text succeeded by itself, so a 0 here shows that the whole text
    // is undone together.
    EXPECT_EQ(scalar("SELECT count(*) FROM t"), "0");
    // A full batch is written without waiting for a reader.
    for (size_t i = 0; i < DeferredCommandLog::kBatchRows + 3; ++i) manager.runLoggedCommand("manual_entry", "SELECT 1");
    EXPECT_LT(CommandLogJournal::read(CommandLogJournal::pathFor(path)).size(), DeferredCommandLog::kBatchRows);
    manager.closeProject();
    EXPECT_FALSE(std::filesystem::exists(CommandLogJournal::pathFor(path)));
    manager.openProject(path);
    // The loop gives kBatchRows + 3 rows and the failed command one more. That failure came first,
    // so the lowest id must carry the error.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log"), std::to_string(DeferredCommandLog::kBatchRows + 4));
    EXPECT_EQ(scalar("SELECT status FROM qxj_meta.command_log ORDER BY log_id LIMIT 1"), "error");
}

}  // namespace
}  // namespace fernhollow::testing
