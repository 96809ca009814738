#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/secrets/secret_redaction.h"
#include "core/secrets/secrets_repository.h"
#include "core/sql_executor/sql_executor.h"
#include "core/utils/data_protection.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using fernhollow::testing::TempDir;

const std::filesystem::path& protectionHome() {
    static TempDir home;
    static const bool set = (::setenv("XDG_DATA_HOME", home.path().c_str(), 1), true);
    (void)set;
    return home.path();
}
const bool kHomeReady = !protectionHome().empty();

constexpr const char* kValue = "Zq8-ledger'pass";  // the quote must reach DuckDB as part of the value
constexpr const char* kNeedle = "Zq8-ledger";

class SecretsInSql : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "Ledger.qxj").string();
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        SecretsRepository(DpapiSecretEncryption::instance())
            .addSecret(manager, "Ledger", QxjSecretType::password, kValue, std::string("auditor"), {});
    }
    void TearDown() override {
        if (manager.isOpen()) manager.closeProject();
        ResolvedSecretValues::forgetAll();
    }

    // Every text cell of every table of the project that holds the needle, as "table.column".
    std::vector<std::string> textCellsHolding(const std::string& needle) {
        std::vector<std::string> found;
        const auto columns = manager.query(
            "SELECT table_schema, table_name, column_name FROM information_schema.columns "
            "WHERE data_type = 'VARCHAR' AND table_catalog = current_database()");
        for (const auto& row : columns) {
            const std::string schema = dbValueText(row.value(0)), table = dbValueText(row.value(1)),
                              column = dbValueText(row.value(2));
            const auto hits = manager.query("SELECT count(*) FROM \"" + schema + "\".\"" + table + "\" WHERE \"" +
                                            column + "\" LIKE '%" + needle + "%'");
            if (dbValueText(hits.front().value(0)) != "0") found.push_back(table + "." + column);
        }
        return found;
    }

    static std::string fileBytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempDir dir;
    std::string path;
    DuckDbManager manager;
};

// Every statement kind whose text can land in a table, a result, the catalog or a file.
TEST_F(SecretsInSql, APlaceholderIsRefusedWhereverItsValueWouldBecomeData) {
    manager.execute("CREATE TABLE notes (note VARCHAR)");
    const std::string exported = (dir / "out.csv").string();
    struct Case {
        const char* source;
        std::string sql;
    };
    const std::vector<Case> cases = {
        {"Manual SQL", "SELECT '{{SECRET.Ledger.Password}}' AS p;"},
        {"SQL Script", "CREATE TABLE leaked AS SELECT '{{SECRET.Ledger.Password}}' AS p;"},
        {"Visual Flow", "CREATE TABLE who AS SELECT length('{{SECRET.Ledger.Password}}') AS n, '{{SECRET.Ledger.Username}}' AS u;"},
        {"SQL Script", "INSERT INTO notes VALUES ('{{SECRET.Ledger.Password}}');"},
        {"SQL Script", "UPDATE notes SET note = '{{SECRET.Ledger.Password}}';"},
        {"SQL Script", "CREATE VIEW leaked_view AS SELECT '{{SECRET.Ledger.Password}}' AS p;"},
        {"SQL Script", "CREATE MACRO leaked_macro() AS '{{SECRET.Ledger.Password}}';"},
        {"SQL Script", "COPY (SELECT '{{SECRET.Ledger.Password}}' AS p) TO '" + exported + "';"},
        {"SQL Script", "CREATE TABLE t AS SELECT 1 AS a; SELECT '{{SECRET.Ledger.Password}}';"},
    };
    ::testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        const auto run = SqlExecutor::executeSqlCodeUnified(c.sql, manager, c.source);
        ASSERT_TRUE(run.hasError) << c.sql;
        EXPECT_NE(run.firstError->find("is resolved only where a credential is used"), std::string::npos)
            << *run.firstError;
        EXPECT_EQ(run.firstError->find(kNeedle), std::string::npos) << *run.firstError;
    }
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(console.find(kNeedle), std::string::npos) << console;

    for (const char* table : {"leaked", "who", "leaked_view"})
        EXPECT_TRUE(manager.query(std::string("SELECT * FROM information_schema.tables WHERE table_name = '") + table +
                                  "'").empty())
            << table;
    EXPECT_FALSE(std::filesystem::exists(exported));
    EXPECT_EQ(textCellsHolding(kNeedle), std::vector<std::string>{});
    manager.closeProject();
    EXPECT_EQ(fileBytes(path).find(kNeedle), std::string::npos);
}

TEST_F(SecretsInSql, CredentialStatementsGetTheValueWhileLogsAndErrorsKeepOnlyThePlaceholder) {
    ::testing::internal::CaptureStderr();
    const auto secret = SqlExecutor::executeSqlCodeUnified(
        "CREATE SECRET ledger_http (TYPE http, BEARER_TOKEN '{{SECRET.Ledger.Password}}');", manager, "SQL Script");
    // A file named after the value shows what ATTACH was given, quote and all.
    const auto attached = SqlExecutor::executeSqlCodeUnified(
        "ATTACH '" + dir.path().string() + "/{{SECRET.Ledger.Password}}.db' AS vault; DETACH vault;", manager,
        "SQL Script");
    const auto attach = SqlExecutor::executeSqlCodeUnified(
        "ATTACH '" + (dir / "missing").string() + "/{{SECRET.Ledger.Password}}.db' AS vault (READ_ONLY);", manager,
        "Visual Flow");
    const std::string console = ::testing::internal::GetCapturedStderr();

    ASSERT_FALSE(secret.hasError) << secret.firstError.value_or("");
    EXPECT_EQ(manager.query("SELECT name FROM duckdb_secrets() WHERE name = 'ledger_http'").size(), 1u);
    ASSERT_FALSE(attached.hasError) << attached.firstError.value_or("");
    EXPECT_TRUE(std::filesystem::exists(dir / (std::string(kValue) + ".db")));

    ASSERT_TRUE(attach.hasError) << "the folder does not exist";
    EXPECT_EQ(attach.firstError->find("credential is used"), std::string::npos) << *attach.firstError;
    for (const auto& error : attach.errors) EXPECT_EQ(error.find(kNeedle), std::string::npos) << error;
    EXPECT_EQ(console.find(kNeedle), std::string::npos) << console;

    EXPECT_EQ(textCellsHolding(kNeedle), std::vector<std::string>{});
    EXPECT_FALSE(textCellsHolding("{{SECRET.Ledger.Password}}").empty());
    manager.closeProject();
    EXPECT_EQ(fileBytes(path).find(kNeedle), std::string::npos);
}

TEST_F(SecretsInSql, AnUnknownSecretStopsTheStatementWithTheUsersMessage) {
    const auto run = SqlExecutor::executeSqlCodeUnified("CREATE SECRET nobody_http (TYPE http, BEARER_TOKEN '{{SECRET.Nobody.Password}}');",
                                                        manager, "SQL Script");
    ASSERT_TRUE(run.hasError);
    EXPECT_NE(run.firstError->find("Nobody"), std::string::npos) << *run.firstError;
    EXPECT_TRUE(manager.query("SELECT * FROM duckdb_secrets() WHERE name = 'nobody_http'").empty());
}

}  // namespace
}  // namespace fernhollow
