#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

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

TEST_F(SecretsInSql, APlaceholderRunsWithTheValueWhileLogsProvenanceAndErrorsKeepOnlyThePlaceholder) {
    ::testing::internal::CaptureStderr();
    const auto ok = SqlExecutor::executeSqlCodeUnified(
        "CREATE TABLE checked AS SELECT length('{{SECRET.Ledger.Password}}') AS n, '{{SECRET.Ledger.Username}}' AS who;",
        manager, "Visual Flow");
    const auto bad = SqlExecutor::executeSqlCodeUnified(
        "CREATE TABLE broken AS SELECT CAST('{{SECRET.Ledger.Password}}' AS INTEGER) AS x;", manager, "SQL Script");
    const std::string console = ::testing::internal::GetCapturedStderr();

    ASSERT_FALSE(ok.hasError) << ok.firstError.value_or("");
    EXPECT_EQ(dbValueText(manager.query("SELECT n FROM checked").front().value(0)),
              std::to_string(std::string(kValue).size()));
    EXPECT_EQ(dbValueText(manager.query("SELECT who FROM checked").front().value(0)), "auditor");

    ASSERT_TRUE(bad.hasError);
    ASSERT_TRUE(bad.firstError);
    EXPECT_NE(bad.firstError->find("INTEGER"), std::string::npos) << *bad.firstError;  // still says what failed
    for (const auto& error : bad.errors) EXPECT_EQ(error.find(kNeedle), std::string::npos) << error;
    EXPECT_EQ(bad.firstError->find(kNeedle), std::string::npos) << *bad.firstError;
    EXPECT_EQ(console.find(kNeedle), std::string::npos) << console;

    // The command log keeps the statement as written, with its placeholder, and no table holds the value.
    EXPECT_EQ(textCellsHolding(kNeedle), std::vector<std::string>{});
    EXPECT_FALSE(textCellsHolding("{{SECRET.Ledger.Password}}").empty());

    manager.closeProject();
    EXPECT_EQ(fileBytes(path).find(kNeedle), std::string::npos);
}

TEST_F(SecretsInSql, AnUnknownSecretStopsTheStatementWithTheUsersMessage) {
    const auto run = SqlExecutor::executeSqlCodeUnified("CREATE TABLE t AS SELECT '{{SECRET.Nobody.Password}}' AS p;",
                                                        manager, "SQL Script");
    ASSERT_TRUE(run.hasError);
    EXPECT_NE(run.firstError->find("Nobody"), std::string::npos) << *run.firstError;
    EXPECT_TRUE(manager.query("SELECT * FROM information_schema.tables WHERE table_name = 't'").empty());
}

}  // namespace
}  // namespace fernhollow
