/*
 * Checks the rules behind the ODBC wizard: how a driver is recognised, which inputs are missing,
 * how progress is worded, how columns are mapped, and how the driver manager library is loaded.
 * Apart from the last test, these work on plain values in memory and need no connection. The
 * larger sets of cases are tables run through one loop, so a new case is a new row. The last test
 * loads a real library and works with a temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/importers/odbc/odbc_catalog.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_import_progress.h"
#include "core/importers/odbc/odbc_wizard_session.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// The order of the name checks matters where a name fits two kinds. SQLite reports that it
// requires no database file here, unlike Excel and Access, and a name that fits no known kind is
// generic.
TEST(OdbcDriverKinds, AreToldByTheNameAndSayWhoReadsAFile) {
    struct Case {
        const char* name;
        OdbcDriverKind kind;
        bool file;
    };
    const Case cases[] = {
        {"ODBC Driver 18 for SQL Server", OdbcDriverKind::sqlServer, false},
        {"SQLServer Native", OdbcDriverKind::sqlServer, false},
        {"PostgreSQL Unicode", OdbcDriverKind::postgresql, false},
        {"MariaDB Connector", OdbcDriverKind::mysql, false},
        {"MySQL ODBC 8.0", OdbcDriverKind::mysql, false},
        {"Oracle in OraClient", OdbcDriverKind::oracle, false},
        {"Microsoft Excel Driver (*.xls)", OdbcDriverKind::excel, true},
        {"Microsoft Access Driver (*.mdb, *.accdb)", OdbcDriverKind::access, true},
        {"Microsoft Access dBASE and Excel", OdbcDriverKind::excel, true},  // both: Excel first
        {"SQLite3", OdbcDriverKind::sqlite, false},
        {"Vendor X", OdbcDriverKind::generic, false},
    };
    for (const Case& c : cases) {
        // The second member stays empty, so the name alone has to decide the kind.
        const OdbcDriverInfo driver{c.name, std::nullopt};
        EXPECT_EQ(driver.kind(), c.kind) << c.name;
        EXPECT_EQ(driver.requiresDatabaseFile(), c.file) << c.name;
    }
    // A data source says Excel by its own name even when its driver does not.
    EXPECT_TRUE((OdbcDataSourceInfo{"Budget Excel", "Generic Driver"}.requiresDatabaseFile()));
    // Here the data source's own name says nothing, and the driver's name settles it.
    EXPECT_TRUE((OdbcDataSourceInfo{"Old books", "Microsoft Access Driver"}.isAccessDriver()));
    EXPECT_FALSE((OdbcDataSourceInfo{"Ledger", "SQLite3"}.requiresDatabaseFile()));
}

TEST(OdbcConnectionProblems, NameWhatIsMissingUnderItsField) {
    using Problems = std::map<std::string, std::string>;
    // All six parameters have the same type, so swapped arguments still compile. The order is
    // mode, driver, DSN, host, database, file.
    const auto inputs = [](const char* mode, const char* driver, const char* dsn, const char* host, const char* database,
                           const char* file) {
        OdbcConnectionInputs in;
        in.mode = mode;
        in.driverName = driver;
        in.dsnName = dsn;
        in.host = host;
        in.database = database;
        in.dbqPath = file;
        return in;
    };
    // fileDriver and access are handed to the check, which does not have to work them out from
    // driverName. The expected map goes from field key to message, and an empty map means nothing
    // is missing.
    struct Case {
        OdbcConnectionInputs in;
        bool fileDriver;
        bool access;
        Problems expected;
    };
    // Blanks count as missing, as the host of one space and the file of two show. The mode decides
    // which fields matter: with a DSN, host and database may stay empty, and a chosen file does
    // not replace the DSN.
    const Case cases[] = {
        {inputs("dsn", "", "Ledger", "", "", ""), false, false, {{"driver", "Select a driver."}}},
        {inputs("dsn", "PostgreSQL", "", "", "", ""), false, false, {{"dsn", "Select a DSN."}}},
        {inputs("dsn", "PostgreSQL", "Ledger", "", "", ""), false, false, {}},
        {inputs("manual", "PostgreSQL", "", " ", "", ""), false, false,
         {{"host", "Host is required."}, {"database", "Database name is required."}}},
        {inputs("manual", "PostgreSQL", "", "db.local", "ledger", ""), false, false, {}},
        // A file driver needs its file, and no server.
        {inputs("manual", "Access", "", "", "", ""), true, true, {{"dbq", "Choose an Access database file."}}},
        {inputs("manual", "Excel", "", "", "", "  "), true, false, {{"dbq", "Choose an Excel workbook."}}},
        {inputs("manual", "Excel", "", "", "", "/data/book.xlsx"), true, false, {}},
        {inputs("dsn", "Excel", "", "", "", "/data/book.xlsx"), true, false, {{"dsn", "Select a DSN."}}},
    };
    for (const Case& c : cases) {
        // The whole map is compared, so an extra problem fails the case just as a missing one
        // does.
        EXPECT_EQ(OdbcWizardSession::connectionProblems(c.in, c.fileDriver, c.access), c.expected)
            << c.in.mode << " " << c.in.driverName;
    }
}

TEST(OdbcTableImportProgress, BarSpeedAndStatusLine) {
    struct Case {
        int64_t rows;
        std::optional<int64_t> estimate;
        bool running, done, timed;
        int64_t ms;
        double fraction;
        const char* status;
    };
    // Speed is rows * 1000 / ms, cut to a whole number: 1200 rows in 1500 ms is 800, and 3 rows in
    // 900 ms is 3. Seconds are cut too, so 1500 ms shows 1s. With no rows yet, the speed is left
    // out. The bar is rows over estimate, 1200 / 4800 = 0.25, a fixed 0.15 while running without
    // an estimate, and full once done. An estimate of 0 must not be divided by.
    const Case cases[] = {
        {0, std::nullopt, false, false, false, 0, 0.0, "0 rows"},              // waiting
        {0, std::nullopt, true, false, true, 0, 0.15, "0 rows \u00b7 0s"},    // started, no estimate
        {1200, 4800, true, false, true, 1500, 0.25, "1200 / 4800 rows \u00b7 800 rows/sec \u00b7 1s"},
        {5000, 4800, false, true, true, 2000, 1.0, "5000 / 4800 rows \u00b7 2500 rows/sec \u00b7 2s"},  // past it
        {7, std::nullopt, false, true, true, 3500, 1.0, "7 rows \u00b7 2 rows/sec \u00b7 3s"},
        {3, 0, false, false, true, 900, 0.0, "3 / 0 rows \u00b7 3 rows/sec"},  // failed: no seconds
    };
    for (const Case& c : cases) {
        OdbcTableImportProgress progress;
        progress.rowsImported = c.rows;
        progress.estimatedRows = c.estimate;
        progress.running = c.running;
        progress.done = c.done;
        progress.timed = c.timed;
        progress.elapsedMs = c.ms;
        EXPECT_DOUBLE_EQ(progress.progressFraction(), c.fraction) << c.status;
        EXPECT_EQ(progress.statusLine(), c.status);
    }
}

TEST(OdbcAutoMap, NamesEveryColumnAndMapsSkippedOnesAgain) {
    // Each column is a source name and its source type. The three cover a skipped column with an
    // old name, a mapped one with a chosen type, and a skipped one with no name set.
    std::vector<OdbcSourceColumn> columns = {{"Net Amount", "numeric(12,3)"}, {"id", "int4"}, {"memo", "text"}};
    columns[0].importTypeKey = "skipped";
    columns[0].destinationName = "Ignore";
    columns[1].importTypeKey = "varchar";  // the user's choice stays
    columns[1].destinationName = "vendor";
    columns[2].importTypeKey = "skipped";
    // Works on the columns in place. Destination names are rebuilt from the source names,
    // replacing "Ignore" and "vendor", while a type is derived again only where the column was
    // skipped.
    odbcAutoMap(columns);
    EXPECT_EQ(columns[0].destinationName, "Net_Amount");
    EXPECT_EQ(columns[0].importTypeKey, "decimal");
    EXPECT_EQ(columns[0].decimals, 3);
    // Both numbers of numeric(12,3) survive: 3 decimals and a total of 12 digits.
    EXPECT_EQ(columns[0].duckType(), "DECIMAL(12, 3)");
    EXPECT_EQ(columns[1].destinationName, "id");
    EXPECT_EQ(columns[1].importTypeKey, "varchar");
    EXPECT_EQ(columns[2].importTypeKey, "varchar");
    for (const OdbcSourceColumn& column : columns) EXPECT_TRUE(column.isMapped()) << column.sourceName;
}

// Once the driver manager is loaded, a missing file asked for is still reported as missing, and
// the wizard's Retry with the file in place goes through.
TEST(OdbcEngineStart, AMissingLibraryIsReportedUntilItIsThere) {
    // Loads the default library first, so the call with a path below meets an engine that is
    // already started. Without this, the test would cover only a first load.
    OdbcWizardSession::startEngine();
    testing::TempDir dir;
    const std::string file = (dir.path() / "libodbc.so.2").string();
    try {
        OdbcWizardSession::startEngine(file);
        // FAIL leaves the test at once, so the retry below runs only after the missing file was
        // reported.
        FAIL() << "a missing library loaded";
    } catch (const OdbcLibraryMissingException& error) {
        EXPECT_EQ(error.what(), OdbcLibrary::missingMessage(file));
    }
    // The link appears at the very path that just failed, so the retry passes the same argument
    // and shows that the failure was not remembered. The system library must exist at this
    // location: create_symlink does not check its target, and a dangling link would surface only
    // in the next call.
    std::filesystem::create_symlink("/usr/lib/x86_64-linux-gnu/libodbc.so.2", file);
    EXPECT_NO_THROW(OdbcWizardSession::startEngine(file));
}

}  // namespace
}  // namespace fernhollow
