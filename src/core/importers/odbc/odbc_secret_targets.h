#pragma once

#include <optional>
#include <string>

namespace fernhollow {

class DuckDbManager;

// Which connection target each saved secret was first used with, per project. A secret goes
// only to that target, so a shared script cannot send it elsewhere.
class OdbcSecretTargets {
public:
    static std::optional<std::string> targetOf(DuckDbManager& manager, const std::string& secretName);
    // Throws when the secret is bound to another target; binds it when it is bound to none.
    static void requireOrBind(DuckDbManager& manager, const std::string& secretName, const std::string& target,
                              bool bind);
    // Ties the secret to `target` in place of the one it had: the user allowed it there, and the
    // old target is refused from now on.
    static void rebind(DuckDbManager& manager, const std::string& secretName, const std::string& target);
};

}  // namespace fernhollow
