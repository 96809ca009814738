/*
 * Gives the ODBC import tests a gtest fixture with a fresh DuckDB project in a temporary
 * directory, together with static builders that describe SQLite and PostgreSQL sources. A derived
 * fixture runs this SetUp first, because saving a secret and importing both work on the manager it
 * opens. The builders return plain configs or wizard inputs that a test may still change before it
 * connects.
 */
#pragma once

#include <gtest/gtest.h>

#include "../query_text.h"
#include "../rest_api/rest_api_fixture.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/odbc/odbc_import_config.h"
#include "core/importers/odbc/odbc_wizard_session.h"
#include "core/secrets/secret_redaction.h"
#include "core/secrets/secrets_repository.h"
#include "core/utils/data_protection.h"
#include "odbc_peers.h"

namespace fernhollow::testing {

// An open project with saved secrets, beside the private ODBC registry.
class OdbcProject : public ::testing::Test {
protected:
    void SetUp() override {
        // The returned registry is dropped: the call is there for its effect, before a test can
        // connect.
        OdbcRegistry::shared();
        useTestProtectionHome();
        path = (dir.path() / "Audit.qxj").string();
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    }
    void TearDown() override {
        // gtest runs TearDown even when SetUp failed, so the project may not be open here.
        if (manager.isOpen()) manager.closeProject();
        ResolvedSecretValues::forgetAll();
    }
    void addSecret(const std::string& name, const std::string& value) {
        SecretsRepository(DpapiSecretEncryption::instance())
            .addSecret(manager, name, QxjSecretType::password, value, std::nullopt, {});
    }
    // Columns come joined by "|", a missing value reads NULL and each row ends in a newline, so
    // the text compares directly with a peer's own reading.
    std::string rows(const std::string& query) { return queryText(manager, query); }

    static OdbcImportConfig sqliteConfig(const std::string& file, const std::string& table, const std::string& sql) {
        OdbcImportConfig config;
        config.connectionMode = "manual";
        config.driverName = "FH SQLite3";
        config.database = file;
        config.tableName = table;
        config.sourceSql = sql;
        return config;
    }
    static OdbcImportConfig postgresConfig(const std::string& table, const std::string& sql) {
        OdbcImportConfig config;
        config.connectionMode = "manual";
        config.driverName = "FH PostgreSQL Unicode";
        config.host = "127.0.0.1";
        config.port = std::to_string(PostgresPeer::shared().port());
        config.database = PostgresPeer::kDatabase;
        config.uid = PostgresPeer::kUser;
        // An import through this config needs addSecret to have saved a secret under this exact
        // name.
        config.secretName = "Ledger login";
        config.tableName = table;
        config.sourceSql = sql;
        return config;
    }

    // The wizard's inputs for a SQLite file.
    static OdbcConnectionInputs sqliteInputs(const std::string& file) {
        OdbcConnectionInputs inputs;
        inputs.mode = "manual";
        inputs.driverName = "FH SQLite3";
        inputs.database = file;
        return inputs;
    }

    // The wizard's inputs for the fixture's server, with no password.
    static OdbcConnectionInputs postgresInputs() {
        // Built from postgresConfig so that both forms describe the same server; it sets the four
        // optionals dereferenced below.
        const OdbcImportConfig config = postgresConfig("", "");
        OdbcConnectionInputs inputs;
        inputs.mode = config.connectionMode;
        inputs.driverName = config.driverName;
        inputs.host = *config.host;
        inputs.port = *config.port;
        inputs.database = *config.database;
        inputs.uid = *config.uid;
        return inputs;
    }

    // Declared before the manager and so destroyed after it: the directory outlives the manager
    // that has a file open in it.
    TempDir dir;
    std::string path;
    DuckDbManager manager;
};

}  // namespace fernhollow::testing
