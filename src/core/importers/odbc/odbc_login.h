#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/importers/odbc/odbc_import_config.h"

namespace fernhollow {

class DuckDbManager;

// Where a saved ODBC import connects and with what password, placeholders and saved secrets
// resolved in the open project. Each saved secret it uses must belong to that target (checked
// before any secret is decrypted); `bindSecrets` ties unbound ones to it once a connect worked.
struct OdbcLogin {
    OdbcImportConfig config;  // host, port, database and user resolved
    std::optional<std::string> password;
    std::vector<std::string> secretNames;
    std::string target;
    std::optional<std::string> secretUser;  // the saved secret's user name, used for a blank one

    // Values to mask in failure texts: the password as typed and as the connection string writes it.
    std::vector<std::string> maskedValues() const;
    void bindSecrets(DuckDbManager& manager) const;
};

// Placeholder and secret failures become OdbcFailure with their own message.
OdbcLogin resolveOdbcLogin(DuckDbManager& manager, const OdbcImportConfig& config);

// True when any connection field or the password template holds a placeholder.
bool odbcConfigHasPlaceholders(const OdbcImportConfig& config);

}  // namespace fernhollow
