/*
 * Runs the Google Sheets import end to end against a loopback server and checks what lands in the
 * DuckDB project. The first tests take the configuration's JSON form and the suggested table names
 * on their own. The next ones serve a CSV for spreadsheet L1, call the importer on the open
 * project, and compare the table, the conversion report and the project's metadata, or the error
 * text and the untouched old table. The batch tests store a script or a flow in the project, close
 * it, run the application on the file and reopen it to read the result, since the project must be
 * closed during a run.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "../app_batch_run.h"
#include "../query_text.h"
#include "core/importers/google_sheets/google_sheets_duckdb_importer.h"
#include "core/models/flow_task_entry.h"
#include "core/qxj/import_google_sheets_qxj_command.h"
#include "core/sql_executor/sql_text.h"
#include "google_sheets_fixture.h"

namespace fernhollow {
namespace {

using testing::GoogleSheetsProject;
using testing::queryText;

// Fills the settings for the first `columns` of four fixed columns. The count must lie between 2
// and 4: the decimals of index 1 are written below, and the name and type lists end at four. The
// per-column lists are kept at one length, so a test that replaces one of them must keep that
// length too.
GoogleSheetsImportConfig ledgerConfig(const std::string& table, int columns = 4) {
    GoogleSheetsImportConfig config;
    config.spreadsheetUrl = "https://docs.google.com/spreadsheets/d/L1/edit#gid=3";
    config.spreadsheetId = "L1";
    config.sheetGid = "3";
    config.sheetName = "Ledger";
    config.tableName = table;
    config.useFirstRowAsHeader = true;
    // The rows to ignore come before the header: with 1, the title line is dropped and the second
    // line of the CSV gives the column names.
    config.ignoreFirstRows = 1;
    const std::vector<std::string> names = {"Name", "Amount", "Booked", "Note"};
    const std::vector<std::string> types = {"string", "numeric", "date", "ignore"};
    config.columnNames.assign(names.begin(), names.begin() + columns);
    config.columnTypes.assign(types.begin(), types.begin() + columns);
    config.columnDateFormats.assign(static_cast<std::size_t>(columns), "");
    config.columnDateTimeFormats.assign(static_cast<std::size_t>(columns), "");
    config.columnDecimals.assign(static_cast<std::size_t>(columns), 0);
    // Amount is the numeric column, so tests that use this configuration see its values with 18
    // decimals, as in 7.000000000000000000.
    config.columnDecimals[1] = 25;  // clamped to 18
    return config;
}

// A title row to skip, the header, then the data: a name with quotes and blanks, a number with
// a thousands comma, a US date, an unreadable number and a short row.
constexpr const char* kLedgerCsv =
    "Ledger export,,,\n"
    "Name,Amount,Booked,Note\n"
    "\"  O'Hara \",\"1,234.5\",03/04/2024,x\n"
    "Brandt,n/a,12/31/2023,y\n"
    "   ,7\n";

// Parses a minimal configuration, then the same one with extra keys, and finally input that must
// be refused.
TEST(GoogleSheetsConfigJson, ReadsDefaultsAndRefusesWrongKinds) {
    // The closing brace is left off so that each case can append its own keys before ending the
    // object.
    const std::string base =
        R"({"spreadsheetUrl":"u","spreadsheetId":"i","sheetGid":"","sheetName":"s","tableName":"t",)"
        R"("columnNames":["a","b"],"columnTypes":["numeric","string"])";
    auto config = GoogleSheetsImportConfig::fromJsonString(base + "}");
    // Without the key, the decimals follow the column type: 2 for the numeric column, 0 for the
    // string one.
    EXPECT_EQ(config.columnDecimals, (std::vector<int>{2, 0}));
    EXPECT_FALSE(config.columnDecimalsExplicit);
    EXPECT_FALSE(config.useFirstRowAsHeader);
    EXPECT_EQ(config.ignoreFirstRows, 0);
    EXPECT_EQ(config.columnDateFormats, (std::vector<std::string>{"", ""}));
    // A null entry becomes 2 even though its column is a string, unlike the 0 it gets when the
    // whole list is absent. The fractional row count 2.9 is cut to 2, not rounded to 3.
    config = GoogleSheetsImportConfig::fromJsonString(base + R"(,"columnDecimals":[12,null],"ignoreFirstRows":2.9})");
    EXPECT_EQ(config.columnDecimals, (std::vector<int>{12, 2}));
    EXPECT_TRUE(config.columnDecimalsExplicit);
    EXPECT_EQ(config.ignoreFirstRows, 2);
    // Writing, reading and writing again must give the same text, so a stored configuration does
    // not drift when it is loaded and saved.
    EXPECT_EQ(GoogleSheetsImportConfig::fromJsonString(config.toJsonString()).toJsonString(), config.toJsonString());
    // This needs an object that keeps insertion order; one sorted by key would put columnNames
    // ahead of version.
    EXPECT_EQ(config.toJson().begin().key(), "version");
    // Three kinds of refusal: a root that is not an object, a string where a boolean belongs, and
    // an object that lacks required keys.
    EXPECT_ANY_THROW(GoogleSheetsImportConfig::fromJsonString("[1]"));
    EXPECT_ANY_THROW(GoogleSheetsImportConfig::fromJsonString(base + R"(,"useFirstRowAsHeader":"yes"})"));
    EXPECT_ANY_THROW(GoogleSheetsImportConfig::fromJsonString(R"({"spreadsheetUrl":"u"})"));
}

// The suggestion joins the spreadsheet title and the tab name, turning runs of other characters
// into one underscore. The tab name is left out when it is Sheet1, in either letter case, or
// repeats the title. A leading digit gets the prefix t_, and a fixed name is used when nothing
// remains, as for "***".
TEST(GoogleSheetsTableNames, SuggestFromTheSpreadsheetAndTheTab) {
    struct Case {
        const char* sheet;
        const char* title;
        const char* name;
    };
    const Case cases[] = {
        {"Q1 (final)", "Budget 2024", "Budget_2024_Q1_final"},
        {"Sheet1", "Budget 2024", "Budget_2024"},
        {"Budget 2024", "Budget 2024", "Budget_2024"},
        {"2024 Q1", "", "t_2024_Q1"},
        {"sheet1", "", "imported_google_sheet"},
        {"***", "", "imported_google_sheet"},
        {"Tab", "2024 plan", "t_2024_plan_Tab"},
    };
    for (const auto& c : cases) EXPECT_EQ(suggestGoogleSheetsImportTableName(c.sheet, c.title), c.name) << c.sheet;
    // The token function itself returns an empty string when no usable character is left; the
    // fixed fallback name comes from the suggestion, not from here.
    EXPECT_EQ(sanitizeGoogleSheetsImportTableNameToken(" -- ", false), "");
}

// Gives the tests that call the importer directly on the open project a suite name of their own.
class GoogleSheetsImport : public GoogleSheetsProject {};

// Imports the three data rows into a table whose name holds quotes, then checks the values, the
// columns, the reported losses and the metadata.
TEST_F(GoogleSheetsImport, WritesTypedValuesAndSaysWhatDidNotConvert) {
    serveCsv("L1", kLedgerCsv);
    ConversionCheck losses;
    EXPECT_EQ(importGoogleSheetsConfigToDuckDb(manager, ledgerConfig("ledger \"a\""), "google_sheets_import", true,
                                               std::nullopt, std::nullopt, &losses),
              3);
    // The quotes in the table name are doubled to form the SQL identifier. Blanks around O'Hara
    // survive, while a name made of blanks alone becomes NULL. The last row has two fields, so its
    // date is NULL, and 03/04/2024 is read month first as 2024-03-04.
    EXPECT_EQ(queryText(manager, "SELECT * FROM main.\"ledger \"\"a\"\"\""),
              "  O'Hara |1234.500000000000000000|2024-03-04\nBrandt|NULL|2023-12-31\nNULL|7.000000000000000000|NULL\n");
    // SELECT * prints values without names, so the columns are read from the catalog. Note has the
    // type ignore and must not appear.
    EXPECT_EQ(queryText(manager, "SELECT column_name FROM information_schema.columns WHERE table_name = 'ledger \"a\"'"
                                 " ORDER BY ordinal_position"),
              "Name\nAmount\nBooked\n");
    // Just the unreadable n/a counts as a loss. The blank name and the missing date in the short
    // row also end as NULL but had no value to lose.
    ASSERT_EQ(losses.columns.size(), 1u);
    EXPECT_EQ(losses.columns[0].column, "Amount");
    EXPECT_EQ(losses.columns[0].becameNull, 1);
    const std::string summary = queryText(manager, "SELECT result_summary FROM qxj_meta.command_log");
    EXPECT_NE(summary.find("Imported 3 rows into table \"ledger \"a\"\" from Google Sheets. 1 value"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("n/a"), std::string::npos) << summary;
    // The source recorded for the table is the text passed to the importer as its third argument.
    EXPECT_EQ(queryText(manager, "SELECT created_source FROM qxj_meta.table_metadata"), "google_sheets_import\n");
}

// Runs three imports that must fail at different points: on the header check, on the settings, and
// on the server's answer. After each, the table that was there before must still hold its one row.
TEST_F(GoogleSheetsImport, FailuresKeepTheOldTable) {
    manager.execute("CREATE TABLE main.ledger AS SELECT 1 AS kept");
    struct Case {
        std::string csv;
        int status;
        GoogleSheetsImportConfig config;
        std::string failure;
    };
    auto withHeader = ledgerConfig("ledger");
    withHeader.columnHeaders = {"Name", "Amount", "Booked", "Note"};  // as the wizard saw it
    auto allIgnored = ledgerConfig("ledger");
    // With four ignored columns there is nothing left to create, which must stop the import before
    // the old table is replaced.
    allIgnored.columnTypes.assign(4, "ignore");
    const Case cases[] = {
        // A column of the tab renamed since the wizard ran.
        {"Ledger export,,,\nName,Total,Booked,Note\nAnn,1,03/04/2024,x\n", 200, withHeader,
         "The columns of sheet \"Ledger\" of https://docs.google.com/spreadsheets/d/L1/edit#gid=3 no longer match the "
         "import settings: \"Amount\" is now \"Total\". The table \"ledger\" was kept as it was. Open the Import "
         "Data task to review its columns."},
        {kLedgerCsv, 200, allIgnored, "Google Sheets import has no columns to import (all columns are Ignore)."},
        {"", 403, ledgerConfig("ledger"),
         "Could not access this Google Sheet. Share it as \"Anyone with the link\" (Viewer) and try again."},
    };
    for (const auto& c : cases) {
        serveCsv("L1", c.csv, c.status);
        // The second address gets the same answer as the export address, so a read through either
        // one meets the same status and text.
        server.answer("/spreadsheets/d/L1/gviz/tq", c.status, c.csv, "text/csv");
        try {
            importGoogleSheetsConfigToDuckDb(manager, c.config);
            // Reached when the import did not throw. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no failure for " << c.failure;
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.failure);
        }
        EXPECT_EQ(queryText(manager, "SELECT * FROM main.ledger"), "1\n");
    }
    // A failed import must not leave an entry in the command log either.
    EXPECT_EQ(queryText(manager, "SELECT count(*) FROM qxj_meta.command_log"), "0\n");
}

// A tab read by a configuration stored without the header the wizard saw (its Parts' form):
// names the user gave, or the header's in other letters, are the tab's columns in their places, as
// long as the tab has as many; a trailing column without a header or a value is none. One saved
// with its header is held to it. A tab that stops keeps the old table.
TEST_F(GoogleSheetsImport, ATabIsReadAsItsConfigurationWasSaved) {
    // Builds settings from the names for the table and the names the tab had when saved. An empty
    // second list means the header was not kept, so columns are matched by their places. Both
    // lists need four entries to fit the types from ledgerConfig.
    const auto withNames = [](const std::vector<std::string>& names, const std::vector<std::string>& sheetNames) {
        GoogleSheetsImportConfig config = ledgerConfig("ledger");
        config.columnNames = names;
        config.columnSourceNames = sheetNames;
        return config;
    };
    // The first column expected from the cases that import, in the order of the rows: the blank
    // name of the third row reads as NULL.
    const std::string names = "  O'Hara \nBrandt\nNULL\n";
    GoogleSheetsImportConfig headerText = ledgerConfig("ledger");
    headerText.columnHeaders = {"Name", "Amount", "Booked", "Note"};
    // Each line ends with one more comma than the shared CSV has, which gives the tab a fifth
    // column with no header and no values.
    const std::string trailing =
        "Ledger export,,,,\nName,Amount,Booked,Note,\n\"  O'Hara \",\"1,234.5\",03/04/2024,x,\nBrandt,n/a,12/31/2023,y,\n   ,7,,,\n";
    // An empty failure marks a case that must import, and firstColumn then names the table column
    // to read. Otherwise failure holds the list of changes expected in the message. The missing
    // Note stops the import although its type is ignore, and the last case reverses the columns to
    // show that a kept header finds them by name, not by place.
    const struct {
        const char* what;
        std::string csv;
        GoogleSheetsImportConfig config;
        std::string firstColumn;
        std::string failure;
    } cases[] = {
        {"names the user gave", kLedgerCsv, withNames({"Vendor", "Total", "When", "Memo"}, {}), "Vendor", ""},
        {"names in other letters", kLedgerCsv, withNames({"NAME", "amount", "BOOKED", "note"}, {}), "NAME", ""},
        {"a trailing column without a header or a value", trailing, withNames({"Vendor", "Amount", "Booked", "Note"}, {}),
         "Vendor", ""},
        {"a column gone", "Ledger export,,\nName,Amount,Booked\nA,1,01/02/2024\n", ledgerConfig("ledger"), "",
         "missing \"Note\""},
        {"saved with its header, the tab renamed a column",
         "Ledger export,,,\nVendor,Amount,Booked,Note\nA,1,01/02/2024,x\n",
         withNames({"Name", "Amount", "Booked", "Note"}, {"Name", "Amount", "Booked", "Note"}), "",
         "\"Name\" is now \"Vendor\""},

        {"saved with its header's text, the tab gained a column before the others",
         "Ledger export,,,,\nRegion,Note,Booked,Amount,Name\nN,x,03/04/2024,\"1,234.5\",\"  O'Hara \"\nS,y,12/31/2023,n/a,Brandt\n"
         ",,,7,   \n",
         headerText, "Name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, because a case that imports replaces the table and the next one may
        // need the old row to prove that it was kept.
        manager.execute("CREATE OR REPLACE TABLE main.ledger AS SELECT 1 AS kept");
        serveCsv("L1", c.csv);
        try {
            ConversionCheck check;
            importGoogleSheetsConfigToDuckDb(manager, c.config, "google_sheets_import", true, std::nullopt, std::nullopt,
                                             &check);
            // Getting here means that the import did not throw, so a case that expected a failure
            // is caught by this line.
            EXPECT_EQ(c.failure, "");
            // A column the tab gained is named where the configuration kept what the wizard saw.
            EXPECT_EQ(check.sourceNote, c.config.columnHeaders.empty()
                                            ? ""
                                            : "New columns in sheet \"Ledger\" of " + c.config.spreadsheetUrl +
                                                  ", not imported: \"Region\".");
            // Ordering by rowid reads the rows in the order they were inserted, which must be the
            // order of the tab.
            EXPECT_EQ(queryText(manager, "SELECT \"" + c.firstColumn + "\" FROM main.ledger ORDER BY rowid"), names);
        } catch (const std::exception& error) {
            EXPECT_NE(c.failure, "") << error.what();
            // The text after the list of changes is part of the search, so a message that named a
            // further change would not match.
            EXPECT_NE(std::string(error.what()).find("no longer match the import settings: " + c.failure + ". The table"),
                      std::string::npos)
                << error.what();
            EXPECT_EQ(queryText(manager, "SELECT * FROM main.ledger"), "1\n");
        }
    }
}

// The project is closed while the application runs on it.
class GoogleSheetsBatch : public GoogleSheetsProject {
protected:
    // The base SetUp leaves the project open. It is closed here, and the helpers below open it
    // just for their own work and close it again, so that a run can follow any of them.
    void SetUp() override {
        GoogleSheetsProject::SetUp();
        manager.closeProject();
    }
    // Returns the application's exit code and fills `output` with its text, which the tests print
    // when an expectation fails.
    int run(const std::vector<std::string>& args, std::string* output) {
        return testing::runApp(args, testing::useTestProtectionHome(), output);
    }
    std::string rows(const std::string& query) {
        manager.openProject(path);
        std::string out = queryText(manager, query);
        manager.closeProject();
        return out;
    }
    void sql(const std::string& statement) {
        manager.openProject(path);
        manager.execute(statement);
        manager.closeProject();
    }
    // The flow "f1" of the one task, under `name`.
    void addFlow(const std::string& name, const AnalyticsTask& task) {
        // The flow carries the task in its stored form, so the settings pass through the same JSON
        // that the application reads back.
        nlohmann::ordered_json flow = {{"version", "1.0"},
                                       {"tasks", nlohmann::ordered_json::array({FlowTaskEntry::toJson(task)})},
                                       {"connections", nlohmann::ordered_json::array()}};
        // The flow JSON contains the task's own texts, and a single quote among them would end the
        // SQL literal, hence the escaping.
        sql("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f1', '" + name + "', '" +
            sql_text::escapeSingleQuotes(flow.dump()) + "')");
    }
    // The same CSV read by DuckDB's own reader with the same column types: the table of an
    // import must hold exactly these values.
    std::string independentReading(const std::string& csv) {
        const auto file = dir.path() / "ledger.csv";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before read_csv opens it.
        std::ofstream(file) << csv;
        manager.openProject(path);
        // The reader settings mirror ledgerConfig: one row skipped, then the header, with Note
        // left out. Reading everything as text lets the expressions do the conversion, so
        // "2,500.75" loses its comma before the cast. The table is temporary and goes with its
        // connection, so it must be queried before the project is closed, which is why rows() is
        // not used here.
        manager.execute("CREATE OR REPLACE TEMP TABLE expected AS SELECT Name, "
                        "TRY_CAST(replace(Amount, ',', '') AS DECIMAL(38, 18)) AS Amount, "
                        "TRY_STRPTIME(Booked, '%m/%d/%Y')::DATE AS Booked FROM read_csv('" +
                        file.string() + "', skip = 1, header = true, all_varchar = true)");
        const std::string out = queryText(manager, "SELECT * FROM expected");
        manager.closeProject();
        return out;
    }
};

// Stores a script made of the generated import command and a plain SELECT, so the command must
// also be recognised beside ordinary SQL.
TEST_F(GoogleSheetsBatch, AScriptReplaysTheImportCommand) {
    const std::string csv = "Ledger export,,,\nName,Amount,Booked,Note\nAcme,\"2,500.75\",01/15/2024,a\nBolt,3,02/29/2024,b\n";
    serveCsv("L1", csv);
    sql("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s1', 'Replay', '" +
        sql_text::escapeSingleQuotes(buildImportGoogleSheetsSqlCommand(ledgerConfig("ledger")) + "\nSELECT 1;") + "')");
    std::string out;
    ASSERT_EQ(run({path, "--run-script", "Replay", "--batch"}, &out), 0) << out;
    // The first comparison is against DuckDB's own reading, the second against fixed text.
    // Together they catch a slip that the importer and the independent reading might share.
    EXPECT_EQ(rows("SELECT * FROM ledger"), independentReading(csv));
    EXPECT_EQ(rows("SELECT * FROM ledger"), "Acme|2500.750000000000000000|2024-01-15\nBolt|3.000000000000000000|2024-02-29\n");
    // The same import run from a script is recorded under the script's label instead of the
    // importer's own.
    EXPECT_EQ(rows("SELECT created_source FROM qxj_meta.table_metadata WHERE table_name = 'ledger'"), "SQL Script\n");
}

// Runs the flow twice, first with a good tab and then with a failing server, and checks the table
// after both runs.
TEST_F(GoogleSheetsBatch, AFlowRunsItsGoogleSheetsTaskAndAFailureKeepsTheTable) {
    const std::string csv = "title\nName,Amount,Booked,Note\nCole,\"-1,000\",12/01/2023,\n";
    serveCsv("L1", csv);
    AnalyticsTask task("t1", "Import Data", "", 0, "ledger_in", Point{100, 100});
    task.inputData = "GOOGLE_SHEETS";
    task.outputTableName = "ledger_in";
    // The settings name another table on purpose: the result must land in the task's output table,
    // ledger_in, and not in saved_name.
    task.googleSheetsImportJson = ledgerConfig("saved_name").toJsonString();
    addFlow("Pull", task);
    std::string out;
    ASSERT_EQ(run({path, "--run-flow", "Pull", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM ledger_in"), independentReading(csv));
    EXPECT_EQ(rows("SELECT * FROM ledger_in"), "Cole|-1000.000000000000000000|2023-12-01\n");
    // A table made by a flow also records the flow's id, here the fixed f1 from addFlow.
    EXPECT_EQ(rows("SELECT created_source, created_flow_id FROM qxj_meta.table_metadata WHERE table_name = 'ledger_in'"),
              "Visual Flow|f1\n");

    // Both addresses now answer with status 500, so the run has no other source to read the tab
    // from.
    serveCsv("L1", "", 500);
    server.answer("/spreadsheets/d/L1/gviz/tq", 500, "", "text/plain");
    EXPECT_NE(run({path, "--run-flow", "Pull", "--batch"}, &out), 0) << out;
    EXPECT_NE(out.find("Google Sheets request failed (HTTP 500)"), std::string::npos) << out;
    // The row of the first run must still be there after the failed one.
    EXPECT_EQ(rows("SELECT * FROM ledger_in"), "Cole|-1000.000000000000000000|2023-12-01\n");
}

// A stored task that kept the tab's header, run in batch as the tab gains a column and then loses
// one in its place: the column read past is kept with the stored flow and is no rename, so the
// stop names the column gone; a real rename is told as one.
TEST_F(GoogleSheetsBatch, AStoredTaskTakesNoColumnItReadPastForAColumnRenamed) {
    GoogleSheetsImportConfig config = ledgerConfig("sales", 3);
    // These tabs start with their header, so the title row that ledgerConfig skips is switched
    // off.
    config.ignoreFirstRows = 0;
    // The table names and the kept header are set alike, so the import is held to these three
    // names.
    config.columnNames = config.columnHeaders = {"id", "category", "amount"};
    config.columnTypes = {"string", "string", "string"};
    const struct {
        const char* what;
        std::vector<std::string> tabs;  // the tab run after run, the first as saved
        std::string changes;
    } cases[] = {
        {"a column renamed", {"id,category,amount\n1,a,2\n", "id,kind,amount\n1,a,2\n"}, "\"category\" is now \"kind\""},
        {"a column removed after one gained beside it",
         {"id,category,amount\n1,a,2\n", "id,category,currency,amount\n1,a,EUR,2\n", "id,currency,amount\n1,EUR,2\n"},
         "missing \"category\"; new \"currency\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // addFlow writes the same id and name each time, so the flow of the previous case has to
        // go first.
        sql("DELETE FROM qxj_meta.flows");
        AnalyticsTask task("t1", "Import Data", "", 0, "sales", Point{100, 100});
        task.inputData = "GOOGLE_SHEETS";
        task.outputTableName = "sales";
        task.googleSheetsImportJson = config.toJsonString();
        addFlow("Pull", task);
        std::string out;
        // Runs every tab but the last, and these runs must succeed. The flow is not stored again
        // in between, so what a run saved about the tab carries over to the next. In the second
        // case, that is how currency is known before category disappears and currency takes its
        // place.
        for (std::size_t step = 0; step + 1 < c.tabs.size(); ++step) {
            serveCsv("L1", c.tabs[step]);
            ASSERT_EQ(run({path, "--run-flow", "Pull", "--batch"}, &out), 0) << out;
        }
        serveCsv("L1", c.tabs.back());
        EXPECT_NE(run({path, "--run-flow", "Pull", "--batch"}, &out), 0) << out;
        EXPECT_NE(out.find("The columns of sheet \"Ledger\" of " + config.spreadsheetUrl +
                           " no longer match the import settings: " + c.changes + ". The table"),
                  std::string::npos)
            << out;
        // The table is the one from the last good run. In the second case that run read past
        // currency, so the row is the same as without it.
        EXPECT_EQ(rows("SELECT * FROM sales"), "1|a|2\n");
    }
}

// A task of the Parts' thirteen keys over a tab whose Filed dates hold an impossible day and a
// month-first date among ISO ones: the run warns of both, by the tab's own rows (header row 1,
// after the title row), as the wizard's note counts them.
TEST_F(GoogleSheetsBatch, AFlowNamesTheCellsItEmptiedByTheTabsRows) {
    // Counted from 1 with the title and header included, B stands in row 4 and D in row 6, the
    // numbers expected in the warning.
    serveCsv("L1", "Filed export\nName,Filed\nA,2024-01-05\nB,2024-02-30\nC,2024-01-08\nD,12/31/2024\n");
    GoogleSheetsImportConfig config = ledgerConfig("filed", 2);
    config.columnNames = {"Name", "Filed"};
    config.columnTypes = {"string", "date"};
    // The fixed year-month-day format is what makes 12/31/2024 unreadable here, though it is a
    // real date; 2024-02-30 has the right form but names no day.
    config.columnDateFormats = {"", "iso_ymd"};
    AnalyticsTask task("t1", "Import Data", "", 0, "filed", Point{100, 100});
    task.inputData = "GOOGLE_SHEETS";
    task.outputTableName = "filed";
    task.googleSheetsImportJson = config.toJsonString();
    // Makes sure that the stored task really lacks the header key, since the test is about
    // settings saved without it.
    ASSERT_EQ(nlohmann::json::parse(*task.googleSheetsImportJson).count("columnHeaders"), 0u);
    addFlow("Filed", task);
    std::string out;
    // Cells that did not convert give a warning, not a failure: the run still ends with 0 and
    // keeps the four rows.
    ASSERT_EQ(run({path, "--run-flow", "Filed", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT Name, CAST(Filed AS VARCHAR) FROM filed ORDER BY Name"), "A|2024-01-05\nB|NULL\nC|2024-01-08\nD|NULL\n");
    EXPECT_NE(out.find("Filed: 2 became empty (row 4 \"2024-02-30\", row 6 \"12/31/2024\")"), std::string::npos) << out;
}

}  // namespace
}  // namespace fernhollow
