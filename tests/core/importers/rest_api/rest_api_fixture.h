#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/secrets/secret_host_bindings.h"
#include "core/secrets/secret_redaction.h"
#include "core/secrets/secrets_repository.h"
#include "core/utils/data_protection.h"
#include "loopback_server.h"
#include "support/test_support.h"

namespace fernhollow::testing {

// The process-wide protection keeps its key under XDG_DATA_HOME: a folder of the test's own,
// set before the first secret is protected.
inline const std::filesystem::path& useTestProtectionHome() {
    static TempDir home;
    static const bool set = (::setenv("XDG_DATA_HOME", home.path().c_str(), 1), true);
    (void)set;
    return home.path();
}

// Set before the first test of the binary: the process-wide protection takes its folder once, so
// a test of another fixture that protects a value first would otherwise bind it to the user's own
// folder, and the application these tests start would read another key.
inline const bool kTestProtectionHomeSetAtStart = (useTestProtectionHome(), true);

// An open project with saved secrets, beside a loopback server.
class RestApiProject : public ::testing::Test {
protected:
    void SetUp() override {
        useTestProtectionHome();
        path = (dir.path() / "Audit.qxj").string();
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    }
    void TearDown() override {
        if (manager.isOpen()) manager.closeProject();
        ResolvedSecretValues::forgetAll();
    }
    // Saved, and already used once from the wizard with the loopback server's host.
    void addSecret(const std::string& name, const std::string& value, const std::optional<std::string>& username = {}) {
        SecretsRepository(DpapiSecretEncryption::instance())
            .addSecret(manager, name, QxjSecretType::password, value, username, {});
        SecretHostBindings::bind(manager, name, "127.0.0.1");
    }

    TempDir dir;
    std::string path;
    DuckDbManager manager;
    LoopbackServer server;
};

}  // namespace fernhollow::testing
