/*
 * Runs saved scripts and flows through the application in batch mode, then checks the exit code,
 * the printed output, the imported tables and the command log. The helpers store the work inside
 * the project, close it for the run and open it again, so `manager` can be queried before and
 * after a run but not during it. SQLite sources give the expected rows from a local file. The
 * Postgres tests follow a password instead, which may appear neither in the output nor in the
 * project.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../app_batch_run.h"
#include "core/models/analytics_task.h"
#include "core/models/flow_task_entry.h"
#include "core/qxj/import_odbc_qxj_command.h"
#include "core/sql_executor/sql_text.h"
#include "odbc_project.h"

namespace fernhollow {
namespace {

using testing::OdbcProject;
using testing::PostgresPeer;
using testing::SqlitePeer;

// The project is closed while the application runs on it; the application reads the saved
// secret with the same per-user key as this test, and the ODBC registry of this process.
class OdbcBatch : public OdbcProject {
protected:
    // Adds its row under the fixed id 's1' without deleting an earlier one, unlike runFlow, so
    // call it once per project.
    int runScript(const std::string& script, std::string* output) {
        manager.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s1', 'Replay', '" +
                        sql_text::escapeSingleQuotes(script) + "')");
        manager.closeProject();
        const int code = testing::runApp({path, "--run-script", "Replay", "--batch"}, testing::useTestProtectionHome(),
                                         output);
        // Reopened before the code is returned, whether or not the run failed, so a caller can
        // query the project straight after a failed run too.
        manager.openProject(path);
        return code;
    }
    // Wraps one task in a minimal flow without connections, since the application loads a flow by
    // name from the project and takes no task directly.
    int runFlow(const AnalyticsTask& task, std::string* output) {
        nlohmann::ordered_json flow = {{"version", "1.0"},
                                       {"tasks", nlohmann::ordered_json::array({FlowTaskEntry::toJson(task)})},
                                       {"connections", nlohmann::ordered_json::array()}};
        // Clears the row of an earlier call, so one test can run a changed task under the same
        // name.
        manager.execute("DELETE FROM qxj_meta.flows WHERE flow_id = 'f1'");
        manager.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f1', 'Pull', '" +
                        sql_text::escapeSingleQuotes(flow.dump()) + "')");
        manager.closeProject();
        const int code = testing::runApp({path, "--run-flow", "Pull", "--batch"}, testing::useTestProtectionHome(),
                                         output);
        manager.openProject(path);
        return code;
    }
    // The raw bytes of the whole project file, read while `manager` has it closed. Stream
    // iterators keep whitespace and zero bytes, so a search covers the content as it lies on disk.
    std::string projectBytes() {
        manager.closeProject();
        std::ifstream file(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        manager.openProject(path);
        return bytes;
    }
};

TEST_F(OdbcBatch, ASQLiteImportReplaysFromAScript) {
    SqlitePeer source;
    source.run("CREATE TABLE accounts (code TEXT, balance REAL); INSERT INTO accounts VALUES ('A-1', 10.25), "
               "('Zoë', -3), ('none', NULL);");
    OdbcImportConfig config = sqliteConfig(source.path(), "accounts", "SELECT code, balance FROM accounts ORDER BY code");
    config.destinationColumns = {"code", "balance"};
    config.columnTypes = {"VARCHAR", "DOUBLE"};
    std::string out;
    ASSERT_EQ(runScript(buildImportOdbcSqlCommand(config) + "\nSELECT 1;", &out), 0) << out;
    // Both sides print two decimals, so -3 reads as -3.00 on each. SQLite's printf turns NULL into
    // 0.00, hence the CASE that keeps the third row's NULL.
    EXPECT_EQ(rows("SELECT code, printf('%.2f', balance) FROM accounts ORDER BY code"),
              source.read("SELECT code, CASE WHEN balance IS NOT NULL THEN printf('%.2f', balance) END FROM accounts "
                          "ORDER BY code"));
    EXPECT_EQ(rows("SELECT status, rows_affected FROM qxj_meta.command_log WHERE command_text LIKE 'IMPORT ODBC%'"),
              "success|3\n");
}

// The task's output table wins over the one in its saved settings; a value the typing loses is
// said in the run's output and in the command log, and the import does not fail for it.
TEST_F(OdbcBatch, AFlowRunsItsOdbcTaskAndSaysWhatDidNotConvert) {
    // Amounts are text, so the typing happens in the import: '12.50' and '-3' convert, 'n/a' is
    // lost, and the NULL of row 4 is no loss. That is why the run reports one value, not two.
    SqlitePeer source;
    source.run("CREATE TABLE ledger (id INTEGER, amount TEXT, booked TEXT, memo TEXT);"
               "INSERT INTO ledger VALUES (1, '12.50', '2024-01-31', 'Zoë; {x}'), (2, '-3', '2024-02-29', ''),"
               "(3, 'n/a', '2023-12-01', NULL), (4, NULL, NULL, 'last');");
    OdbcImportConfig config = sqliteConfig(source.path(), "saved_name",
                                           "SELECT id, amount, booked, memo FROM ledger ORDER BY id");
    config.sourceTable = "ledger";
    config.destinationColumns = {"id", "amount", "booked", "memo"};
    config.columnTypes = {"BIGINT", "DECIMAL(18, 2)", "DATE", "VARCHAR"};
    AnalyticsTask task("t1", "Import Data", "", 0, "ledger_in", Point{100, 100});
    task.inputData = "ODBC";
    task.outputTableName = "ledger_in";
    task.odbcImportJson = config.toJsonString();
    std::string out;
    ASSERT_EQ(runFlow(task, &out), 0) << out;
    // GLOB keeps amounts that hold a digit, which gives 'n/a' the NULL the import stores for it.
    const std::string expected =
        source.read("SELECT id, CASE WHEN amount GLOB '*[0-9]*' THEN printf('%.2f', amount) END, booked, memo "
                    "FROM ledger ORDER BY id");
    EXPECT_EQ(rows("SELECT id, amount, booked, memo FROM ledger_in ORDER BY id"), expected);
    // Pins the text itself, so the comparison above cannot pass on two equally wrong readings. It
    // also shows that the empty memo of row 2 stays distinct from the NULL of row 3.
    EXPECT_EQ(expected, "1|12.50|2024-01-31|Zoë; {x}\n2|-3.00|2024-02-29|\n3|NULL|2023-12-01|NULL\n4|NULL|NULL|last\n");
    EXPECT_EQ(rows("SELECT count(*) FROM information_schema.tables WHERE table_name = 'saved_name'"), "0\n");
    EXPECT_NE(out.find("WARNING: ODBC import of task ledger_in: 1 value did not convert"), std::string::npos) << out;
    EXPECT_NE(out.find("amount: 1 became empty (row 3 \"n/a\")"), std::string::npos) << out;
    // Four rows count as affected: the row with the lost amount is imported, with that one field
    // empty.
    EXPECT_EQ(rows("SELECT status, rows_affected FROM qxj_meta.command_log WHERE command_text LIKE "
                   "'-- ODBC Import Wizard%IMPORT ODBC INTO \"ledger_in\"%'"),
              "success|4\n");
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE result_summary LIKE "
                   "'Imported table \"ledger_in\" from ODBC. 1 value did not convert:%row 3 \"n/a\"%'"),
              "1\n");
    EXPECT_EQ(rows("SELECT created_source, created_flow_id FROM qxj_meta.table_metadata WHERE table_name = 'ledger_in'"),
              "Visual Flow|f1\n");

    // A source that is gone fails the run with the driver's word and keeps the table it had.
    std::filesystem::remove(source.path());
    // SQLite can create an absent file in a directory that exists, so the path leads through a
    // missing directory to make the open fail.
    config.database = (dir.path() / "missing" / "gone.db").string();
    task.odbcImportJson = config.toJsonString();
    EXPECT_NE(runFlow(task, &out), 0) << out;
    EXPECT_NE(out.find("ODBC import failed"), std::string::npos) << out;
    EXPECT_EQ(rows("SELECT id, amount, booked, memo FROM ledger_in ORDER BY id"), expected);
}

TEST_F(OdbcBatch, APostgresImportReplaysAndNoSecretIsStoredOrPrinted) {
    PostgresPeer& peer = PostgresPeer::shared();
    ASSERT_TRUE(peer.running()) << peer.failure();
    peer.run("DROP TABLE IF EXISTS batch_lines; CREATE TABLE batch_lines (id bigint, amount numeric(10,2), memo text);"
             "INSERT INTO batch_lines SELECT g, g * 1.5, 'line ' || g FROM generate_series(1, 2500) g;");
    addSecret("Ledger login", PostgresPeer::kPassword);
    OdbcImportConfig config = postgresConfig("batch_lines", "SELECT id, amount, memo FROM batch_lines ORDER BY id");
    config.destinationColumns = {"id", "amount", "memo"};
    config.columnTypes = {"BIGINT", "DECIMAL(18, 2)", "VARCHAR"};
    std::string out;
    ASSERT_EQ(runScript(buildImportOdbcSqlCommand(config) + "\nSELECT 1;", &out), 0) << out;
    EXPECT_EQ(rows("SELECT id, amount, memo FROM batch_lines ORDER BY id"),
              peer.psql("SELECT id, amount, memo FROM batch_lines ORDER BY id"));
    EXPECT_EQ(out.find(PostgresPeer::kPassword), std::string::npos) << out;
    // Without coalesce, one NULL column would make the whole concatenation NULL and hide that row
    // from the search. strpos matches literally, so no character of the password acts as a
    // wildcard.
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE strpos(coalesce(command_text, '') || "
                   "coalesce(result_summary, '') || coalesce(error_message, ''), '" +
                   std::string(PostgresPeer::kPassword) + "') > 0"),
              "0\n");
    // Looks beyond the log, at whatever else the project file holds.
    EXPECT_EQ(projectBytes().find(PostgresPeer::kPassword), std::string::npos);
}

TEST_F(OdbcBatch, AWrongPasswordEndsTheRunWithTheRedactedMessage) {
    PostgresPeer& peer = PostgresPeer::shared();
    ASSERT_TRUE(peer.running()) << peer.failure();
    const std::string wrong = "Wrong-Batch-Pass-77";
    // Stored under the name that the message must give back to the user further down.
    addSecret("Ledger login", wrong);
    OdbcImportConfig config = postgresConfig("never", "SELECT 1 AS one");
    std::string out;
    EXPECT_NE(runScript(buildImportOdbcSqlCommand(config) + "\nSELECT 1;", &out), 0) << out;
    EXPECT_NE(out.find("password authentication failed for user \"auditor\""), std::string::npos) << out;
    EXPECT_EQ(out.find(wrong), std::string::npos) << out;
    // Said once, with the secret to update, and none of the layers the run wrapped it in.
    const std::size_t said = out.find("password authentication failed");
    // The search resumes one character past the first hit, so a second mention of the failure
    // anywhere in the output fails the test.
    EXPECT_EQ(out.find("password authentication failed", said + 1), std::string::npos) << out;
    // The import is statement 1 and SELECT 1 is statement 2, so the number shows that the failure
    // is placed at the import.
    EXPECT_NE(out.find("ERROR: Script \"Replay\" failed at statement 1: "), std::string::npos) << out;
    EXPECT_NE(out.find("Update that secret in the Secrets Manager"), std::string::npos) << out;
    EXPECT_NE(out.find("\"Ledger login\""), std::string::npos) << out;
    // Texts of the layers an error passes through on its way up; finding one means the message was
    // printed with its wrapping.
    for (const char* wrapper : {"=== DuckDB Error", "Exception: ", "DuckDB error", "global statement", "Call stack"})
        EXPECT_EQ(out.find(wrapper), std::string::npos) << wrapper << " in\n" << out;
    // One row, so the failure is logged once even though it passes through several layers.
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE status = 'error' AND error_message LIKE "
                   "'%password authentication failed%'"),
              "1\n");
    EXPECT_EQ(projectBytes().find(wrong), std::string::npos);
}

}  // namespace
}  // namespace fernhollow
