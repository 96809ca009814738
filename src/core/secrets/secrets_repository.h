#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/secrets/qxj_secret.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

class DuckDbManager;
class SecretEncryption;

// An operation on a secret that is not there ("Secret not found: <name>").
class SecretStateError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// The only reader and writer of qxj_meta.secrets. Statements go through the unlogged gateway
// calls, so nothing that touches secrets reaches the command log. Values are protected before any
// statement runs; the plain value is never written.
class SecretsRepository {
public:
    explicit SecretsRepository(const SecretEncryption& encryption) : encryption_(encryption) {}

    std::vector<QxjSecret> listSecrets(DuckDbManager& manager) const;
    std::optional<QxjSecret> getByName(DuckDbManager& manager, const std::string& name) const;

    QxjSecret addSecret(DuckDbManager& manager, const std::string& name, QxjSecretType type,
                        const std::string& plainValue, const std::optional<std::string>& username,
                        const std::optional<std::string>& description) const;
    void updateMetadata(DuckDbManager& manager, const std::string& name, QxjSecretType type,
                        const std::optional<std::string>& username, const std::optional<std::string>& description,
                        bool clearUsername, bool clearDescription) const;
    void replaceSecretValue(DuckDbManager& manager, const std::string& name, const std::string& plainValue) const;
    void deleteSecret(DuckDbManager& manager, const std::string& name) const;
    void markRequiresReentry(DuckDbManager& manager, const std::string& name) const;

    // Copies the secrets of the project attached as src_qxj that the open one lacks, exactly as
    // stored. Returns the open project's secret count afterwards, or 0 when the copy failed.
    int copyAllFromAttachedSource(DuckDbManager& manager) const;

    // Tries every stored value; marks the ones this user cannot read. Returns how many need re-entry.
    int validateSecretsAfterImport(DuckDbManager& manager) const;

    const SecretEncryption& encryption() const { return encryption_; }

private:
    const SecretEncryption& encryption_;
};

// The check after a project was opened or its tables imported from another project.
class SecretsImportValidator {
public:
    // Validates the secrets of the project at `path` and returns how many need re-entry. When
    // another project is open in `manager`, the check runs on a connection of its own and the open
    // project stays open; when `manager` had nothing open, the project is closed again afterwards.
    static int validateOnProjectOpen(DuckDbManager& manager, const std::string& path);

    // The warning for n > 0 secrets that need re-entry.
    static std::string reentryMessage(int count);
};

}  // namespace fernhollow
