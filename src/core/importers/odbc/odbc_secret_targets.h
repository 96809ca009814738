#pragma once

#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;

// The connection targets each saved secret may be sent to, per project: the one it was first used
// with, and each the user allowed it for since. A secret goes only to those, so a shared script
// cannot send it elsewhere.
class OdbcSecretTargets {
public:
    // In the order they were allowed; empty while the secret has not been used.
    static std::vector<std::string> targetsOf(DuckDbManager& manager, const std::string& secretName);
    // Throws when the secret is allowed for other targets only; allows it for `target` when `bind`
    // is set and it is allowed for none.
    static void requireOrBind(DuckDbManager& manager, const std::string& secretName, const std::string& target,
                              bool bind);
    // Allows the secret for `target` as well: the targets allowed before stay allowed.
    static void allow(DuckDbManager& manager, const std::string& secretName, const std::string& target);
};

// "A", "A and B", "A, B and C".
std::string odbcTargetList(const std::vector<std::string>& targets);

}  // namespace fernhollow
