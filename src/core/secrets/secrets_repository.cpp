/*
 * Builds the SQL for the qxj_meta.secrets table and runs it through the DuckDbManager passed to
 * each call; the repository itself holds only a reference to the encryption. Rows are found by
 * secret_name, and text values enter a statement through the literal helpers, which quote them.
 * New values are encrypted on the way in, and the check after an import decrypts each stored one
 * to set or clear requires_reentry. The validator at the end chooses which connection that check
 * runs on and closes what it opened.
 */
#include "core/secrets/secrets_repository.h"

#include "core/secrets/secret_host_bindings.h"

#include <chrono>

#include "core/duckdb/duckdb_manager.h"
#include "core/utils/data_protection.h"
#include "core/secrets/secret_redaction.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

// Shared by the reads and by both halves of the copy between projects, so source and target
// columns always line up. A column added here must exist in the attached project too, or that copy
// fails.
constexpr const char* kColumns =
    "secret_id, secret_name, secret_type, username, encrypted_secret, description, created_at, updated_at, "
    "last_tested_at, last_test_status, dpapi_scope, requires_reentry";

std::string literal(const std::string& text) { return duckDbSqlStringLiteral(text); }

std::string literalOrNull(const std::optional<std::string>& text) { return text ? literal(*text) : "NULL"; }

std::string whereName(const std::string& name) { return " WHERE secret_name = " + literal(name); }

// Milliseconds since the clock's epoch behind a fixed prefix. The statements here find rows by
// name, not by this id.
std::string newSecretId() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return "sec_" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Clearing wins over a new value, and a new value wins over the stored one. With clear false,
// nothing given and "bob" stored, "bob" stays; an empty string counts as given and replaces it.
std::optional<std::string> chosen(bool clear, const std::optional<std::string>& given,
                                  const std::optional<std::string>& stored) {
    if (clear) return std::nullopt;
    return given ? given : stored;
}

}  // namespace

std::vector<QxjSecret> SecretsRepository::listSecrets(DuckDbManager& manager) const {
    SecretsRegistry::ensureSchema(manager);
    std::vector<QxjSecret> secrets;
    for (const auto& row : manager.query(std::string("SELECT ") + kColumns + " FROM qxj_meta.secrets ORDER BY secret_name"))
        secrets.push_back(QxjSecret::fromRow(row));
    return secrets;
}

std::optional<QxjSecret> SecretsRepository::getByName(DuckDbManager& manager, const std::string& name) const {
    SecretsRegistry::ensureSchema(manager);
    auto rows = manager.query(std::string("SELECT ") + kColumns + " FROM qxj_meta.secrets" + whereName(name) + " LIMIT 1");
    if (rows.empty()) return std::nullopt;
    return QxjSecret::fromRow(rows.front());
}

QxjSecret SecretsRepository::addSecret(DuckDbManager& manager, const std::string& name, QxjSecretType type,
                                       const std::string& plainValue, const std::optional<std::string>& username,
                                       const std::optional<std::string>& description) const {
    // Encrypting comes first, so a failure throws before the table is touched.
    const std::string stored = encryption_.encryptSecret(plainValue);
    const std::string id = newSecretId();
    SecretsRegistry::ensureSchema(manager);
    manager.execute(
        "INSERT INTO qxj_meta.secrets (secret_id, secret_name, secret_type, username, encrypted_secret, description, "
        "dpapi_scope, requires_reentry) VALUES (" +
        literal(id) + ", " + literal(name) + ", " + literal(QxjSecretTypes::label(type)) + ", " +
        literalOrNull(username) + ", " + literal(stored) + ", " + literalOrNull(description) +
        ", 'CurrentUser', FALSE)");
    // Read back instead of built from the arguments, so the result also carries the columns the
    // INSERT leaves to the table, such as created_at.
    auto secret = getByName(manager, name);
    if (!secret) throw SecretStateError("Secret not found: " + name);
    return *secret;
}

void SecretsRepository::updateMetadata(DuckDbManager& manager, const std::string& name, QxjSecretType type,
                                       const std::optional<std::string>& username,
                                       const std::optional<std::string>& description, bool clearUsername,
                                       bool clearDescription) const {
    // Serves two ends: it rejects an unknown name, and it supplies the stored username and
    // description that chosen() falls back on. The encrypted value and the re-entry flag are not
    // changed by this update.
    auto secret = getByName(manager, name);
    if (!secret) throw SecretStateError("Secret not found: " + name);
    manager.execute("UPDATE qxj_meta.secrets SET secret_type = " + literal(QxjSecretTypes::label(type)) +
                    ", username = " + literalOrNull(chosen(clearUsername, username, secret->username())) +
                    ", description = " + literalOrNull(chosen(clearDescription, description, secret->description())) +
                    ", updated_at = now()" + whereName(name));
}

// A name without a row changes nothing and raises no error, unlike updateMetadata. The re-entry
// flag is dropped because the value has just been encrypted afresh.
void SecretsRepository::replaceSecretValue(DuckDbManager& manager, const std::string& name,
                                           const std::string& plainValue) const {
    const std::string stored = encryption_.encryptSecret(plainValue);
    manager.execute("UPDATE qxj_meta.secrets SET encrypted_secret = " + literal(stored) +
                    ", requires_reentry = FALSE, updated_at = now()" + whereName(name));
}

void SecretsRepository::deleteSecret(DuckDbManager& manager, const std::string& name) const {
    manager.execute("DELETE FROM qxj_meta.secrets" + whereName(name));
    SecretHostBindings::forget(manager, name);  // a new secret of this name starts with no hosts
}

// The encrypted value stays in the row, so a later validation that can decrypt it clears the flag
// again.
void SecretsRepository::markRequiresReentry(DuckDbManager& manager, const std::string& name) const {
    manager.execute(
        "UPDATE qxj_meta.secrets SET requires_reentry = TRUE, last_test_status = 'Requires re-entry', "
        "updated_at = now()" +
        whereName(name));
}

int SecretsRepository::copyAllFromAttachedSource(DuckDbManager& manager) const {
    SecretsRegistry::ensureSchema(manager);
    try {
        // On a name both projects have, the open project's row is kept. The caller must have
        // attached the source as src_qxj beforehand; without it the statement throws and the catch
        // below returns 0.
        manager.execute(std::string("INSERT INTO qxj_meta.secrets (") + kColumns + ") SELECT " + kColumns +
                        " FROM src_qxj.qxj_meta.secrets AS s WHERE NOT EXISTS (SELECT 1 FROM qxj_meta.secrets AS t "
                        "WHERE t.secret_name = s.secret_name)");
        // Counts the whole table, not the rows just copied: 3 secrets here and 2 in the source
        // with one shared name give 4.
        auto rows = manager.query("SELECT COUNT(*) AS c FROM qxj_meta.secrets");
        const DbValue& count = rows.front().get("c");
        return std::holds_alternative<int64_t>(count) ? static_cast<int>(std::get<int64_t>(count)) : 0;
    } catch (const std::exception& error) {
        logSecretSafe(std::string("Secrets copy from src_qxj skipped: ") + error.what());
        return 0;
    }
}

int SecretsRepository::validateSecretsAfterImport(DuckDbManager& manager) const {
    int count = 0;
    // The list is read in full before the loop, so the updates inside do not disturb the
    // iteration.
    for (const auto& secret : listSecrets(manager)) {
        // With no stored value there is nothing to decrypt, so the secret is marked and counted at
        // once.
        if (secret.encryptedSecret().empty()) {
            markRequiresReentry(manager, secret.secretName());
            ++count;
            continue;
        }
        // Only whether decryption throws matters; the plain value is dropped. The UPDATE sits in
        // the same try, so if it fails the secret is also marked and counted.
        try {
            (void)encryption_.decryptSecret(secret.encryptedSecret());
            manager.execute(
                "UPDATE qxj_meta.secrets SET requires_reentry = FALSE, last_test_status = 'OK', updated_at = now()" +
                whereName(secret.secretName()));
        } catch (const std::exception& error) {
            logSecretSafe("Secret \"" + secret.secretName() + "\" could not be validated: " + error.what());
            markRequiresReentry(manager, secret.secretName());
            ++count;
        }
    }
    return count;
}

int SecretsImportValidator::validateOnProjectOpen(DuckDbManager& manager, const std::string& path) {
    const SecretsRepository repository(DpapiSecretEncryption::instance());
    const auto open = manager.currentPath();
    // True only when some project is open and it is a different one; with nothing open, the
    // caller's manager is used.
    const bool foreign = open && !DuckDbManager::samePath(*open, path);
    // Another project is open: check on a connection of our own and leave that one alone.
    DuckDbManager own;
    DuckDbManager& target = foreign ? own : manager;
    // True when this call did the opening and so has to close. If opening throws, the closer below
    // does not exist yet and no close is attempted.
    const bool opened = foreign ? (own.openProject(path), true) : manager.ensureOpen(path);
    // Closes on return and on an exception alike, after the count has been computed. It is
    // declared after `own`, so it is destroyed first and the connection is still alive when it
    // closes.
    struct Closer {
        DuckDbManager& m;
        bool active;
        ~Closer() {
            if (!active) return;
            // An exception leaving a destructor would end the program, so a failed close is only
            // logged.
            try {
                m.closeProject();
            } catch (const std::exception& error) {
                logSecretSafe(std::string("Warning: closing after the secrets check failed: ") + error.what());
            }
        }
    } closer{target, opened};
    return repository.validateSecretsAfterImport(target);
}

std::string SecretsImportValidator::reentryMessage(int count) {
    if (count == 1)
        return "One secret could not be decrypted on this Windows account and requires re-entry. Open Tools > "
               "Secrets Manager.";
    return std::to_string(count) +
           " secrets could not be decrypted on this Windows account and require re-entry. Open Tools > Secrets "
           "Manager.";
}

}  // namespace fernhollow
