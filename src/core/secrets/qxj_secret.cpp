#include "core/secrets/qxj_secret.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"

namespace fernhollow {

namespace {

constexpr QxjSecretTypeInfo kTypes[4] = {
    {QxjSecretType::password, "password", "Password"},
    {QxjSecretType::apiToken, "apiToken", "API Token"},
    {QxjSecretType::connectionString, "connectionString", "Connection String"},
    {QxjSecretType::other, "other", "Other"},
};

std::optional<std::string> optionalText(const DbValue& value) {
    if (isNull(value)) return std::nullopt;
    return dbValueText(value);
}

}  // namespace

const QxjSecretTypeInfo (&QxjSecretTypes::all())[4] { return kTypes; }

const char* QxjSecretTypes::label(QxjSecretType type) {
    for (const auto& info : kTypes)
        if (info.type == type) return info.label;
    return "Other";
}

QxjSecretType QxjSecretTypes::fromStorage(const std::optional<std::string>& text) {
    if (!text) return QxjSecretType::other;
    for (const auto& info : kTypes)
        if (*text == info.label || *text == info.memberName) return info.type;
    return QxjSecretType::other;
}

std::string QxjSecretTypes::toString(QxjSecretType type) {
    for (const auto& info : kTypes)
        if (info.type == type) return std::string("QxjSecretType.") + info.memberName;
    return "QxjSecretType.other";
}

QxjSecret QxjSecret::fromRow(const DbRow& row) {
    QxjSecret secret;
    secret.secretName_ = optionalText(row.get("secret_name")).value_or("");
    secret.type_ = QxjSecretTypes::fromStorage(optionalText(row.get("secret_type")));
    secret.username_ = optionalText(row.get("username"));
    secret.encryptedSecret_ = optionalText(row.get("encrypted_secret")).value_or("");
    secret.description_ = optionalText(row.get("description"));
    const DbValue& reentry = row.get("requires_reentry");
    secret.requiresReentry_ = std::holds_alternative<bool>(reentry) && std::get<bool>(reentry);
    return secret;
}

void SecretsRegistry::ensureSchema(DuckDbManager& manager) {
    for (const auto& statement : FernhollowSchemaInitializer::secretsSchemaStatements()) manager.execute(statement);
}

}  // namespace fernhollow
