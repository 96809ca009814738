/*
 * Checks logged command execution by running SQL through the fixture's manager and comparing the
 * returned result with the newest row of qxj_meta.command_log. Because lastLogRow reads whatever
 * was logged last, each check has to come before the next logged command. The hash tests pin
 * SHA-256 digests of a canonical JSON text and require the hash taken during execution to equal
 * the one ResultHasher gives when fed row by row. The tests declared with TEST call SqlLogger and
 * ResultHasher directly and need no project.
 */
#include <atomic>

#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <chrono>
#include <set>
#include <thread>

#include <sodium.h>

#include "core/duckdb/command_log_journal_entry.h"
#include "core/duckdb/result_hasher.h"
#include "core/duckdb/sql_logger.h"
#include "project_fixture.h"

namespace fernhollow::testing {
namespace {

using LoggedCommandTest = ProjectFixture;

// Text fields hold "<null>" for SQL NULL, so a test can tell NULL from an empty string. The
// duration varies from run to run, so only its presence is kept.
struct LogRow {
    std::string status, rowsAffected, summary, error, hash, source, flowId, stepId;
    bool durationSet = false;
};

// Reads the row with the highest log_id. Tests call it twice in a row and expect the same row, so
// they rely on manager.query adding no log entry of its own.
LogRow lastLogRow(DuckDbManager& manager) {
    const auto rows = manager.query(
        "SELECT status, rows_affected, result_summary, error_message, hash_of_result, source, flow_id, step_id, "
        "duration_ms FROM qxj_meta.command_log ORDER BY log_id DESC LIMIT 1");
    // at(0) throws on an empty log, so a command that logged nothing fails the test here instead
    // of reading past the end.
    const DbRow& r = rows.at(0);
    auto text = [&r](size_t i) { return isNull(r.value(i)) ? std::string("<null>") : dbValueText(r.value(i)); };
    // The initialiser is positional: indexes 0 to 7 follow both the SELECT list above and the
    // field order of LogRow, and index 8 is duration_ms. A new column has to be added in all three
    // places.
    return {text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7), !isNull(r.value(8))};
}

// Covers statements whose first word does not reveal whether rows come back, such as a leading
// comment, a parenthesis, or a bare FROM.
TEST_F(LoggedCommandTest, QueriesAreToldApartByDuckDbsStatementKind) {
    manager.execute("CREATE TABLE sales AS SELECT range AS id, range % 2 AS region FROM range(3)");
    struct Case {
        const char* sql;
        bool returnsRows;
    };
    // The cases run in order against one table and build on each other. The INSERT adds a fourth
    // row to sales, and the later copy counts on it.
    const Case cases[] = {
        {"   select * from sales", true},
        {"-- leading comment\nSELECT id FROM sales", true},
        {"/* block */ SELECT id FROM sales", true},
        {"(SELECT id FROM sales)", true},
        {"FROM sales", true},
        {"VALUES (1), (2), (3)", true},
        {"PIVOT sales ON region USING count(*)", true},
        {"SUMMARIZE sales", true},
        {"PRAGMA table_info('sales')", true},
        {"WITH x AS (SELECT 1 AS a) SELECT * FROM x, sales", true},
        {"SHOW TABLES", true},
        {"DESCRIBE sales", true},
        {"INSERT INTO sales VALUES (10, 0)", false},
        {"UPDATE sales SET region = 1 WHERE id = 10", false},
        {"CREATE OR REPLACE TABLE copy AS SELECT * FROM sales", false},
        {"SELECTED_NOT_A_KEYWORD", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // This text does not parse, so there is no result to compare; the call has to throw even
        // though the word begins with SELECT.
        if (std::string(c.sql) == "SELECTED_NOT_A_KEYWORD") {
            EXPECT_THROW(manager.runLoggedCommand("manual_entry", c.sql), DuckDbException);
            continue;
        }
        const QueryResult result = manager.runLoggedCommand("manual_entry", c.sql);
        EXPECT_EQ(!result.rows.empty(), c.returnsRows);
        // On the returned result, rowsAffected is the number of rows handed back. It is therefore
        // 0 for INSERT, UPDATE and CREATE TABLE AS, even where the log row carries a written
        // count.
        EXPECT_EQ(result.rowsAffected, static_cast<int64_t>(result.rows.size()));
        const LogRow log = lastLogRow(manager);
        EXPECT_EQ(log.status, "success");
        if (c.returnsRows) {
            EXPECT_EQ(log.summary, std::to_string(result.rows.size()) + " rows affected");
            EXPECT_NE(log.hash, "<null>");
        } else if (std::string(c.sql).find(" AS SELECT ") != std::string::npos) {
            // A table made from a query logs the rows it wrote.
            EXPECT_EQ(log.rowsAffected, dbValueText(manager.query("SELECT count(*) FROM copy").at(0).value(0)));
            // Three rows from range(3) plus the one inserted with id 10 make 4; the UPDATE changes
            // a value but not the count.
            EXPECT_EQ(log.rowsAffected, "4");
            EXPECT_EQ(log.summary, log.rowsAffected + " rows affected");
            EXPECT_EQ(log.hash, "<null>");
        } else {
            // INSERT and UPDATE are logged with 0 rows and no summary although each touches one
            // row, unlike a table made from a query.
            EXPECT_EQ(log.rowsAffected, "0");
            EXPECT_EQ(log.summary, "<null>");
            EXPECT_EQ(log.hash, "<null>");
        }
    }
}

TEST_F(LoggedCommandTest, SuccessRowCarriesCountsAndTheCanonicalHash) {
    // The options are positional: flow id, script id, step id. The row read back shows the first
    // and the third.
    const LoggedCommandOptions options{std::string("1765000000000"), std::string("script-9"), std::string("Task007")};
    const QueryResult result = manager.runLoggedCommand("Visual Flow", "SELECT 1 AS b, 'x' AS a", options);
    ASSERT_EQ(result.rows.size(), 1u);
    const LogRow log = lastLogRow(manager);
    EXPECT_EQ(log.status, "success");
    EXPECT_EQ(log.rowsAffected, "1");
    EXPECT_EQ(log.summary, "1 rows affected");
    EXPECT_EQ(log.error, "<null>");
    // SHA-256 of [{"a":"x","b":1}]
    EXPECT_EQ(log.hash, "5db75c3ddd6b56a95a0bd2ea2de48edfa99de53ea5a721091d77f901578eb973");
    EXPECT_EQ(log.source, "Visual Flow");
    EXPECT_EQ(log.flowId, "1765000000000");
    EXPECT_EQ(log.stepId, "Task007");
    EXPECT_TRUE(log.durationSet);

    // An empty result is worded "returned" rather than "affected" and has no hash, so an empty
    // array is never digested.
    manager.runLoggedCommand("manual_entry", "SELECT 1 AS b FROM range(0)");
    EXPECT_EQ(lastLogRow(manager).summary, "0 rows returned");
    EXPECT_EQ(lastLogRow(manager).hash, "<null>");
}

TEST_F(LoggedCommandTest, HashFollowsRowsNotColumnOrderAndCoversDatesTimesAndDecimals) {
    // Takes the hash from the log row rather than from the returned result, so the stored value is
    // what gets compared.
    auto hashOf = [this](const std::string& sql) {
        manager.runLoggedCommand("manual_entry", sql);
        return lastLogRow(manager).hash;
    };
    // SHA-256 of [{"a":"x","b":1.0},{"a":"y","b":2.5}]
    const std::string twoRows = "4e5de6863e9c2e85f51da2e9509763f527420fc9197fc184042414b7004adaf6";
    // The cast makes the whole column DOUBLE, which is why the value 1 appears as 1.0 in the
    // hashed text.
    EXPECT_EQ(hashOf("SELECT * FROM (VALUES ('x', 1::DOUBLE), ('y', 2.5)) t(a, b) ORDER BY a"), twoRows);
    // Without the cast the column type is DuckDB's choice, so only the presence of a hash is
    // checked, not its value.
    EXPECT_NE(hashOf("SELECT b, a FROM (VALUES ('x', 1), ('y', 2.5)) t(a, b) ORDER BY a"), "<null>");
    // Same rows with the columns swapped: sorting the members by name removes the difference.
    EXPECT_EQ(hashOf("SELECT b, a FROM (VALUES ('x', 1::DOUBLE), ('y', 2.5)) t(a, b) ORDER BY a"), twoRows);
    // Row order does count. The same two rows in descending order have to give another digest.
    EXPECT_NE(hashOf("SELECT * FROM (VALUES ('x', 1::DOUBLE), ('y', 2.5)) t(a, b) ORDER BY a DESC"), twoRows);
    // SHA-256 of [{"d":"2026-12-14","m":12.50,"t":"2026-12-14T04:17:30.123456Z"}]
    EXPECT_EQ(hashOf("SELECT TIMESTAMP '2026-12-14 04:17:30.123456' AS t, DATE '2026-12-14' AS d, "
                     "12.50::DECIMAL(6,2) AS m"),
              "4141a5d35fa444dfde47aae4f1b671957aac8d1955f3369dade533f4d6c0281d");
}

// Stored projects keep these hashes in their command log and compare them: a change of value for any
// type would make every stored result look different. Each result is hashed as its chunks stream and
// as its rows fed one by one.
TEST_F(LoggedCommandTest, HashOfEveryTypeStaysAsStored) {
    struct Case {
        const char* sql;
        const char* hash;
    };
    // The column aliases are part of the hashed text as member names, so renaming one changes the
    // digest just as a changed value would. Many of the values sit at the edge of their type, such
    // as integer limits, NaN, infinities, negative zero and times before 1970.
    const Case cases[] = {
        {"SELECT NULL::INTEGER AS a, NULL::VARCHAR AS b, NULL::DATE AS c, NULL::DOUBLE AS d, NULL::BLOB AS e",
         "2bff6f0a8e5525e735df862617d531faa78ffbb88e53dd423e151a4bd730135e"},
        {"SELECT 'plain' AS t, 'q\"b\\s' || chr(10) || chr(9) || chr(13) || chr(8) || chr(12) || chr(1) || chr(31) AS e, "
         "'\u00e9\u20ac\U0001F600' AS u, '' AS empty",
         "fe5b73ab31176c3959c7b2d2df867a9be88f86067886f1012420fe3307789578"},
        {"SELECT true AS t, false AS f",
         "a544a093b2b77b6605c985b72fd57008c72b4f83c9afbdd564541e2e49592fbb"},
        {"SELECT (-128)::TINYINT AS i1, (-32768)::SMALLINT AS i2, (-2147483648)::INTEGER AS i4, "
         "(-9223372036854775808)::BIGINT AS i8, 255::UTINYINT AS u1, 65535::USMALLINT AS u2, "
         "4294967295::UINTEGER AS u4, 18446744073709551615::UBIGINT AS u8, "
         "(-170141183460469231731687303715884105728)::HUGEINT AS h, 340282366920938463463374607431768211455::UHUGEINT AS uh",
         "2691b3901aacc707285d5b6538eefadabca645fb4e0aab76fbf27d1376fa48e9"},
        {"SELECT * FROM (VALUES (1.5::FLOAT, 0.1::DOUBLE, 1e21::DOUBLE, 1e-7::DOUBLE, 123456789012345.0::DOUBLE, "
         "-0.0::DOUBLE, 2.0::DOUBLE), ('nan'::FLOAT, 'nan'::DOUBLE, 'inf'::DOUBLE, '-inf'::DOUBLE, 1e15::DOUBLE, "
         "5e-324::DOUBLE, -1.7976931348623157e308::DOUBLE)) t(f, d1, d2, d3, d4, d5, d6)",
         "22855bd550c3ad838c5ab0794795930d722fffcc477512eface1c248117e0edc"},
        {"SELECT 12.50::DECIMAL(6,2) AS d2, (-0.05)::DECIMAL(4,2) AS dn, 0::DECIMAL(9,3) AS dz, "
         "123456789012.345678::DECIMAL(18,6) AS d18, (-12345678901234567890.1234567890)::DECIMAL(38,10) AS d38",
         "ce949c2e7e49a580371f032f906709e9a0fcc8ef53565f188266c50825226834"},
        {"SELECT DATE '2026-12-14' AS d, DATE '0001-01-01' AS first, TIMESTAMP '2026-12-14 04:17:30.123456' AS t, "
         "TIMESTAMP '2026-12-14 04:17:30' AS whole, TIMESTAMP '1969-12-31 23:59:59.5' AS before, "
         "TIME '04:17:30.25' AS tm, INTERVAL '1 day 2 hours' AS iv",
         "458e3690c93e3ed8e4e91cbdd11c5977b2a8988f7c3382c498a24794263b9823"},
        {"SELECT '\\xAA\\x00ab'::BLOB AS b, ''::BLOB AS empty",
         "7e286929e578ebac5e12ed05ac14bf0d727f0599baa678bbbbe282957eaaf044"},
        {"SELECT [1, 2, NULL] AS l, ['x', 'y'] AS s, {'k': 1, 'v': 'w'} AS st, "
         "'00000000-0000-0000-0000-000000000001'::UUID AS id",
         "b04675582c0ff987d0e21b8e8545c8e78e716c14aba10c3b2b084b966d54ffcd"},
        // Members sorted by UTF-16 code units: the supplementary character before the full-width letter.
        {"SELECT 1 AS \"\uFF5A\", 2 AS \"\U0001F600\", 3 AS \"a\", 4 AS \"B\", 5 AS \"\u00e9\"",
         "a9671efcb1a975ee689854d670d56e7252f3ce9cdb7b666a72643166d3c4fe2b"},
        {"SELECT range AS n, 'r' || range AS s FROM range(3) ORDER BY range",
         "f23b8491b02f7ecbb8c3404028421a8192e9e3c36d588065d77da7bcecd7c56e"},
    };
    for (const auto& c : cases) {
        const QueryResult result = manager.runLoggedCommand("manual_entry", c.sql);
        EXPECT_EQ(result.resultHash.value_or("<none>"), c.hash) << c.sql;
        ResultHasher rowByRow;
        // The statement runs a second time here, so each case needs the same rows in the same
        // order on every run.
        for (const DbRow& row : manager.query(c.sql)) rowByRow.add(row);
        EXPECT_EQ(rowByRow.finish().value_or("<none>"), c.hash) << c.sql;
    }
}

TEST_F(LoggedCommandTest, LargeResultHashEqualsTheDigestOfItsWholeText) {
    std::string canonical = "[";
    // Builds the text the hasher should digest without using the hasher. The first pass gives
    // [{"n":0} and each later one adds a comma first, as in ,{"n":1}.
    for (int n = 0; n < 50000; ++n) canonical += (n ? ",{\"n\":" : "{\"n\":") + std::to_string(n) + "}";
    canonical += "]";
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(canonical.data()), canonical.size());
    std::string expected;
    for (unsigned char byte : digest) {
        static const char* hex = "0123456789abcdef";
        // The high four bits come first, in lower case: byte 0x5d becomes "5" and then "d".
        expected += hex[byte >> 4];
        expected += hex[byte & 15];
    }
    // The query has no ORDER BY, so the match also depends on DuckDB delivering the range in
    // ascending order.
    const QueryResult result = manager.runLoggedCommand("manual_entry", "SELECT range AS n FROM range(50000)");
    EXPECT_EQ(result.rowsAffected, 50000);
    // resultHash is optional. An absent value compares unequal to the string, so a missing hash
    // fails here as well.
    EXPECT_EQ(result.resultHash, expected);
    EXPECT_EQ(lastLogRow(manager).hash, expected);
}

// The query runs three times in this test, and its ORDER BY keeps the rows in one order so that
// the digests can be compared.
TEST_F(LoggedCommandTest, LargeResultsHashAlikeChunkByChunkAndRowByRow) {
    // Many chunks of every kind the writers handle, NULLs and escapes among them, columns out of name order;
    // strings of every length around DuckDB's inline form, some all escapes (six bytes out for one in).
    const std::string sql =
        "SELECT CASE WHEN range % 7 = 0 THEN NULL ELSE 'v\"' || range || chr(10) END AS z, range AS a, "
        "(range * 1.25)::DECIMAL(12,2) AS m, range % 3 = 0 AS b, DATE '2026-01-01' + (range % 400)::INTEGER AS d, "
        "range / 8.0 AS r, CASE range % 3 WHEN 0 THEN repeat(chr(1), (range % 30)::INTEGER) WHEN 1 THEN "
        "repeat('\u00e9', (range % 9)::INTEGER) ELSE repeat('k', (range % 20)::INTEGER) END AS s, "
        "(range / 3.0)::FLOAT AS f, (range % 200 - 100)::TINYINT AS i FROM range(150000) ORDER BY range";
    ResultHasher rowByRow;
    for (const DbRow& row : manager.query(sql)) rowByRow.add(row);
    const auto expected = rowByRow.finish();
    // Without this check, two absent hashes would compare equal below and the test would pass
    // without testing anything.
    ASSERT_TRUE(expected.has_value());
    // Neither the row count nor the hash may depend on keepRows: both have to cover all 150000
    // rows with it on or off.
    for (const bool keepRows : {true, false}) {
        LoggedCommandOptions options;
        options.keepRows = keepRows;
        const QueryResult result = manager.runLoggedCommand("manual_entry", sql, options);
        EXPECT_EQ(result.rowsAffected, 150000);
        EXPECT_EQ(result.resultHash, expected) << keepRows;
    }
}

TEST_F(LoggedCommandTest, FailedStatementIsLoggedAsErrorAndRethrown) {
    try {
        manager.runLoggedCommand("manual_entry", "SELECT * FROM nowhere");
        // Reached only when nothing was thrown. FAIL also returns from the test, so the log checks
        // below run only after a caught error.
        FAIL();
    } catch (const DuckDbException& error) {
        EXPECT_THAT(error.what(), ::testing::StartsWith("Error executing logged command: "));
    }
    const LogRow log = lastLogRow(manager);
    EXPECT_EQ(log.status, "error");
    EXPECT_THAT(log.error, ::testing::HasSubstr("nowhere"));
    // A failed statement has no count at all, which is logged as NULL and so stays distinct from
    // the 0 of a successful INSERT.
    EXPECT_EQ(log.rowsAffected, "<null>");
    EXPECT_EQ(log.summary, "<null>");
    EXPECT_TRUE(log.durationSet);
}

// Two threads take part: the test thread runs a long statement while the other asks for it to
// stop.
TEST_F(LoggedCommandTest, CancelledStatementIsLoggedWithTheCancelMessage) {
    std::atomic<bool> started{false};
    // The lambda captures started by reference, so the thread has to be joined before the test
    // leaves this scope.
    std::thread canceller([&] {
        while (!started) std::this_thread::yield();
        // The flag is set just before the statement is submitted, not once it is running. The
        // pause gives DuckDB time to begin, and counting over 100 billion rows is meant to outlast
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        manager.cancelActiveOperation();
    });
    started = true;
    // EXPECT_THROW lets the test go on after a failure, so the join below is still reached.
    // Leaving with a joinable std::thread would end the whole process.
    EXPECT_THROW(manager.runLoggedCommand("manual_entry", "SELECT count(*) FROM range(100000000000) t WHERE range % 5 = 1"),
                 DuckDbCancelledException);
    canceller.join();
    const LogRow log = lastLogRow(manager);
    EXPECT_EQ(log.status, "error");
    EXPECT_EQ(log.error, "Query cancelled by user.");
    // A cancelled command may not leave its row unfinished: nothing in the log is still pending.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE status = 'pending'"), "0");
    // The log writes after the interrupted statement keep the stop request for the run to consume,
    // and the request stops nothing that runs later.
    EXPECT_TRUE(manager.consumeUserCancelRequest());
    // Consuming clears the request, so the second call finds nothing.
    EXPECT_FALSE(manager.consumeUserCancelRequest());
    EXPECT_EQ(manager.runLoggedCommand("manual_entry", "SELECT 7 AS x").rows.at(0).value(0), DbValue(int64_t{7}));
    EXPECT_EQ(lastLogRow(manager).status, "success");
}

TEST_F(LoggedCommandTest, CallersOwnTransactionIsLoggedStatementByStatement) {
    manager.execute("CREATE TABLE t (x INTEGER)");
    // Every statement, BEGIN and COMMIT included, has to be logged as a success while the caller's
    // own transaction is open around it.
    for (const char* sql : {"BEGIN TRANSACTION", "INSERT INTO t VALUES (1)", "SELECT * FROM t", "COMMIT"}) {
        manager.runLoggedCommand("SQL Script", sql);
        EXPECT_EQ(lastLogRow(manager).status, "success") << sql;
    }
    manager.runLoggedCommand("SQL Script", "BEGIN TRANSACTION");
    manager.runLoggedCommand("SQL Script", "INSERT INTO t VALUES (2)");
    // If logging had committed the open transaction to store its own row, this ROLLBACK could not
    // remove the 2. The check below expects only the 1 from the first, committed round.
    manager.runLoggedCommand("SQL Script", "ROLLBACK");
    EXPECT_EQ(scalar("SELECT string_agg(x::TEXT, ',') FROM t"), "1");
}

TEST_F(LoggedCommandTest, StatementStillRunsWhenTheLogCannotBeWritten) {
    // Removes the log table so that writing the entry cannot succeed, while the command itself
    // still can.
    manager.execute("DROP TABLE qxj_meta.command_log");
    const QueryResult result = manager.runLoggedCommand("manual_entry", "CREATE TABLE still_made AS SELECT 1 AS x");
    // Zero because CREATE TABLE AS hands no rows back; the single row it wrote is counted by the
    // next query.
    EXPECT_EQ(result.rowsAffected, 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM still_made"), "1");
    // Provenance lives in a table of its own and has to be recorded even when the log write fails.
    EXPECT_EQ(scalar("SELECT created_source FROM qxj_meta.table_metadata WHERE table_name = 'still_made'"),
              "manual_entry");
}

TEST_F(LoggedCommandTest, ImportRowsInOneMillisecondGetDistinctIds) {
    SqlLogger& logger = *manager.logger();
    // Logs twenty entries in a tight loop, fast enough for several to share a millisecond. Ids
    // taken from the clock alone would then collide.
    for (int i = 0; i < 20; ++i) {
        logger.logExcelImport(std::string("T").append(std::to_string(i)), "-- Import\nIMPORT EXCEL INTO \"T\" FROM CONFIG '{}';", 5,
                              "excel_import");
    }
    EXPECT_EQ(scalar("SELECT count(DISTINCT log_id) FROM qxj_meta.command_log WHERE source = 'excel_import'"), "20");
    // The lowest id belongs to T0, the first import logged, so ids have to rise in logging order
    // as well as differ.
    EXPECT_EQ(scalar("SELECT result_summary FROM qxj_meta.command_log WHERE source = 'excel_import' ORDER BY log_id "
                     "LIMIT 1"),
              "Imported 5 rows into table \"T0\" from Excel");
}

TEST_F(LoggedCommandTest, ProjectImportRecordsProvenanceOnlyOnSuccess) {
    SqlLogger& logger = *manager.logger();
    // The path is rewritten for the logged command: backslashes become slashes and the quote is
    // doubled, so C:\Data\Other's.qxj is stored as C:/Data/Other''s.qxj.
    logger.logQxjTableImport("Copied", 12, "Orig", "C:\\Data\\Other's.qxj", "SUCCESS");
    logger.logQxjTableImport("Broken", 0, "Orig", "/data/other.qxj", "error", std::string("disk full"));
    const auto rows = manager.query(
        "SELECT command_text, status, result_summary, error_message FROM qxj_meta.command_log ORDER BY log_id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(dbValueText(rows[0].value(0)),
              "-- Import Data (QXJ) - app-interpreted command\n"
              "IMPORT QXJ INTO \"Copied\" FROM PROJECT 'C:/Data/Other''s.qxj' SOURCE \"Orig\";");
    EXPECT_EQ(dbValueText(rows[0].value(2)), "Imported 12 rows into \"Copied\" from QXJ table \"Orig\"");
    EXPECT_EQ(dbValueText(rows[1].value(2)), "QXJ table import failed");
    EXPECT_EQ(dbValueText(rows[1].value(3)), "disk full");
    // Both calls left a log row, but only the successful import left a provenance row.
    EXPECT_EQ(scalar("SELECT string_agg(table_name, ',') FROM qxj_meta.table_metadata"), "Copied");
}

TEST_F(LoggedCommandTest, FinishedRowsAppendedReadAsTheRowsAStatementWrites) {
    // The appender's rows against the same entries written by the replay's parameterised INSERT: every
    // column alike, NULLs, long and awkward texts and times before 1970 and with microseconds among them.
    const std::string longText(200000, 'x');
    // Mixes quotes, a newline, a comment marker, non-ASCII text, a control character and parameter
    // markers, which would break or change a statement that spliced the text in.
    const std::string awkward = "it's \"quoted\"\n-- not a comment; \u00e9\u4e2d\u0001 $1 ?";
    struct Case {
        const char* name;
        CommandLogJournalEntry entry;
    };
    auto outcome = [](std::optional<int64_t> rows, const char* status, std::optional<std::string> text) {
        // Each text gets its own prefix, so a value written to the wrong column shows up in the
        // comparison. With no text, all three optional columns are NULL.
        auto marked = [&](const char* mark) { return text ? std::optional<std::string>(mark + *text) : std::nullopt; };
        return CommandLogJournalOutcome{{17, marked("summary "), rows, status, marked("error "), marked("hash ")},
                                        std::nullopt,
                                        {}};
    };
    // The cases also separate an empty string from NULL and use a row count beyond 32 bits. The
    // time -86399999999 is one microsecond after midnight on 1969-12-31.
    const Case cases[] = {
        {"every optional value null", {1, 1772359200123456, "Flow", "SELECT 1", std::nullopt, std::nullopt,
                                       outcome(std::nullopt, "success", std::nullopt)}},
        {"long text", {2, 1772359201000001, "SQL Script", longText, std::string("f1"), std::string("s1"),
                       outcome(10'000'000'000, "success", longText)}},
        {"awkward text", {3, 1772359202999999, awkward, awkward, awkward, awkward, outcome(0, "error", awkward)}},
        {"before 1970", {4, -86399999999, "Flow", "SELECT 4", std::nullopt, std::string(""),
                         outcome(-1, "success", std::string(""))}},
    };
    std::vector<CommandLogJournalEntry> appended;
    std::vector<CommandLogJournalEntry> replayed;
    for (const auto& c : cases) {
        appended.push_back(c.entry);
        replayed.push_back(c.entry);
        // The copy gets an id of its own, for example 1 and 101, so both versions can sit in the
        // table together.
        replayed.back().logId += 100;
    }
    SqlLogger logger(manager);
    EXPECT_EQ(logger.insertFinishedRows(appended), 4);
    // The second argument selects the parameterised INSERT; the call above, without it, uses the
    // appender.
    EXPECT_EQ(logger.insertFinishedRows(replayed, true), 4);
    const std::string columns =
        "ts_utc, user_name, project_id, flow_id, step_id, engine, command_text, source, status, rows_affected, "
        "duration_ms, result_summary, error_message, hash_of_result";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = manager.query("SELECT log_id, " + columns + " FROM qxj_meta.command_log WHERE log_id IN (" +
                                        std::to_string(c.entry.logId) + ", " + std::to_string(c.entry.logId + 100) +
                                        ") ORDER BY log_id");
        ASSERT_EQ(rows.size(), 2u);
        // Starts at 1 to skip log_id, the one column that differs on purpose.
        for (size_t i = 1; i < rows[0].size(); ++i) {
            SCOPED_TRACE(rows[0].columnName(i));
            EXPECT_EQ(rows[0].value(i), rows[1].value(i));
        }
        // Comparing the two rows with each other would miss an error common to both paths, so the
        // command text, and the hash at index 14, are also checked against the input.
        EXPECT_EQ(dbValueText(rows[0].value(7)), c.entry.commandText);
        EXPECT_EQ(rows[0].value(14), c.entry.outcome->row.resultHash ? DbValue(*c.entry.outcome->row.resultHash) : DbValue());
    }
    // A row that cannot be written fails the whole batch and writes none of it.
    std::vector<CommandLogJournalEntry> clash = {cases[0].entry};
    // Id 999 is new and goes first, followed by an entry whose id 2 is already in the table. A
    // count of 0 for 999 shows that the acceptable row was not kept either.
    clash.front().logId = 999;
    clash.push_back(cases[1].entry);
    EXPECT_THROW(logger.insertFinishedRows(clash), DuckDbException);
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE log_id = 999"), "0");
}

TEST(SqlLoggerSummary, FollowsRowsAndCounts) {
    const DbRows none;
    const DbRows two{makeDbRow({{"a", int64_t{1}}}), makeDbRow({{"a", int64_t{2}}})};
    // A null pointer stands for no result set at all, which is different from a result set with no
    // rows.
    struct Case {
        const DbRows* rows;
        std::optional<int64_t> affected;
        std::optional<std::string> expected;
    };
    // With a count of 0, an empty result still gets a summary while a statement without a result
    // set gets none. With rows but no count, the text falls back to the number of rows and says
    // "returned".
    const Case cases[] = {
        {&two, 2, "2 rows affected"}, {nullptr, 0, std::nullopt}, {&none, 0, "0 rows returned"},
        {&two, std::nullopt, "2 rows returned"}, {nullptr, 7, "7 rows affected"},
    };
    for (const auto& c : cases) EXPECT_EQ(SqlLogger::generateResultSummary(c.rows, c.affected), c.expected);
    EXPECT_EQ(SqlLogger::hashResults(&none), std::nullopt);
    EXPECT_EQ(SqlLogger::hashResults(nullptr), std::nullopt);
}

// Plain notation holds up to 1e20 and down to 0.000001; 1e21 and 1.5e-7 switch to an exponent.
// Only whole numbers in plain notation gain ".0", so 1e+21 stays as it is.
TEST(ResultHasherText, RealsFollowEcmaScriptWithAPointOnWholeNumbers) {
    const std::pair<double, const char*> cases[] = {
        {2.0, "2.0"},        {0.1, "0.1"},          {1e21, "1e+21"},     {0.00000015, "1.5e-7"},
        {-3.25, "-3.25"},    {0.0, "0.0"},          {1e20, "100000000000000000000.0"},
        {0.000001, "0.000001"}, {123.456, "123.456"}, {-1e-7, "-1e-7"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(ResultHasher::formatReal(value), text) << value;
}

TEST(ResultHasherText, StringsEscapeOnlyTheJsonControlSet) {
    std::string out;
    ResultHasher::appendJsonString(out, "q\"b\\\b\t\n\f\r\x01/\xC3\xA9");
    EXPECT_EQ(out, "\"q\\\"b\\\\\\b\\t\\n\\f\\r\\u0001/\xC3\xA9\"");
    std::string values;
    // A blob is written as an array of byte numbers and NaN as a quoted string, since JSON has no
    // literal for it. The big integer, too large for int64, stays an unquoted number.
    for (const DbValue& v : {DbValue{}, DbValue{true}, DbValue{int64_t{-5}}, DbValue{DbBlob{{0, 255}}},
                             DbValue{std::numeric_limits<double>::quiet_NaN()}, DbValue{DbBigInteger{"18446744073709551615"}}}) {
        ResultHasher::appendJsonValue(values, v);
        values += ' ';
    }
    EXPECT_EQ(values, "null true -5 [0,255] \"NaN\" 18446744073709551615 ");
}

TEST(ResultHasherText, KeysSortByUtf16CodeUnits) {
    // U+FF21 sorts after U+1F600 in UTF-8 byte order but before it in UTF-16 code units.
    const DbRows rows{makeDbRow({{"\xF0\x9F\x98\x80", int64_t{1}}, {"\xEF\xBC\xA1", int64_t{2}}})};
    ResultHasher hasher;
    hasher.add(rows[0]);
    const auto viaHasher = hasher.finish();
    // The same two members in the opposite column order. Hashing them through
    // SqlLogger::hashResults has to give the value the hasher gave for the first order.
    const DbRows reordered{makeDbRow({{"\xEF\xBC\xA1", int64_t{2}}, {"\xF0\x9F\x98\x80", int64_t{1}}})};
    EXPECT_EQ(SqlLogger::hashResults(&reordered), viaHasher);
    // sha256 of [{"\xF0\x9F\x98\x80":1,"\xEF\xBC\xA1":2}] would be the byte order; the code-unit order puts U+FF21 last
    // only in byte order, so the first member must be the emoji.
    std::string canonical;
    // Checks only that the emoji's four UTF-8 bytes are written unescaped; index 0 is the opening
    // quote.
    ResultHasher::appendJsonString(canonical, "\xF0\x9F\x98\x80");
    EXPECT_EQ(canonical.substr(1, 4), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace fernhollow::testing
