#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/utils/data_protection.h"
#include "core/secrets/qxj_secret.h"
#include "core/secrets/secret_redaction.h"
#include "core/secrets/secret_resolver.h"
#include "core/secrets/secrets_repository.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using fernhollow::testing::TempDir;

// The process-wide protection keeps its key under XDG_DATA_HOME: point it at a folder of the test's.
const std::filesystem::path& supportHome() {
    static TempDir home;
    static const bool set = (::setenv("XDG_DATA_HOME", home.path().c_str(), 1), true);
    (void)set;
    return home.path();
}
const bool kStoreHomeReady = !supportHome().empty();

class SecretsStore : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "Vault.qxj").string();
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    }
    void TearDown() override {
        if (manager.isOpen()) manager.closeProject();
        ResolvedSecretValues::forgetAll();
    }
    std::string scalar(const std::string& sql) { return dbValueText(manager.query(sql).front().value(0)); }

    TempDir dir;
    std::string path;
    DuckDbManager manager;
    const SecretsRepository repository{DpapiSecretEncryption::instance()};
};

TEST(QxjSecretTypes, ReadLabelsAndMemberNamesExactly) {
    const std::vector<std::pair<std::optional<std::string>, QxjSecretType>> cases = {
        {"Password", QxjSecretType::password},       {"API Token", QxjSecretType::apiToken},
        {"apiToken", QxjSecretType::apiToken},       {"Connection String", QxjSecretType::connectionString},
        {"api token", QxjSecretType::other},         {std::nullopt, QxjSecretType::other},
        {"Nonsense", QxjSecretType::other},
    };
    for (const auto& [text, type] : cases) EXPECT_EQ(QxjSecretTypes::fromStorage(text), type) << text.value_or("<none>");
    EXPECT_EQ(QxjSecretTypes::toString(QxjSecretType::connectionString), "QxjSecretType.connectionString");
}

TEST_F(SecretsStore, StoresListsUpdatesAndDeletesWithoutThePlainValue) {
    SecretsRegistry::ensureSchema(manager);
    SecretsRegistry::ensureSchema(manager);
    const std::string name = "O'Brien's DB";
    const QxjSecret added = repository.addSecret(manager, name, QxjSecretType::password, "Plain-Value-42", "bob",
                                                 std::string("ledger"));
    EXPECT_EQ(added.secretName(), name);
    EXPECT_EQ(added.username(), "bob");
    EXPECT_NE(added.encryptedSecret().find_first_not_of(" "), std::string::npos);
    EXPECT_EQ(added.encryptedSecret().find("Plain-Value-42"), std::string::npos);
    EXPECT_EQ(DpapiSecretEncryption::instance().decryptSecret(added.encryptedSecret()), "Plain-Value-42");
    EXPECT_EQ(scalar("SELECT dpapi_scope FROM qxj_meta.secrets"), "CurrentUser");
    EXPECT_EQ(scalar("SELECT left(secret_id, 4) FROM qxj_meta.secrets"), "sec_");

    repository.updateMetadata(manager, name, QxjSecretType::other, std::nullopt, std::nullopt, false, false);
    auto kept = repository.getByName(manager, name);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->type(), QxjSecretType::other);
    EXPECT_EQ(kept->username(), "bob");
    EXPECT_EQ(kept->description(), "ledger");
    repository.updateMetadata(manager, name, QxjSecretType::other, "x", "y", true, true);
    kept = repository.getByName(manager, name);
    EXPECT_FALSE(kept->username());
    EXPECT_FALSE(kept->description());

    repository.replaceSecretValue(manager, name, "Second-Value");
    repository.replaceSecretValue(manager, "missing", "ignored");
    EXPECT_EQ(DpapiSecretEncryption::instance().decryptSecret(repository.getByName(manager, name)->encryptedSecret()),
              "Second-Value");
    EXPECT_THROW(repository.updateMetadata(manager, "missing", QxjSecretType::other, {}, {}, false, false),
                 SecretStateError);
    EXPECT_THROW(repository.addSecret(manager, name, QxjSecretType::password, "again", {}, {}), DuckDbException);

    repository.deleteSecret(manager, name);
    EXPECT_TRUE(repository.listSecrets(manager).empty());

    // Nothing that touched secrets reached the command log, and no plain value is in the file.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE command_text ILIKE '%secrets%'"), "0");
    manager.closeProject();
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("Plain-Value-42"), std::string::npos);
    EXPECT_EQ(bytes.find("Second-Value"), std::string::npos);
}

TEST_F(SecretsStore, ValidationMarksEmptyAndForeignValuesAndKeepsEveryRow) {
    repository.addSecret(manager, "a_ok", QxjSecretType::password, "one", {}, {});
    TempDir elsewhere;
    const DpapiSecretEncryption otherUser(elsewhere.path());
    manager.execute(
        "INSERT INTO qxj_meta.secrets (secret_id, secret_name, secret_type, encrypted_secret) VALUES "
        "('sec_1', 'b_empty', 'Password', ''), ('sec_2', 'c_foreign', 'API Token', '" +
        otherUser.encryptSecret("theirs") + "')");
    EXPECT_EQ(repository.validateSecretsAfterImport(manager), 2);
    const auto rows = manager.query(
        "SELECT secret_name, last_test_status, requires_reentry FROM qxj_meta.secrets ORDER BY secret_name");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(dbValueText(rows[0].get("last_test_status")), "OK");
    EXPECT_EQ(dbValueText(rows[1].get("last_test_status")), "Requires re-entry");
    EXPECT_EQ(dbValueText(rows[2].get("last_test_status")), "Requires re-entry");
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.secrets WHERE requires_reentry"), "2");
    EXPECT_EQ(SecretsImportValidator::reentryMessage(2),
              "2 secrets could not be decrypted on this Windows account and require re-entry. Open Tools > Secrets "
              "Manager.");
}

TEST_F(SecretsStore, CheckingAnotherProjectLeavesTheOpenOneOpen) {
    TempDir other;
    const std::string otherPath = (other / "Other.qxj").string();
    {
        DuckDbManager second;
        second.openProject(otherPath);
        FernhollowSchemaInitializer::initializeFernhollowSchema(second);
        SecretsRepository(DpapiSecretEncryption::instance()).addSecret(second, "x", QxjSecretType::password, "v", {}, {});
        second.execute("UPDATE qxj_meta.secrets SET encrypted_secret = ''");
        second.closeProject();
    }
    EXPECT_EQ(SecretsImportValidator::validateOnProjectOpen(manager, otherPath), 1);
    ASSERT_TRUE(manager.currentPath());
    EXPECT_TRUE(DuckDbManager::samePath(*manager.currentPath(), path));

    // The open project itself is checked in place and stays open.
    repository.addSecret(manager, "mine", QxjSecretType::password, "v", {}, {});
    EXPECT_EQ(SecretsImportValidator::validateOnProjectOpen(manager, path), 0);
    EXPECT_TRUE(manager.isOpen());
}

TEST_F(SecretsStore, CopyFromAnAttachedProjectKeepsTheTargetsRows) {
    TempDir other;
    const std::string otherPath = (other / "Source.qxj").string();
    {
        DuckDbManager source;
        source.openProject(otherPath);
        FernhollowSchemaInitializer::initializeFernhollowSchema(source);
        SecretsRepository repo(DpapiSecretEncryption::instance());
        repo.addSecret(source, "shared", QxjSecretType::password, "from-source", {}, {});
        source.execute("UPDATE qxj_meta.secrets SET secret_id = 'sec_src1'");
        repo.addSecret(source, "new_one", QxjSecretType::other, "n", {}, {});
        source.closeProject();
    }
    repository.addSecret(manager, "shared", QxjSecretType::password, "from-target", {}, {});
    manager.execute("ATTACH '" + otherPath + "' AS src_qxj (READ_ONLY)");
    EXPECT_EQ(repository.copyAllFromAttachedSource(manager), 2);
    manager.execute("DETACH src_qxj");
    EXPECT_EQ(DpapiSecretEncryption::instance().decryptSecret(repository.getByName(manager, "shared")->encryptedSecret()),
              "from-target");

    TempDir empty;
    const std::string emptyPath = (empty / "Bare.qxj").string();
    {
        DuckDbManager bare;
        bare.openProject(emptyPath);
        bare.execute("CREATE TABLE t (x INTEGER)");
        bare.closeProject();
    }
    manager.execute("ATTACH '" + emptyPath + "' AS src_qxj (READ_ONLY)");
    EXPECT_EQ(repository.copyAllFromAttachedSource(manager), 0);
    manager.execute("DETACH src_qxj");
}

TEST(SecretPlaceholderGrammar, ParsesOnlyThreePartSecretPlaceholdersWithKnownFields) {
    struct Case {
        std::string inner;
        std::optional<std::pair<std::string, std::string>> expected;
    };
    const std::vector<Case> cases = {
        {"SECRET.Db.Password", std::pair<std::string, std::string>{"Db", "password"}},
        {" secret . Db . PASSWORD ", std::pair<std::string, std::string>{"Db", "password"}},
        {"Secret.Api.token", std::pair<std::string, std::string>{"Api", "token"}},
        {"SECRET.Db.Username", std::pair<std::string, std::string>{"Db", "username"}},
        {"SECRET.Db", std::nullopt},
        {"SECRET.a.b.Password", std::nullopt},
        {"SECRET.Db.Pass", std::nullopt},
        {"SECRET. .value", std::nullopt},
        {"vCount.Task003", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = SecretPlaceholderResolver::tryParse(c.inner);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.inner;
        if (parsed) {
            EXPECT_EQ(parsed->name, c.expected->first);
            EXPECT_EQ(parsed->field, c.expected->second);
        }
    }
}

TEST_F(SecretsStore, ResolvesPlaceholdersEscapedForWhereTheyLand) {
    repository.addSecret(manager, "Db", QxjSecretType::password, "p'a;ss&w}rd", std::string("auditor"), {});
    repository.addSecret(manager, "Plain", QxjSecretType::password, "simple", {}, {});
    struct Case {
        std::string text;
        SecretDestination destination;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"{{ secret . Db . PASSWORD }}", SecretDestination::plain, "p'a;ss&w}rd"},
        {"u={{SECRET.Db.Username}} v={{SECRET.Plain.value}}", SecretDestination::plain, "u=auditor v=simple"},
        {"{{SECRET.Db.password}}/{{SECRET.Db.password}}", SecretDestination::plain, "p'a;ss&w}rd/p'a;ss&w}rd"},
        {"ATTACH 'pw={{SECRET.Db.password}}' AS x", SecretDestination::sql, "ATTACH 'pw=p''a;ss&w}rd' AS x"},
        {"SELECT {{SECRET.Db.password}}", SecretDestination::sql, "SELECT 'p''a;ss&w}rd'"},
        {"DSN=a;PWD={{SECRET.Db.password}};X=1", SecretDestination::connectionString, "DSN=a;PWD={p'a;ss&w}}rd};X=1"},
        {"PWD={{SECRET.Plain.password}}", SecretDestination::connectionString, "PWD=simple"},
        {"https://h/x?k={{SECRET.Db.password}}", SecretDestination::url, "https://h/x?k=p%27a%3Bss%26w%7Drd"},
        {"{{SECRET.Db}} stays", SecretDestination::plain, "{{SECRET.Db}} stays"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecretPlaceholderResolver::resolve(c.text, manager, c.destination), c.expected) << c.text;

    EXPECT_EQ(ImportPlaceholderResolver::resolve("no {{ complete", manager), "no {{ complete");
    EXPECT_FALSE(ImportPlaceholderResolver::resolveOptional(std::nullopt, manager));
}

TEST_F(SecretsStore, AValueHoldingBracesStaysLiteralBesideVariables) {
    repository.addSecret(manager, "Tricky", QxjSecretType::apiToken, "{{rate}}-key", {}, {});
    manager.execute("SET VARIABLE rate = 7");
    EXPECT_EQ(ImportPlaceholderResolver::resolve("r={{rate}} t={{SECRET.Tricky.api}}", manager), "r=7 t={{rate}}-key");
    // The staged form logs the placeholder and runs the value.
    const auto staged = SecretPlaceholderResolver::stage(
        "SELECT {{SECRET.Tricky.token}}", manager, SecretDestination::sql, {});
    EXPECT_EQ(staged.loggedText, "SELECT {{SECRET.Tricky.token}}");
    EXPECT_EQ(staged.executedText, "SELECT '{{rate}}-key'");
}

TEST_F(SecretsStore, UnreadableOrMissingSecretsGiveTheUsersMessage) {
    repository.addSecret(manager, "Gone", QxjSecretType::password, "v", {}, {});
    TempDir elsewhere;
    manager.execute("UPDATE qxj_meta.secrets SET encrypted_secret = '" +
                    DpapiSecretEncryption(elsewhere.path()).encryptSecret("theirs") + "'");
    const std::string expected =
        "This secret cannot be decrypted by this Windows user. Please re-enter the password/token in Secrets Manager.";
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            SecretPlaceholderResolver::resolve("{{SECRET.Gone.password}}", manager);
            ADD_FAILURE() << "resolved";
        } catch (const SecretPlaceholderResolutionException& error) {
            EXPECT_EQ(std::string(error.what()), expected);
        }
    }
    // The first failure marked it, so the second needed no decryption.
    EXPECT_EQ(scalar("SELECT requires_reentry FROM qxj_meta.secrets"), "true");
    try {
        SecretPlaceholderResolver::resolve("{{SECRET.Nope.password}}", manager);
        ADD_FAILURE() << "resolved";
    } catch (const SecretPlaceholderResolutionException& error) {
        EXPECT_EQ(std::string(error.what()), "Secret not found: Nope");
    }
}

}  // namespace
}  // namespace fernhollow
