/*
 * Runs imports from a real SQLite file through the ODBC driver into a DuckDB project and compares
 * the result with what SQLite itself reads from that file. The fixture fills one orders table, and
 * most tests vary the query or add rows before importing with the same column mapping. Failures
 * are checked on both sides: the destination must keep its old table and the source its rows.
 * Further tests go beneath the import to the connection, the driver and data source lists, and the
 * probe for the driver manager library.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/importers/odbc/odbc_catalog.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_command_replay.h"
#include "core/importers/odbc/odbc_sql_rules.h"
#include "odbc_project.h"

namespace fernhollow {
namespace {

using testing::OdbcProject;
using testing::OdbcRegistry;
using testing::SqlitePeer;

// gtest builds a new fixture object for each test, so rows added to the source by one test are not
// seen by the next.
class OdbcSqlite : public OdbcProject {
protected:
    void SetUp() override {
        OdbcProject::SetUp();
        // Row 2 has a thousands comma, a leap day and multibyte text, row 3 is NULL but for its
        // id, row 4 has a semicolon inside a value, and row 5 has empty texts where row 3 has
        // NULL.
        source.run(
            "CREATE TABLE orders (id INTEGER, amount TEXT, day TEXT, note TEXT, paid INTEGER);"
            "INSERT INTO orders VALUES (1, '12.50', '2024-01-31', 'O''Brien', 1);"
            "INSERT INTO orders VALUES (2, '1,234.5', '2024-02-29', 'Müller ß € 😀', 0);"
            "INSERT INTO orders VALUES (3, NULL, NULL, NULL, NULL);"
            "INSERT INTO orders VALUES (4, '7', '2024-03-01', 'semi;colon', 1);"
            "INSERT INTO orders VALUES (5, '', '', '', 0);");
    }
    OdbcImportConfig ordersConfig(const std::string& table, const std::string& sql) const {
        OdbcImportConfig config = sqliteConfig(source.path(), table, sql);
        // Names and types pair up by position. The query may return fewer columns than are named
        // here: the row limit test selects id alone.
        config.destinationColumns = {"id", "amount", "day", "note", "paid"};
        config.columnTypes = {"INTEGER", "DECIMAL(18, 2)", "DATE", "VARCHAR", "BOOLEAN"};
        return config;
    }
    SqlitePeer source;
};

TEST_F(OdbcSqlite, AQueryImportsValueForValue) {
    ConversionCheck losses;
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, ordersConfig("orders", "SELECT * FROM orders"), "SQL Script",
                                       std::nullopt, &losses),
              5);
    // Row 5's empty amount and day arrive as NULL, yet an empty text in a typed column does not
    // count as a loss. Nor does the comma in '1,234.5', which reads as 1234.50.
    EXPECT_TRUE(losses.empty()) << conversionCheckSummary(losses);
    // The independent reading: SQLite itself on the same file.
    EXPECT_EQ(rows("SELECT id, amount, day, note, CASE WHEN paid THEN 1 WHEN NOT paid THEN 0 END FROM orders ORDER BY id"),
              source.read("SELECT id, CASE WHEN trim(amount) <> '' THEN printf('%.2f', CAST(replace(amount, ',', '') "
                          "AS REAL)) END, nullif(day, ''), note, paid FROM orders ORDER BY id"));
    // An empty text is a value, not a missing one.
    EXPECT_EQ(rows("SELECT note IS NULL, amount IS NULL FROM orders WHERE id = 5"), "false|true\n");
    // A date and a text of the same day would print alike above, so the types are checked
    // separately.
    EXPECT_EQ(rows("SELECT typeof(id), typeof(amount), typeof(day), typeof(paid) FROM orders LIMIT 1"),
              "INTEGER|DECIMAL(18,2)|DATE|BOOLEAN\n");
    EXPECT_EQ(rows("SELECT created_source FROM qxj_meta.table_metadata WHERE table_name = 'orders'"), "odbc_import\n");
}

TEST_F(OdbcSqlite, ValuesThatDoNotConvertAreCountedWithTheirRows) {
    // A day before Christ keeps its era, and one before DuckDB's first day is reported.
    source.run("INSERT INTO orders VALUES (6, 'n/a', '2024-02-30', 'x', 2); INSERT INTO orders VALUES (7, '3.14159', "
               "'2024-01-01', 'y', 1); INSERT INTO orders VALUES (8, '1', '0044-03-15 BC', 'z', 1);"
               "INSERT INTO orders VALUES (9, '1', '5877643-01-01 BC', 'z', 1);");
    ConversionCheck losses;
    // The ids run from 1 to 9, so ordering by id makes the row numbers in the summary equal to the
    // ids. A value that does not convert leaves NULL and keeps its row, hence 9 rows.
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, ordersConfig("orders", "SELECT * FROM orders ORDER BY id"), "SQL Script",
                                       std::nullopt, &losses),
              9);
    const std::string summary = conversionCheckSummary(losses);
    // A rounded value is reported but still stored: 3.14159 at scale 2 becomes 3.14, while "n/a"
    // becomes NULL.
    EXPECT_NE(summary.find("amount: 1 became empty, 1 was rounded (row 6 \"n/a\", row 7 \"3.14159\")"),
              std::string::npos)
        << summary;
    // 30 February does not exist. Row 8's BC date is absent from the list because it converts.
    EXPECT_NE(summary.find("day: 2 became empty (row 6 \"2024-02-30\", row 9 \"5877643-01-01 BC\")"),
              std::string::npos)
        << summary;
    // BOOLEAN takes the source's 1 and 0; a 2 is neither and becomes NULL instead of true.
    EXPECT_NE(summary.find("paid: 1 became empty (row 6 \"2\")"), std::string::npos) << summary;
    EXPECT_EQ(rows("SELECT amount, CAST(day AS VARCHAR), paid FROM orders WHERE id IN (6, 7, 8, 9) ORDER BY id"),
              "NULL|NULL|NULL\n3.14|2024-01-01|true\n1.00|0044-03-15 (BC)|true\n1.00|NULL|true\n");
}

TEST_F(OdbcSqlite, AFailedImportLeavesTheOldTable) {
    // The old table has a different column from the import, so even an empty replacement would
    // show in the check after each case.
    manager.execute("CREATE TABLE main.orders AS SELECT 42 AS kept");
    struct Case {
        const char* name;
        const char* sql;
        const char* message;
    };
    // The cases fail for different reasons: the source rejects the column, the statement is not a
    // SELECT, there are two statements, or two names differ only in case, which DuckDB treats as
    // the same column.
    const Case cases[] = {
        {"source error", "SELECT nope FROM orders", "no such column"},
        {"writing statement", "DELETE FROM orders", "Only SELECT queries can be imported"},
        {"second statement", "SELECT 1; DROP TABLE orders", "more than one statement"},
        {"duplicate columns", "SELECT id, note AS ID FROM orders", "returns the column \"ID\" more than once"},
    };
    for (const Case& c : cases) {
        try {
            importOdbcConfigToDuckDb(manager, ordersConfig("orders", c.sql), "SQL Script");
            ADD_FAILURE() << c.name;
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
        EXPECT_EQ(rows("SELECT * FROM orders"), "42\n") << c.name;
    }
    // Read from SQLite itself: neither the DELETE nor the DROP reached the source.
    EXPECT_EQ(source.read("SELECT count(*) FROM orders"), "5\n");
    EXPECT_EQ(rows("SELECT count(*) FROM duckdb_tables() WHERE table_name LIKE '__fernhollow%'"), "0\n");
}

// Below the statement check, the connection itself runs only statements the driver says yield rows:
// a writing statement that reached it would still change nothing in the source.
TEST_F(OdbcSqlite, TheDriverRefusesAStatementThatYieldsNoRows) {
    // Used just for its connection details; the statements below go straight to the cursor, past
    // the check that importing makes.
    const OdbcImportConfig config = ordersConfig("unused", "SELECT 1");
    OdbcConnection connection;
    connection.connect(buildOdbcConnectionStringFromConfig(config, config.database, std::nullopt, std::nullopt,
                                                           std::nullopt, std::nullopt));
    for (const char* sql : {"UPDATE orders SET note = 'changed'", "DELETE FROM orders", "INSERT INTO orders (id) VALUES (9)",
                            "DROP TABLE orders", "CREATE TABLE planted (x INTEGER)"}) {
        try {
            (void)connection.openCursor(sql);
            ADD_FAILURE() << sql;
        } catch (const OdbcException& error) {
            EXPECT_NE(std::string(error.what()).find("the source statement returns no rows"), std::string::npos)
                << sql << ": " << error.what();
        }
    }
    connection.disconnect();
    // The comparison gives 1 or 0 and sum skips row 3's NULL note. A DELETE or INSERT that ran
    // would change the 5, and an UPDATE would change the 0.
    EXPECT_EQ(source.read("SELECT count(*), sum(note = 'changed') FROM orders"), "5|0\n");
    EXPECT_EQ(source.read("SELECT count(*) FROM sqlite_master WHERE name = 'planted'"), "0\n");
}

TEST_F(OdbcSqlite, TheRowLimitIsSQLitesOwn) {
    // The descending order shows that the limit applies after sorting: ids 5 and 4 arrive, where
    // cutting the table first could give 2 and 1.
    OdbcImportConfig config = ordersConfig("firsts", "SELECT id FROM orders ORDER BY id DESC");
    config.rowLimit = 2;
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, config, "SQL Script"), 2);
    EXPECT_EQ(rows("SELECT id FROM firsts"), "5\n4\n");
}

TEST_F(OdbcSqlite, DriversDataSourcesAndTablesAreListed) {
    // The size check on the data sources below holds only while this is the one source in the
    // shared registry.
    OdbcRegistry::shared().addDataSource("Ledger File", "Driver=FH SQLite3\nDatabase=" + source.path());
    std::vector<std::string> drivers;
    std::map<std::string, std::optional<std::string>> versions;
    for (const auto& driver : OdbcConnection::listDrivers()) {
        drivers.push_back(driver.name);
        versions[driver.name] = driver.version;
    }
    // The comparison includes order, so a driver added to the test registry needs its place in
    // this list.
    EXPECT_EQ(drivers, (std::vector<std::string>{"FH Access Files", "FH Excel Files", "FH PostgreSQL ANSI",
                                                 "FH PostgreSQL Unicode", "FH SQLite3"}));
    // The version the driver's entry gives among its attributes; none where it gives none.
    EXPECT_EQ(versions["FH SQLite3"], "03.00");
    // Indexing a map creates an empty entry for an unknown name, so this line means something only
    // because the list above proved the driver present.
    EXPECT_EQ(versions["FH PostgreSQL Unicode"], std::nullopt);
    const auto sources = OdbcConnection::listDataSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].name, "Ledger File");

    OdbcImportConfig config;
    config.connectionMode = "dsn";
    config.dsnName = "Ledger File";
    config.driverName = "FH SQLite3";
    OdbcConnection connection;
    // No database is passed: the file is found through the data source's own Database entry.
    connection.connect(buildOdbcConnectionStringFromConfig(config, std::nullopt, std::nullopt, std::nullopt,
                                                           std::nullopt, std::nullopt));
    EXPECT_EQ(odbcRowLimitStyleFor(connection.dbmsName()), OdbcRowLimitStyle::limit);
    const std::vector<OdbcTableName> tables = parseCatalogTables(connection.listTables());
    ASSERT_EQ(tables.size(), 1u);
    // A SQLite table displays without a schema prefix, unlike PostgreSQL's "public.kinds".
    EXPECT_EQ(tables[0].display(), "orders");
    // The second argument caps the rows, so 2 of the 5 come back and index 1 is the row with id 2.
    const OdbcResultSet preview = connection.query("SELECT note FROM orders ORDER BY id", 2);
    ASSERT_EQ(preview.rows.size(), 2u);
    EXPECT_EQ(preview.rows[1][0].value_or(""), "Müller ß € 😀");
}

TEST_F(OdbcSqlite, ALongTextIsReadWhole) {
    // SQLite's printf repeats the character as often as the precision says: 20000 x's and "end"
    // make 20003 characters. The length together with the last three shows that nothing was cut
    // off.
    source.run("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES (printf('%.*c', 20000, 'x') || 'end');");
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, sqliteConfig(source.path(), "notes", "SELECT body FROM notes"), "SQL Script"),
              1);
    EXPECT_EQ(rows("SELECT length(body), right(body, 3) FROM notes"), "20003|end\n");
}

TEST(OdbcLibraryProbe, AMissingDriverManagerSaysWhatToInstall) {
    // The probe answers with a message when the library cannot be loaded and with nothing when it
    // can, so the last check needs the default library installed on the machine running the test.
    const auto message = OdbcLibrary::probe("libodbc-not-here.so.9");
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("ODBC driver manager library (libodbc-not-here.so.9) was not found."), std::string::npos);
    EXPECT_NE(message->find("apt install unixodbc"), std::string::npos);
    EXPECT_FALSE(OdbcLibrary::probe(OdbcLibrary::kDefaultFile));
}

}  // namespace
}  // namespace fernhollow
