#pragma once

#include <optional>
#include <string>

#include "core/records/db_value.h"

namespace fernhollow {

class DuckDbManager;

// The kinds of secret, in the order the Secrets Manager offers them. The label is both what the
// screen shows and what `secret_type` stores.
enum class QxjSecretType { password, apiToken, connectionString, other };

struct QxjSecretTypeInfo {
    QxjSecretType type;
    const char* memberName;
    const char* label;
};

class QxjSecretTypes {
public:
    static const QxjSecretTypeInfo (&all())[4];
    static const char* label(QxjSecretType type);
    // Label or member name, exact; anything else (and none) is `other`.
    static QxjSecretType fromStorage(const std::optional<std::string>& text);
    // "QxjSecretType.apiToken"
    static std::string toString(QxjSecretType type);
};

// One stored secret, as read from qxj_meta.secrets. Never holds the plain value.
class QxjSecret {
public:
    static QxjSecret fromRow(const DbRow& row);

    const std::string& secretName() const { return secretName_; }
    QxjSecretType type() const { return type_; }
    const std::optional<std::string>& username() const { return username_; }
    const std::string& encryptedSecret() const { return encryptedSecret_; }
    const std::optional<std::string>& description() const { return description_; }
    bool requiresReentry() const { return requiresReentry_; }

private:
    QxjSecret() = default;

    std::string secretName_;
    QxjSecretType type_ = QxjSecretType::other;
    std::optional<std::string> username_;
    std::string encryptedSecret_;
    std::optional<std::string> description_;
    bool requiresReentry_ = false;
};

// The secrets table of a project; made on first use so older projects gain it.
class SecretsRegistry {
public:
    static void ensureSchema(DuckDbManager& manager);
};

}  // namespace fernhollow
