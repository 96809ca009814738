#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/duckdb/statement_info.h"

namespace fernhollow {

class DuckDbManager;

// What DuckDB plans for one statement (its kind and result columns), without running it; none when
// it cannot tell.
using StatementDescriptionProbe = std::function<std::optional<PreparedStatementDescription>(const std::string& sql)>;

// A probe over the open project's connection; none while no project is open.
StatementDescriptionProbe statementDescriptionProbe(DuckDbManager& manager);

// A secret's value may reach DuckDB only in a statement that takes it as a credential and keeps it
// out of every table and result: anywhere else it would become data that outlives the secret.
class CredentialStatementPolicy {
public:
    static constexpr const char* kRefusalMessage =
        "A secret placeholder ({{SECRET...}}) is resolved only where a credential is used: in an importer's "
        "settings, or in DuckDB's CREATE SECRET and ATTACH statements. In this statement its value would become "
        "data in a table or result, so the statement was not run. Remove the placeholder, or move the "
        "credential into a CREATE SECRET statement.";

    static bool takesCredentials(const PreparedStatementDescription& description);

    // The refusal when `statement` holds a secret placeholder and is not a single statement that
    // DuckDB plans as a credential statement; none when it may run.
    static std::optional<std::string> secretPlaceholderRefusal(const std::string& statement,
                                                               const StatementDescriptionProbe& probe);
    // The same check of the text as it runs, the values and variables in: a variable's value must
    // not turn the statement into another kind.
    static std::optional<std::string> resolvedStatementRefusal(const std::string& executed,
                                                               const StatementDescriptionProbe& probe);
};

}  // namespace fernhollow
