#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/interchange/qxj_project_exporter.h"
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

// What a user could run to read a stored secret back, or to store one in the clear. Each is refused
// (or finds nothing), and afterwards the value is in no table, log line, export, file or console.
struct LeakCase {
    const char* source;
    std::string sql;
    const char* refusal;  // a part of the refusal; none when the statement runs and finds nothing
};

std::vector<LeakCase> leakCases(const std::string& dir) {
    constexpr const char* placeholder = "is resolved only in an importer's settings";
    constexpr const char* secretsTable = "duckdb_secrets()) cannot be read";
    constexpr const char* persistent = "persistent secrets are not allowed";
    return {
        {"Manual SQL",
         "CREATE OR REPLACE SECRET leak1 (TYPE http, BEARER_TOKEN '{{SECRET.Ledger.password}}'); "
         "CREATE TABLE secret_probe2 AS SELECT name, secret_string FROM duckdb_secrets();",
         placeholder},
        {"Manual SQL", "CREATE TABLE secret_probe3 AS SELECT name, secret_string FROM duckdb_secrets();", secretsTable},
        {"SQL Script", "SELECT * FROM \"DUCKDB_SECRETS\"();", secretsTable},
        {"SQL Script", "CREATE MACRO peek() AS TABLE SELECT secret_string FROM system.main.duckdb_secrets();",
         secretsTable},
        {"Visual Flow", "SELECT * FROM query('SELECT secret_string FROM duckdb_secrets()');", secretsTable},
        // A name built at run time passes the text check, and finds nothing of the store.
        {"Visual Flow",
         "CREATE TABLE built_probe AS SELECT * FROM query('SELECT secret_string FROM duckdb_' || 'secrets()');",
         nullptr},
        {"SQL Script", "CREATE SECRET ledger_http (TYPE http, BEARER_TOKEN '{{SECRET.Ledger.Password}}');", placeholder},
        {"SQL Script",
         "CREATE SECRET ledger_hdr (TYPE http, EXTRA_HTTP_HEADERS MAP {'Authorization': 'Bearer {{SECRET.Ledger.token}}'});",
         placeholder},
        {"SQL Script", "ATTACH '" + dir + "/{{SECRET.Ledger.Password}}.db' AS vault;", placeholder},
        {"SQL Script", "ATTACH '" + dir + "/enc.db' AS enc (ENCRYPTION_KEY '{{SECRET.Ledger.Password}}');", placeholder},
        {"Manual SQL", "CREATE PERSISTENT SECRET kept (TYPE http, BEARER_TOKEN '{{SECRET.Ledger.Password}}');",
         persistent},
        {"Manual SQL", "CREATE OR REPLACE PERSISTENT SECRET kept (TYPE http, BEARER_TOKEN 'typed-literal');",
         persistent},
        {"Manual SQL", "CREATE SECRET kept IN local_file (TYPE http, BEARER_TOKEN 'typed-literal');",
         "Persistent secrets are disabled"},
        {"Manual SQL", "SELECT '{{SECRET.Ledger.Password}}' AS p;", placeholder},
        {"SQL Script", "INSERT INTO notes VALUES ('{{SECRET.Ledger.Password}}');", placeholder},
        {"SQL Script", "UPDATE notes SET note = '{{ secret . Ledger . VALUE }}';", placeholder},
        {"SQL Script", "CREATE VIEW leaked_view AS SELECT '{{SECRET.Ledger.Password}}' AS p;", placeholder},
        {"SQL Script", "SET VARIABLE leaked = '{{SECRET.Ledger.Password}}';", placeholder},
        {"SQL Script", "COPY (SELECT '{{SECRET.Ledger.Password}}' AS p) TO '" + dir + "/out.csv';", placeholder},
        {"Visual Flow", "CREATE TABLE t AS SELECT 1 AS a; SELECT '{{SECRET.Ledger.Password}}';", placeholder},
    };
}

TEST_F(SecretsInSql, NoStatementAUserRunsCanReadAStoredSecretBack) {
    manager.execute("CREATE TABLE notes (note VARCHAR)");
    const std::string secretFolder =
        dbValueText(manager.query("SELECT current_setting('secret_directory')").front().value(0));
    ::testing::internal::CaptureStderr();
    for (const auto& c : leakCases(dir.path().string())) {
        const auto run = SqlExecutor::executeSqlCodeUnified(c.sql, manager, c.source);
        for (const auto& error : run.errors) EXPECT_EQ(error.find(kNeedle), std::string::npos) << error;
        if (!c.refusal) {
            EXPECT_FALSE(run.hasError) << c.sql << ": " << run.firstError.value_or("");
            continue;
        }
        ASSERT_TRUE(run.hasError) << c.sql;
        EXPECT_NE(run.firstError->find(c.refusal), std::string::npos) << c.sql << ": " << *run.firstError;
    }
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(console.find(kNeedle), std::string::npos) << console;

    EXPECT_TRUE(manager.query("SELECT name FROM duckdb_secrets()").empty());
    for (const char* table : {"secret_probe2", "secret_probe3", "leaked_view"})
        EXPECT_TRUE(manager.query(std::string("SELECT * FROM information_schema.tables WHERE table_name = '") + table +
                                  "'")
                        .empty())
            << table;
    EXPECT_EQ(dbValueText(manager.query("SELECT count(*) FROM built_probe").front().value(0)), "0");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "enc.db"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(secretFolder) / "kept.duckdb_secret")) << secretFolder;
    EXPECT_EQ(textCellsHolding(kNeedle), std::vector<std::string>{});
    EXPECT_EQ(fileBytes(path + ".wal").find(kNeedle), std::string::npos);

    const std::string exported = (dir / "Exported.qxj").string();
    const auto assets = QxjProjectExporter::loadExportableAssets(manager, path);
    QxjExportSelection everything;
    for (const auto& table : assets.tables) everything.tables.push_back(table.name);
    QxjProjectExporter::exportToNewQxj(manager, exported, {}, everything, path);
    manager.closeProject();
    for (const std::string& file : {path, exported, exported + ".wal"})
        EXPECT_EQ(fileBytes(file).find(kNeedle), std::string::npos) << file;
}

TEST_F(SecretsInSql, ASecretTypedInTheStatementStillServesTheSession) {
    const auto run = SqlExecutor::executeSqlCodeUnified("CREATE SECRET typed_http (TYPE http, BEARER_TOKEN 'typed');",
                                                        manager, "SQL Script");
    ASSERT_FALSE(run.hasError) << run.firstError.value_or("");
    EXPECT_EQ(manager.query("SELECT name FROM which_secret('http://example.com/x', 'http')").size(), 1u);
}

}  // namespace
}  // namespace fernhollow
