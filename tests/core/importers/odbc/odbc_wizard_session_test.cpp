#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "core/importers/odbc/odbc_command_replay.h"
#include "core/importers/odbc/odbc_failure.h"
#include "core/importers/odbc/odbc_secret_targets.h"
#include "core/importers/odbc/odbc_wizard_session.h"
#include "odbc_project.h"

namespace fernhollow {
namespace {

using testing::OdbcProject;
using testing::PostgresPeer;
using testing::SqlitePeer;

class OdbcWizardSessionTest : public OdbcProject {
protected:
    std::string connectFailure(OdbcWizardSession& session, const OdbcConnectionInputs& inputs, DuckDbManager* project) {
        try {
            session.connect(inputs, project);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(connected)";
    }
};

// What the wizard keeps of each way of giving the password: a typed one nowhere, a template as
// it was typed, a saved secret by name; each connects, and only the typed one warns.
TEST_F(OdbcWizardSessionTest, ATypedPasswordConnectsButIsNeverKept) {
    PostgresPeer& peer = PostgresPeer::shared();
    ASSERT_TRUE(peer.running()) << peer.failure();
    peer.run("DROP TABLE IF EXISTS kept_lines; CREATE TABLE kept_lines (id integer); INSERT INTO kept_lines VALUES (7);");
    addSecret("Ledger login", PostgresPeer::kPassword);
    const std::vector<OdbcSourceColumn> columns{OdbcSourceColumn("id", "int4")};

    struct Case {
        const char* name;
        std::string typed;
        std::optional<std::string> secret;
        std::optional<std::string> keptTemplate;
        bool warns;
    };
    const std::vector<Case> cases{
        {"typed", PostgresPeer::kPassword, std::nullopt, std::nullopt, true},
        {"template", "{{SECRET.Ledger login.password}}", std::nullopt, "{{SECRET.Ledger login.password}}", false},
        {"secret", "", "Ledger login", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdbcConnectionInputs inputs = postgresInputs();
        inputs.typedPassword = c.typed;
        inputs.secretName = c.secret;
        OdbcWizardSession session;
        ASSERT_EQ(connectFailure(session, inputs, &manager), "(connected)");
        EXPECT_EQ(session.rowCount("kept_lines"), 1);
        const OdbcImportConfig config = session.mappedConfig("kept_lines", "kept", columns, std::nullopt);
        EXPECT_EQ(config.passwordTemplate, c.keptTemplate);
        EXPECT_EQ(config.secretName, c.secret);
        EXPECT_EQ(config.toJsonString().find(PostgresPeer::kPassword), std::string::npos) << config.toJsonString();
        EXPECT_EQ(OdbcWizardSession::typedPasswordIsNotKept(inputs), c.warns);
        // What is kept replays on its own, except where the password was only typed.
        const int64_t replayed = [&] {
            try {
                return importOdbcConfigToDuckDb(manager, config, "SQL Script");
            } catch (const std::exception&) {
                return int64_t{-1};
            }
        }();
        EXPECT_EQ(replayed, c.warns ? -1 : 1);
    }
}

TEST_F(OdbcWizardSessionTest, PlaceholdersNeedAProjectAndResolveInIt) {
    PostgresPeer& peer = PostgresPeer::shared();
    ASSERT_TRUE(peer.running()) << peer.failure();
    addSecret("Ledger login", PostgresPeer::kPassword);
    OdbcConnectionInputs inputs = postgresInputs();
    inputs.typedPassword = "{{SECRET.Ledger login.password}}";
    OdbcWizardSession session;
    // Without a project: a placeholder in the password alone is said apart from one elsewhere.
    EXPECT_EQ(connectFailure(session, inputs, nullptr),
              "Open a Fernhollow project to resolve {{secrets}} in the password.");
    OdbcConnectionInputs hostHolds = inputs;
    hostHolds.host = "{{host_name}}";
    EXPECT_EQ(connectFailure(session, hostHolds, nullptr),
              "Open a Fernhollow project to resolve {{variables}} and {{secrets}}.");
    EXPECT_FALSE(session.isConnected());
    // A template naming a secret is held to the place the secret was saved for.
    EXPECT_EQ(connectFailure(session, inputs, &manager), "(connected)");
    inputs.host = "localhost";
    const std::string refused = connectFailure(session, inputs, &manager);
    EXPECT_NE(refused.find("it is not sent to FH PostgreSQL Unicode at localhost:"), std::string::npos) << refused;
    EXPECT_FALSE(session.isConnected());
    // A wrong typed password is refused without being shown.
    inputs = postgresInputs();
    inputs.typedPassword = "Typed-Wrong;9}";
    const std::string wrong = connectFailure(session, inputs, &manager);
    EXPECT_NE(wrong.find("password authentication failed"), std::string::npos) << wrong;
    EXPECT_EQ(wrong.find("Typed-Wrong"), std::string::npos) << wrong;
}

// A saved secret with a user name: a blank Username takes it, for this connection and for what
// the import keeps; one typed stays as typed.
TEST_F(OdbcWizardSessionTest, ASecretsUserNameServesABlankUsername) {
    PostgresPeer& peer = PostgresPeer::shared();
    ASSERT_TRUE(peer.running()) << peer.failure();
    SecretsRepository(DpapiSecretEncryption::instance())
        .addSecret(manager, "Ledger account", QxjSecretType::password, PostgresPeer::kPassword,
                   std::string(PostgresPeer::kUser), {});
    OdbcConnectionInputs inputs = postgresInputs();
    inputs.uid.clear();
    inputs.secretName = "Ledger account";
    OdbcWizardSession session;
    ASSERT_EQ(connectFailure(session, inputs, &manager), "(connected)");
    EXPECT_EQ(session.secretUser(), PostgresPeer::kUser);
    const OdbcImportConfig kept = session.mappedConfig("t", "t", {OdbcSourceColumn("id", "int4")}, std::nullopt);
    EXPECT_EQ(kept.uid, PostgresPeer::kUser);
    // A secret this user cannot decrypt: said as it stands, a failure written for the user.
    SecretsRepository(DpapiSecretEncryption::instance()).markRequiresReentry(manager, "Ledger account");
    inputs.uid.clear();
    try {
        session.connect(inputs, &manager);
        ADD_FAILURE() << "connected with a secret that needs re-entry";
    } catch (const OdbcFailure& error) {
        EXPECT_STREQ(error.what(), "This secret cannot be decrypted by this Windows user. Please re-enter the "
                                   "password/token in Secrets Manager.");
    }
    // A user name typed is the one sent: here one the server does not know.
    inputs.uid = "nobody_here";
    inputs.secretName.reset();
    inputs.typedPassword = PostgresPeer::kPassword;
    const std::string refused = connectFailure(session, inputs, &manager);
    EXPECT_NE(refused.find("Connection failed: "), std::string::npos) << refused;
    EXPECT_NE(refused.find("nobody_here"), std::string::npos) << refused;
}

// A secret may go to every data source the user allowed it for: allowing a second one keeps the
// first. A project written with one target per secret is read with that target allowed.
TEST_F(OdbcWizardSessionTest, ASecretIsAllowedForMoreThanOneTarget) {
    manager.execute("CREATE TABLE qxj_meta.odbc_secret_targets (secret_name TEXT PRIMARY KEY, target TEXT NOT NULL, "
                    "bound_at TIMESTAMP NOT NULL DEFAULT now())");
    manager.execute("INSERT INTO qxj_meta.odbc_secret_targets (secret_name, target) VALUES ('Ledger login', 'DSN A')");
    EXPECT_EQ(OdbcSecretTargets::targetsOf(manager, "Ledger login"), (std::vector<std::string>{"DSN A"}));
    EXPECT_NO_THROW(OdbcSecretTargets::requireOrBind(manager, "Ledger login", "DSN A", true));
    try {
        OdbcSecretTargets::requireOrBind(manager, "Ledger login", "DSN B", true);
        ADD_FAILURE() << "sent to a target it was not allowed for";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Secret \"Ledger login\" was saved for DSN A; it is not sent to DSN B.");
    }
    OdbcSecretTargets::allow(manager, "Ledger login", "DSN B");
    EXPECT_EQ(OdbcSecretTargets::targetsOf(manager, "Ledger login"), (std::vector<std::string>{"DSN A", "DSN B"}));
    EXPECT_NO_THROW(OdbcSecretTargets::requireOrBind(manager, "Ledger login", "DSN A", false));
    EXPECT_NO_THROW(OdbcSecretTargets::requireOrBind(manager, "Ledger login", "DSN B", false));
    EXPECT_THROW(OdbcSecretTargets::requireOrBind(manager, "Ledger login", "DSN C", false), std::exception);
    // The older table is left as an older build reads it.
    EXPECT_EQ(rows("SELECT target FROM qxj_meta.odbc_secret_targets"), "DSN A\n");
    // Read again after the project is reopened.
    manager.closeProject();
    manager.openProject(path);
    EXPECT_EQ(OdbcSecretTargets::targetsOf(manager, "Ledger login"), (std::vector<std::string>{"DSN A", "DSN B"}));
}

TEST_F(OdbcWizardSessionTest, ColumnsComeWithTheirCountsAndSamples) {
    SqlitePeer source;
    source.run("CREATE TABLE payments (id INTEGER, amount TEXT, memo TEXT); INSERT INTO payments VALUES "
               "(1, NULL, NULL), (2, '7.5', NULL), (3, '9', 'late');"
               "CREATE TABLE empty_one (a TEXT);");
    OdbcWizardSession session;
    session.connect(sqliteInputs(source.path()), nullptr);
    std::vector<std::string> tables = session.tables();
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<std::string>{"empty_one", "payments"}));
    EXPECT_EQ(session.rowCount("payments"), 3);
    EXPECT_EQ(session.rowCount("empty_one"), 0);
    EXPECT_EQ(session.rowCount("no_such_table"), std::nullopt);

    std::vector<OdbcSourceColumn> columns = session.columns("payments");
    ASSERT_EQ(columns.size(), 3u);
    session.attachSampleValues("payments", columns);
    // The first value that is not null, row by row.
    EXPECT_EQ(columns[0].sampleValue, "1");
    EXPECT_EQ(columns[1].sampleValue, "7.5");
    EXPECT_EQ(columns[2].sampleValue, "late");
    std::vector<OdbcSourceColumn> none = session.columns("empty_one");
    session.attachSampleValues("empty_one", none);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].sampleValue, std::nullopt);
}

// The command log keeps what was saved: a placeholder stays a placeholder, never the value it
// stood for.
TEST_F(OdbcWizardSessionTest, TheLogKeepsPlaceholdersNotTheirValues) {
    SqlitePeer source;
    source.run("CREATE TABLE payments (id INTEGER); INSERT INTO payments VALUES (1), (2);");
    addSecret("Ledger file", source.path());
    OdbcImportConfig config = sqliteConfig("{{SECRET.Ledger file.password}}", "pulled", "SELECT id FROM payments");
    config.destinationColumns = {"id"};
    config.columnTypes = {"INTEGER"};
    ASSERT_EQ(importOdbcConfigToDuckDb(manager, config, "Visual Flow", std::nullopt, nullptr, true), 2);
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE strpos(command_text, "
                   "'{{SECRET.Ledger file.password}}') > 0"),
              "1\n");
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE strpos(command_text, '" + source.path() + "') > 0"),
              "0\n");
}

}  // namespace
}  // namespace fernhollow
