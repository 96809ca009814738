#include "core/sql_executor/credential_statement_policy.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/secrets/secret_resolver.h"

namespace fernhollow {

namespace credential_statement_policy_detail {

struct CredentialStatementKind {
    duckdb_statement_type type;
    const char* onlyResultColumn;  // the statement's one result column, when the kind alone does not tell
};

// DuckDB plans CREATE SECRET as a CREATE whose one result column is "Success"; every other CREATE
// (table, view, macro, sequence, ...) answers "Count" and may store the text it was given.
constexpr CredentialStatementKind kCredentialStatementKinds[] = {
    {DUCKDB_STATEMENT_TYPE_ATTACH, nullptr},
    {DUCKDB_STATEMENT_TYPE_CREATE, "Success"},
};

}  // namespace credential_statement_policy_detail

StatementDescriptionProbe statementDescriptionProbe(DuckDbManager& manager) {
    return [&manager](const std::string& sql) -> std::optional<PreparedStatementDescription> {
        if (!manager.isOpen()) return std::nullopt;
        try {
            return manager.describeSingleStatement(sql);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
}

bool CredentialStatementPolicy::takesCredentials(const PreparedStatementDescription& description) {
    using namespace credential_statement_policy_detail;
    for (const auto& kind : kCredentialStatementKinds) {
        if (kind.type != description.statement.type) continue;
        if (!kind.onlyResultColumn) return true;
        if (description.columns.size() == 1 && description.columns.front().name == kind.onlyResultColumn &&
            description.columns.front().typeName == "BOOLEAN")
            return true;
    }
    return false;
}

std::optional<std::string> CredentialStatementPolicy::secretPlaceholderRefusal(const std::string& statement,
                                                                               const StatementDescriptionProbe& probe) {
    if (!SecretPlaceholderResolver::containsSecretPlaceholder(statement)) return std::nullopt;
    // Planned with the placeholders as written: no value reaches DuckDB before the kind is known.
    return resolvedStatementRefusal(statement, probe);
}

std::optional<std::string> CredentialStatementPolicy::resolvedStatementRefusal(const std::string& executed,
                                                                               const StatementDescriptionProbe& probe) {
    const auto description = probe ? probe(executed) : std::nullopt;
    if (description && takesCredentials(*description)) return std::nullopt;
    return std::string(kRefusalMessage);
}

}  // namespace fernhollow
