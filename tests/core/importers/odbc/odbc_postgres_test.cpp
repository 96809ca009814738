/*
 * Imports query results from a live PostgreSQL server into DuckDB over ODBC and holds what arrives
 * against what psql reads from the same server. A test typically saves the login as a secret,
 * fills a source table through the peer, builds a config whose destination columns and types
 * follow the select list, runs the import and compares the two readings as text. That comparison
 * works because psql is told to print cells joined by "|" and NULL as NULL, the form the DuckDB
 * side also takes. The server outlives each single test, so source tables are dropped and made
 * again before use. Other tests cover failures, a Stop, the row limit and where a secret may be
 * sent.
 */
#include <gtest/gtest.h>

#include "core/importers/odbc/odbc_client.h"
#include "core/duckdb/duckdb_exception.h"
#include "core/importers/odbc/odbc_command_replay.h"
#include "core/importers/odbc/odbc_duckdb_importer.h"
#include "odbc_project.h"

namespace fernhollow {
namespace {

using testing::OdbcProject;
using testing::PostgresPeer;

class OdbcPostgres : public OdbcProject {
protected:
    // Runs before each test, so changes a test makes to ledger_lines do not reach the next one. If
    // the server did not start, the fatal assertion here keeps the test body from running and
    // shows the reason the peer recorded.
    void SetUp() override {
        OdbcProject::SetUp();
        PostgresPeer& peer = PostgresPeer::shared();
        ASSERT_TRUE(peer.running()) << peer.failure();
        // Row 1 has a quote, a semicolon and braces in its text. Row 2 has a negative fraction, a
        // leap day and characters of two, three and four UTF-8 bytes. Row 3 is NULL up to its
        // memo, which is 5 x 3000 = 15000 characters long.
        peer.run(
            "DROP TABLE IF EXISTS ledger_lines;"
            "CREATE TABLE ledger_lines (id integer, amount numeric(12,2), posted date, stamped timestamp, "
            "account varchar(40), memo text);"
            "INSERT INTO ledger_lines VALUES (1, 1234.56, '2024-01-31', '2024-01-31 23:59:58', 'Cash', 'O''Brien; {x}'),"
            "(2, -0.05, '2024-02-29', '2024-02-29 00:00:00.25', 'Müller € 😀', NULL),"
            "(3, NULL, NULL, NULL, NULL, repeat('long ', 3000));");
    }
    // The argument names the DuckDB table to write; the source is ledger_lines whatever the name.
    // The two lists below pair up by position, so a column added to one needs its partner in the
    // other and in the source table.
    OdbcImportConfig linesConfig(const std::string& table) const {
        OdbcImportConfig config = postgresConfig(table, "SELECT * FROM ledger_lines ORDER BY id");
        config.destinationColumns = {"id", "amount", "posted", "stamped", "account", "memo"};
        config.columnTypes = {"INTEGER", "DECIMAL(18, 2)", "DATE", "TIMESTAMP", "VARCHAR", "VARCHAR"};
        return config;
    }
    // Runs a real import, so a call that does not fail leaves its table behind. Success gives a
    // text of its own, which makes a test looking for an error message fail with something
    // readable.
    std::string failureOf(const OdbcImportConfig& config) {
        try {
            importOdbcConfigToDuckDb(manager, config, "SQL Script");
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(no failure)";
    }
};

TEST_F(OdbcPostgres, ATableImportsValueForValue) {
    addSecret("Ledger login", PostgresPeer::kPassword);
    ConversionCheck losses;
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, linesConfig("lines"), "SQL Script", std::nullopt, &losses), 3);
    EXPECT_TRUE(losses.empty()) << conversionCheckSummary(losses);
    // The memo is compared by digest to keep 15000 characters out of a failure message. Both time
    // formats write six decimals, so a stamp ending in .25 reads .250000 on either side.
    EXPECT_EQ(rows("SELECT id, amount, posted, strftime(stamped, '%Y-%m-%d %H:%M:%S.%f'), account, md5(memo) "
                   "FROM lines ORDER BY id"),
              PostgresPeer::shared().psql("SELECT id, amount, posted, to_char(stamped, 'YYYY-MM-DD HH24:MI:SS.US'), "
                                          "account, md5(memo) FROM ledger_lines ORDER BY id"));
}

// The values at the edges of each typed path, against psql's own reading of the table.
TEST_F(OdbcPostgres, EdgeValuesKeepTheirExactValue) {
    addSecret("Ledger login", PostgresPeer::kPassword);
    // The first stamp lies one microsecond before 1970, so its count from the epoch is negative.
    // The first wide value has 30 digits, more than a 64-bit integer can hold. The first body is
    // 12000 characters but 30000 bytes, which tells a length in characters from one in bytes. Row
    // 2 has an empty body and row 3 a NULL one, and the two must stay apart.
    PostgresPeer::shared().run(
        "DROP TABLE IF EXISTS edges;"
        "CREATE TABLE edges (id bigint, wide numeric(38,10), posted date, stamped timestamp, body text, odd numeric);"
        "INSERT INTO edges VALUES (1, -12345678901234567890.1234567890, '1969-12-31', '1969-12-31 23:59:59.999999', "
        "repeat('é€', 6000), 2.345),"
        "(2, 0.0000000001, '0001-01-01', '1950-06-15 12:34:56.5', '', 7),"
        "(3, NULL, NULL, NULL, NULL, NULL),"
        "(9223372036854775807, 99999999999999999999999999.9999999999, '9999-12-31', '2024-02-29 00:00:00.000001', "
        "'x', 1.5);");
    OdbcImportConfig config = postgresConfig("edges", "SELECT * FROM edges ORDER BY id");
    config.destinationColumns = {"id", "wide", "posted", "stamped", "body", "odd"};
    // Only odd gets a type narrower than its source: a numeric without a declared scale goes into
    // two decimals.
    config.columnTypes = {"BIGINT", "DECIMAL(38, 10)", "DATE", "TIMESTAMP", "VARCHAR", "DECIMAL(18, 2)"};
    ConversionCheck losses;
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, config, "SQL Script", std::nullopt, &losses), 4);
    // The odd column is left out here because its rounded value no longer equals the server's.
    EXPECT_EQ(rows("SELECT id, wide, posted, strftime(stamped, '%Y-%m-%d %H:%M:%S.%f'), length(body), md5(body) "
                   "FROM edges ORDER BY id"),
              PostgresPeer::shared().psql("SELECT id, wide, posted, to_char(stamped, 'YYYY-MM-DD HH24:MI:SS.US'), "
                                          "length(body), md5(body) FROM edges ORDER BY id"));
    // A value finer than its column goes through DuckDB's cast, which rounds it and says so.
    EXPECT_EQ(rows("SELECT odd FROM edges ORDER BY id"), "2.35\n7.00\nNULL\n1.50\n");
    // Only 2.345 loses a digit. 7 and 1.5 merely gain zeros, as 7.00 and 1.50, so they are not
    // counted.
    EXPECT_EQ(conversionCheckSummary(losses), "1 value did not convert:\nodd: 1 was rounded (row 1 \"2.345\")");
    EXPECT_EQ(rows("SELECT typeof(id), typeof(wide), typeof(odd) FROM edges LIMIT 1"), "BIGINT|DECIMAL(38,10)|DECIMAL(18,2)\n");
}

// A numeric of no declared scale holds more decimals than its column's 12 (or 15): each value cut
// is reported, with its row, whatever the scale; the values that fit are kept exactly, compared
// with psql's reading.
TEST_F(OdbcPostgres, AValueCutToItsColumnsDecimalsIsReportedAtAnyScale) {
    addSecret("Ledger login", PostgresPeer::kPassword);
    PostgresPeer::shared().run(
        "DROP TABLE IF EXISTS rates;"
        "CREATE TABLE rates (id integer, rate numeric);"
        "INSERT INTO rates VALUES (1, 0.003709003647330453), (2, 1.5), (3, 123456789.1234567891234567), "
        "(4, 0.100000000000000000);");
    // Both rounds import into the same DuckDB table, so the second must replace the first: four
    // rows are expected each time, not eight.
    for (const int scale : {12, 15}) {
        SCOPED_TRACE(scale);
        OdbcImportConfig config = postgresConfig("rates", "SELECT * FROM rates ORDER BY id");
        config.destinationColumns = {"id", "rate"};
        config.columnTypes = {"INTEGER", "DECIMAL(38, " + std::to_string(scale) + ")"};
        ConversionCheck losses;
        EXPECT_EQ(importOdbcConfigToDuckDb(manager, config, "SQL Script", std::nullopt, &losses), 4);
        // Row 1 has 18 decimals and row 3 has 16, so even a scale of 15 cuts both. Row 4 is
        // written with 18 decimals too, but those past the first are zeros, so cutting them loses
        // nothing and it must not be reported.
        EXPECT_EQ(conversionCheckSummary(losses),
                  "2 values did not convert:\nrate: 2 were rounded (row 1 \"0.003709003647330453\", row 3 "
                  "\"123456789.1234567891234567\")");
        // Rounding on the server pads to the scale, so 1.5 prints with 12 or 15 decimals just as
        // the DuckDB column does.
        EXPECT_EQ(rows("SELECT id, rate FROM rates WHERE id IN (2, 4) ORDER BY id"),
                  PostgresPeer::shared().psql("SELECT id, round(rate, " + std::to_string(scale) +
                                              ") FROM rates WHERE id IN (2, 4) ORDER BY id"));
    }
}

// Dates and timestamps come as the server's own text, so those the driver would print in its own
// form (infinity, years past 9999, years before Christ) keep their value; integers come as numbers,
// and one too large for its column is reported.
TEST_F(OdbcPostgres, DatesKeepTheServersTextAndIntegersTheirNumbers) {
    addSecret("Ledger login", PostgresPeer::kPassword);
    // The smallint and bigint columns hold their lowest and highest values. Stamps with a zone
    // carry their offset, so they do not depend on the server's zone: 12:00:00+05 is 07:00:00 UTC.
    // 4714-11-24 BC is the earliest date PostgreSQL accepts.
    PostgresPeer::shared().run(
        "DROP TABLE IF EXISTS moments;"
        "CREATE TABLE moments (id integer, small smallint, big bigint, day date, stamp timestamp, zoned timestamptz);"
        "INSERT INTO moments VALUES "
        "(1, -32768, -9223372036854775808, '1900-02-28', '1900-03-01 00:00:00', '2024-06-01 12:00:00+05'),"
        "(2, 32767, 9223372036854775807, 'infinity', 'infinity', 'infinity'),"
        "(3, NULL, NULL, '-infinity', '-infinity', NULL),"
        "(4, 0, 2147483648, '12345-06-07', '12345-06-07 01:02:03.456789', '1999-12-31 23:59:59.5+00'),"
        "(5, 0, 0, '0044-03-15 BC', '0044-03-15 10:00:00.25 BC', '0044-03-15 10:00:00+00 BC'),"
        "(6, 0, 0, '4714-11-24 BC', '4714-11-24 00:00:00 BC', NULL),"
        "(7, 0, 0, '0001-12-31 BC', '0001-12-31 23:59:59.999999 BC', '0001-12-31 23:59:59.999999+00 BC'),"
        "(2147483647, 1, -2147483648, NULL, NULL, '1969-12-31 23:59:59.999999-08');");
    // The big column is selected twice, once into BIGINT and once, as cut, into INTEGER, so the
    // same number is seen both fitting and not fitting. The query also ends in a semicolon, which
    // the import has to cope with.
    OdbcImportConfig config = postgresConfig(
        "moments", "SELECT id, small, big, big AS cut, day, stamp, zoned FROM moments ORDER BY id;");
    config.destinationColumns = {"id", "small", "big", "cut", "day", "stamp", "zoned"};
    config.columnTypes = {"INTEGER", "INTEGER", "BIGINT", "INTEGER", "DATE", "TIMESTAMP", "TIMESTAMP"};
    ConversionCheck losses;
    // A number too large for its column empties that cell only; its row still arrives and counts
    // among the eight.
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, config, "SQL Script", std::nullopt, &losses), 8);
    EXPECT_EQ(rows("SELECT id, small, big, cut, CAST(day AS VARCHAR), CAST(stamp AS VARCHAR) FROM moments ORDER BY id"),
              "1|-32768|-9223372036854775808|NULL|1900-02-28|1900-03-01 00:00:00\n"
              "2|32767|9223372036854775807|NULL|infinity|infinity\n"
              "3|NULL|NULL|NULL|-infinity|-infinity\n"
              "4|0|2147483648|NULL|12345-06-07|12345-06-07 01:02:03.456789\n"
              "5|0|0|0|0044-03-15 (BC)|0044-03-15 (BC) 10:00:00.25\n"
              "6|0|0|0|4714-11-24 (BC)|4714-11-24 (BC) 00:00:00\n"
              "7|0|0|0|0001-12-31 (BC)|0001-12-31 (BC) 23:59:59.999999\n"
              "2147483647|1|-2147483648|-2147483648|NULL|NULL\n");
    // Counted from the epoch, as no era is lost that way; a timestamp with time zone read as one
    // without is read on the UTC clock, whatever the session's zone.
    EXPECT_EQ(rows("SELECT id, day - DATE '1970-01-01', epoch_us(stamp), epoch_us(zoned) FROM moments "
                   "WHERE id NOT IN (2, 3) ORDER BY id"),
              PostgresPeer::shared().psql(
                  "SELECT id, day - DATE '1970-01-01', (extract(epoch FROM stamp) * 1000000)::bigint, "
                  "(extract(epoch FROM zoned AT TIME ZONE 'UTC') * 1000000)::bigint FROM moments "
                  "WHERE id NOT IN (2, 3) ORDER BY id"));
    EXPECT_EQ(rows("SELECT CAST(zoned AS VARCHAR) FROM moments WHERE id = 2"), "infinity\n");
    // Row 3 also has an empty cut, but its source was NULL, so it is no loss. The last row holds
    // -2147483648, the lowest INTEGER, and still fits, while 2147483648 in row 4 is one past the
    // highest.
    EXPECT_EQ(conversionCheckSummary(losses),
              "3 values did not convert:\ncut: 3 became empty (row 1 \"-9223372036854775808\", row 2 "
              "\"9223372036854775807\", row 4 \"2147483648\")");
}

// Many blocks, with long texts read again whole here and there, come in whole and in order.
TEST_F(OdbcPostgres, ManyBlocksImportValueForValue) {
    addSecret("Ledger login", PostgresPeer::kPassword);
    // Multiples of 997 get a text of 2100 to 2118 characters, other multiples of 10 get NULL, and
    // the rest a short text. The 997 test comes first, so 9970 has a long text, not NULL. The
    // numbers come from a series, so no source table is needed.
    const std::string generated =
        "SELECT g AS n, CASE WHEN g % 997 = 0 THEN repeat('é€x', 700 + g % 7) WHEN g % 10 = 0 THEN NULL "
        "ELSE 'r' || g END AS body, (g * 0.01)::numeric(12,2) AS amount FROM generate_series(1, 20000) g";
    OdbcImportConfig config = postgresConfig("many", generated);
    config.destinationColumns = {"n", "body", "amount"};
    config.columnTypes = {"INTEGER", "VARCHAR", "DECIMAL(18, 2)"};
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, config, "SQL Script"), 20000);
    // One digest stands for 20000 rows. Without the coalesce, a NULL body would make its whole
    // joined line NULL and string_agg would skip it, hiding a lost or changed row. The order
    // inside the aggregate makes both sides join the lines alike.
    const std::string digest = "SELECT md5(string_agg(n || ':' || coalesce(body, '~') || ':' || amount, ',' ORDER BY n))";
    EXPECT_EQ(rows(digest + " FROM many"), PostgresPeer::shared().psql(digest + " FROM (" + generated + ") q"));
}

// A large result comes in parts while it is read, so a failure or a Stop can arrive after rows
// were written aside: either way the old table stays as it was and nothing aside is left.
TEST_F(OdbcPostgres, AFailureOrStopPartWayLeavesTheOldTable) {
    manager.execute("CREATE TABLE main.late AS SELECT 42 AS kept");
    // This test opens the connection itself and hands it to the import, so the login goes into the
    // connection string and no secret is saved.
    const std::string connection = buildManualOdbcConnectionString(
        "FH PostgreSQL Unicode", "127.0.0.1", std::to_string(PostgresPeer::shared().port()), PostgresPeer::kDatabase,
        std::nullopt, std::string(PostgresPeer::kUser), std::string(PostgresPeer::kPassword));
    struct Case {
        const char* name;
        std::string attributes;  // added to the connection string
        std::string sql;
        bool stop;               // the user stops the import once rows have come in
        const char* message;
        bool rowsBeforeTheEnd;   // rows were read before it ended
    };
    // Division by zero occurs at row 30000 alone, well into the result. The divisor is written
    // with g so that it is no constant the server could work out while planning, which would fail
    // the query before its first row.
    const std::string failing = "SELECT CASE WHEN g = 30000 THEN 1 / (g - g) ELSE g END AS n FROM generate_series(1, 40000) g";
    // With the whole result asked for, the server reaches the failing row before the import has
    // read one, so no progress is expected there.
    const Case cases[] = {
        {"error in a later part", "", failing, false, "division by zero", true},
        // A connection that asks for the whole result at once is left as it asked.
        {"whole result asked for", "UseDeclareFetch=0;", failing, false, "division by zero", false},
        {"stop", "", "SELECT g AS n FROM generate_series(1, 200000) g", true, DuckDbCancelledException::kMessage, true},
    };
    for (const Case& c : cases) {
        OdbcConnection source;
        source.connect(connection + c.attributes);
        // The config brings the connection settings; the query, table and types of the case travel
        // in the request.
        OdbcImportConfig config = linesConfig("late");
        OdbcImportRequest request;
        request.sql = c.sql;
        request.tableName = "late";
        request.columnTypes = {{"n", "INTEGER"}};
        int64_t seen = 0;
        // Keeps the last count reported, for the checks after the import. The Stop is asked for
        // from inside the import, once rows have come in, so it lands while the result is still
        // being read.
        request.progress = [&](int64_t rows) {
            seen = rows;
            if (c.stop && rows > 0) manager.cancelActiveOperation();
        };
        try {
            importOdbcQueryToDuckDb(manager, source, config, request);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
        // Takes up the cancel request before the same manager goes on to the next case; this is
        // done in the cases without a Stop as well.
        manager.consumeUserCancelRequest();
        EXPECT_EQ(seen > 0, c.rowsBeforeTheEnd) << c.name << ": " << seen;
        // 200000 is the full size of the stop query, so this shows that the Stop took effect
        // before the end. The failing queries have only 40000 rows and stay below it anyway.
        EXPECT_LT(seen, 200000) << c.name;
        EXPECT_EQ(rows("SELECT * FROM late"), "42\n") << c.name;
        EXPECT_EQ(rows("SELECT count(*) FROM duckdb_tables() WHERE table_name LIKE '__fernhollow%'"), "0\n") << c.name;
    }
}

// A query that fails as it starts fails with the server's own words, whether or not its dates
// were asked for as text.
TEST_F(OdbcPostgres, AQueryFailingAtTheStartSaysWhy) {
    addSecret("Ledger login", PostgresPeer::kPassword);
    // The divisor is zero at g = 3, among the first few rows, unlike the late failure in the test
    // above.
    OdbcImportConfig config = postgresConfig(
        "failing", "SELECT 10 / (g - 3) AS n, date '2024-01-01' + g AS posted FROM generate_series(1, 5) g");
    config.destinationColumns = {"n", "posted"};
    config.columnTypes = {"INTEGER", "DATE"};
    EXPECT_NE(failureOf(config).find("division by zero"), std::string::npos) << failureOf(config);
    // The same config with a sound query must work straight after the failure. Adding g to a date
    // adds days, so g = 5 gives 2024-01-06.
    config.sourceSql = "SELECT g AS n, date '2024-01-01' + g AS posted FROM generate_series(1, 5) g";
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, config, "SQL Script"), 5);
    EXPECT_EQ(rows("SELECT max(posted) FROM failing"), "2024-01-06\n");
}

TEST_F(OdbcPostgres, TheRowLimitIsPostgresOwn) {
    addSecret("Ledger login", PostgresPeer::kPassword);
    OdbcImportConfig config = linesConfig("two");
    // The source query is ordered by id, so the two rows kept are known to be 1 and 2.
    config.rowLimit = 2;
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, config, "SQL Script"), 2);
    EXPECT_EQ(rows("SELECT id FROM two"), "1\n2\n");
}

TEST_F(OdbcPostgres, AWrongPasswordFailsWithoutShowingIt) {
    addSecret("Ledger login", "wrong-Pass;1}");
    const std::string message = failureOf(linesConfig("lines"));
    EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
    // Looks only for the part before the semicolon, so a password that was cut there or had its
    // brace escaped would still be noticed.
    EXPECT_EQ(message.find("wrong-Pass"), std::string::npos) << message;
    EXPECT_EQ(rows("SELECT count(*) FROM duckdb_tables() WHERE table_name = 'lines'"), "0\n");
}

TEST_F(OdbcPostgres, ASecretGoesOnlyWhereItWasFirstUsed) {
    addSecret("Ledger login", PostgresPeer::kPassword);
    // This first import ties the secret to its driver, host and port; the refusals below depend on
    // it having succeeded.
    ASSERT_EQ(importOdbcConfigToDuckDb(manager, linesConfig("lines"), "SQL Script"), 3);
    OdbcImportConfig elsewhere = linesConfig("lines");
    // Both names reach the same machine, but the place is compared as written, so this counts as
    // another one.
    elsewhere.host = "localhost";
    const std::string message = failureOf(elsewhere);
    // The text searched for stops at the colon because the port differs from run to run.
    EXPECT_NE(message.find("Secret \"Ledger login\" was saved for FH PostgreSQL Unicode at 127.0.0.1:"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("it is not sent to FH PostgreSQL Unicode at localhost:"), std::string::npos) << message;
    // A password template that names the secret is held to the same place.
    OdbcImportConfig templated = elsewhere;
    // With the secret's name cleared, the template is the only way left to reach the password.
    templated.secretName.reset();
    templated.passwordTemplate = "{{SECRET.Ledger login.password}}";
    EXPECT_NE(failureOf(templated).find("it is not sent to FH PostgreSQL Unicode at localhost:"), std::string::npos);
    // The same place keeps working, by name or by template.
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, linesConfig("lines"), "SQL Script"), 3);
    templated.host = "127.0.0.1";
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, templated, "SQL Script"), 3);
}

// No secret is saved here, so the import stops at the lookup, and the whole message is compared.
TEST_F(OdbcPostgres, AMissingSecretIsNamed) {
    EXPECT_EQ(failureOf(linesConfig("lines")), "Secret not found: Ledger login");
}

}  // namespace
}  // namespace fernhollow
