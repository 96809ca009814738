#pragma once

#include <string>

namespace fernhollow {

class DuckDbManager;

// The hosts each saved secret may be sent to. A host is added when the project's user sends the
// secret there from a wizard; a replayed import (a script, a flow, a batch run) sends it only to
// a host added so, so a shared script cannot carry a secret elsewhere. Kept in
// qxj_meta.secret_hosts, made on first use; statements are never logged.
class SecretHostBindings {
public:
    static void bind(DuckDbManager& manager, const std::string& secretName, const std::string& host);
    static bool isBound(DuckDbManager& manager, const std::string& secretName, const std::string& host);
    static void forget(DuckDbManager& manager, const std::string& secretName);
};

}  // namespace fernhollow
