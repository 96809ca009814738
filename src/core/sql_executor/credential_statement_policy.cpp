#include "core/sql_executor/credential_statement_policy.h"

#include "core/secrets/secret_resolver.h"
#include "core/sql_executor/sql_text.h"
#include "core/utils/config_regex.h"

namespace fernhollow {

std::optional<std::string> CredentialStatementPolicy::secretPlaceholderRefusal(const std::string& statement) {
    if (!SecretPlaceholderResolver::containsSecretPlaceholder(statement)) return std::nullopt;
    return std::string(kPlaceholderMessage);
}

std::optional<std::string> CredentialStatementPolicy::secretStoreRefusal(const std::string& statement) {
    // Looked for anywhere, string literals included: query('...') runs the text it is given. A
    // name built at run time still finds no stored value, as none is ever a DuckDB secret.
    if (sql_text::containsIgnoreCase(statement, "duckdb_secrets")) return std::string(kSecretsTableMessage);
    // The connection refuses persistent storage too (allow_persistent_secrets); this says why.
    static const ConfigRegex persistent("\\bpersistent\\s+secret\\b", true);
    if (persistent.matches(statement)) return std::string(kPersistentSecretMessage);
    return std::nullopt;
}

}  // namespace fernhollow
