#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../app_batch_run.h"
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
    int runScript(const std::string& script, std::string* output) {
        manager.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s1', 'Replay', '" +
                        sql_text::escapeSingleQuotes(script) + "')");
        manager.closeProject();
        const int code = testing::runApp({path, "--run-script", "Replay", "--batch"}, testing::useTestProtectionHome(),
                                         output);
        manager.openProject(path);
        return code;
    }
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
    EXPECT_EQ(rows("SELECT code, printf('%.2f', balance) FROM accounts ORDER BY code"),
              source.read("SELECT code, CASE WHEN balance IS NOT NULL THEN printf('%.2f', balance) END FROM accounts "
                          "ORDER BY code"));
    EXPECT_EQ(rows("SELECT status, rows_affected FROM qxj_meta.command_log WHERE command_text LIKE 'IMPORT ODBC%'"),
              "success|3\n");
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
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE strpos(coalesce(command_text, '') || "
                   "coalesce(result_summary, '') || coalesce(error_message, ''), '" +
                   std::string(PostgresPeer::kPassword) + "') > 0"),
              "0\n");
    EXPECT_EQ(projectBytes().find(PostgresPeer::kPassword), std::string::npos);
}

TEST_F(OdbcBatch, AWrongPasswordEndsTheRunWithTheRedactedMessage) {
    PostgresPeer& peer = PostgresPeer::shared();
    ASSERT_TRUE(peer.running()) << peer.failure();
    const std::string wrong = "Wrong-Batch-Pass-77";
    addSecret("Ledger login", wrong);
    OdbcImportConfig config = postgresConfig("never", "SELECT 1 AS one");
    std::string out;
    EXPECT_NE(runScript(buildImportOdbcSqlCommand(config) + "\nSELECT 1;", &out), 0) << out;
    EXPECT_NE(out.find("password authentication failed for user \"auditor\""), std::string::npos) << out;
    EXPECT_EQ(out.find(wrong), std::string::npos) << out;
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE status = 'error' AND error_message LIKE "
                   "'%password authentication failed%'"),
              "1\n");
    EXPECT_EQ(projectBytes().find(wrong), std::string::npos);
}

}  // namespace
}  // namespace fernhollow
