#pragma once

#include <optional>
#include <string>

namespace fernhollow {

// A stored secret's value never reaches DuckDB through SQL a user runs: DuckDB keeps a CREATE
// SECRET's fields readable (duckdb_secrets() shows some kinds in clear, and query() can build that
// call from any text), and an ATTACH keeps its path in duckdb_databases(). The importers that need
// a credential use it in their own clients, so nothing of the store is ever a DuckDB secret.
class CredentialStatementPolicy {
public:
    static constexpr const char* kPlaceholderMessage =
        "A secret placeholder ({{SECRET...}}) is resolved only in an importer's settings (REST API, ODBC), where "
        "Fernhollow uses the credential itself. In SQL its value could be read back from DuckDB, so the statement "
        "was not run. Remove the placeholder.";
    static constexpr const char* kSecretsTableMessage =
        "Access denied: DuckDB's secrets (duckdb_secrets()) cannot be read through SQL execution.";
    static constexpr const char* kPersistentSecretMessage =
        "Access denied: persistent secrets are not allowed: DuckDB would write the secret's value to a file in the "
        "clear. Use CREATE SECRET without PERSISTENT (it lasts until the project is closed).";

    // The refusal when `statement` holds a secret placeholder; none when it holds none.
    static std::optional<std::string> secretPlaceholderRefusal(const std::string& statement);
    // The refusal when `statement` reads DuckDB's secrets or stores one in a file; none otherwise.
    static std::optional<std::string> secretStoreRefusal(const std::string& statement);
};

}  // namespace fernhollow
