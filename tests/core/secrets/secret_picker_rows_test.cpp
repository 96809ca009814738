#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/secrets/secret_picker_rows.h"
#include "core/secrets/secrets_repository.h"
#include "core/utils/data_protection.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

class SecretPicker : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", home.path().c_str(), 0);
        manager.openProject((dir / "Picker.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    }
    void TearDown() override { manager.closeProject(); }

    std::vector<std::string> inserts() {
        std::vector<std::string> texts;
        for (const auto& row : SecretPickerRows::load(manager, repository)) texts.push_back(row.insertText);
        return texts;
    }

    static inline testing::TempDir home;
    testing::TempDir dir;
    DuckDbManager manager;
    const SecretsRepository repository{DpapiSecretEncryption::instance()};
};

TEST_F(SecretPicker, ListsPlainVariablesOnceAndEachSecretsFieldsValueFirst) {
    manager.execute("SET VARIABLE Rate = 0.2; SET VARIABLE rate = 3; SET VARIABLE vCount = 1; "
                    "SET VARIABLE \"vCount.Task003\" = 2; SET VARIABLE \"x.TASK001_task002\" = 3; "
                    "SET VARIABLE Task003 = 'a'");
    repository.addSecret(manager, "SQL_Prod", QxjSecretType::password, "pw", std::string("audit"), std::nullopt);
    repository.addSecret(manager, "Api", QxjSecretType::apiToken, "tok", std::nullopt, std::nullopt);
    repository.addSecret(manager, "OnlyUser", QxjSecretType::other, "x", std::string("u"), std::nullopt);
    manager.execute("UPDATE qxj_meta.secrets SET encrypted_secret = ' ', requires_reentry = TRUE "
                    "WHERE secret_name = 'OnlyUser'");
    const auto rows = SecretPickerRows::load(manager, repository);
    const std::vector<std::string> expected = {
        "{{Rate}}", "{{Task003}}", "{{vCount}}", "{{SECRET.Api.API}}", "{{SECRET.OnlyUser.Username}}",
        "{{SECRET.SQL_Prod.Password}}", "{{SECRET.SQL_Prod.Username}}"};
    EXPECT_EQ(inserts(), expected);
    EXPECT_EQ(rows.front().detail, "INTEGER");
    EXPECT_EQ(rows[4].detail, "Other \u00b7 requires re-entry");
    EXPECT_EQ(rows[5].group, "Secrets");
    EXPECT_EQ(rows[5].label, "SECRET.SQL_Prod.Password");

    const auto found = SecretPickerRows::filter(rows, "  SECRET ");
    EXPECT_EQ(found.size(), 4u);
    EXPECT_EQ(SecretPickerRows::filter(rows, "api token").size(), 1u);
    EXPECT_EQ(SecretPickerRows::filter(rows, "").size(), rows.size());
}

TEST_F(SecretPicker, ReferrersAreFlowsThenScriptsAndTheQuestionNamesThem) {
    manager.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES "
                    "('1', 'Vendors', '{\"c\":\"{{SECRET.Prod.Password}}\"}'), ('2', 'Other', '{}')");
    manager.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('7', 'Load', 'SELECT ''Production''')");
    const auto referrers = SecretsReferenceScanner::findReferencersForSecret(manager, "\"Prod\"");
    EXPECT_EQ(referrers, (std::vector<std::string>{"Flow: Vendors", "SQL Script: Load"}));
    EXPECT_EQ(SecretsReferenceScanner::deletionQuestion("Prod", referrers),
              "Secret \"Prod\" is referenced by:\n\n\u2022 Flow: Vendors\n\u2022 SQL Script: Load\n\nDelete anyway?");
    EXPECT_EQ(SecretsReferenceScanner::deletionQuestion("Prod", {}), "Delete secret \"Prod\"?");
}

}  // namespace
}  // namespace fernhollow
