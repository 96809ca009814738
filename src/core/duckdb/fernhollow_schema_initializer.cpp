/*
 * Builds the tables and indexes a project keeps under qxj_meta. The statement lists are fixed
 * texts, and initializeFernhollowSchema runs them in dependency order, with the table metadata
 * registry's own schema between the general tables and the secrets. Each statement uses IF NOT
 * EXISTS, so running the sequence on an existing project adds what is absent and leaves the rest
 * alone. The visualizations statement is also used alone by the metadata loader.
 */
#include "core/duckdb/fernhollow_schema_initializer.h"

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/table_metadata_registry.h"

namespace fernhollow {

// The order is binding: the schema comes before its tables, and command_log before the indexes on
// it. Since IF NOT EXISTS skips a table that is already there, a column added to one of these
// texts does not reach existing projects; that needs a statement of its own.
const std::vector<std::string>& FernhollowSchemaInitializer::schemaStatements() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> statements = {
        "CREATE SCHEMA IF NOT EXISTS qxj_meta;",
        "CREATE TABLE IF NOT EXISTS qxj_meta.sql_scripts (script_id TEXT PRIMARY KEY, name TEXT NOT NULL, "
        "description TEXT, engine TEXT NOT NULL DEFAULT 'duckdb', body TEXT NOT NULL, "
        "created_at TIMESTAMP NOT NULL DEFAULT now(), updated_at TIMESTAMP NOT NULL DEFAULT now(), "
        "is_favorite BOOLEAN NOT NULL DEFAULT FALSE, tags TEXT);",
        "CREATE TABLE IF NOT EXISTS qxj_meta.flows (flow_id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT, "
        "version INTEGER NOT NULL DEFAULT 1, is_active BOOLEAN NOT NULL DEFAULT TRUE, flow_json TEXT NOT NULL, "
        "created_at TIMESTAMP NOT NULL DEFAULT now(), updated_at TIMESTAMP NOT NULL DEFAULT now());",
        "CREATE TABLE IF NOT EXISTS qxj_meta.command_log (log_id BIGINT PRIMARY KEY, "
        "ts_utc TIMESTAMP NOT NULL DEFAULT now(), user_name TEXT, project_id TEXT, flow_id TEXT, step_id TEXT, "
        "engine TEXT NOT NULL DEFAULT 'duckdb', command_text TEXT NOT NULL, source TEXT NOT NULL, "
        "status TEXT NOT NULL, rows_affected BIGINT, duration_ms BIGINT, result_summary TEXT, error_message TEXT, "
        "hash_of_result TEXT);",
        "CREATE INDEX IF NOT EXISTS idx_command_log_ts_utc ON qxj_meta.command_log(ts_utc);",
        "CREATE INDEX IF NOT EXISTS idx_command_log_status ON qxj_meta.command_log(status);",
        "CREATE INDEX IF NOT EXISTS idx_command_log_source ON qxj_meta.command_log(source);",
        // DuckDB refuses partial indexes, so this one covers every row.
        "CREATE INDEX IF NOT EXISTS idx_command_log_flow_id ON qxj_meta.command_log(flow_id);",
    };
    return statements;
}

// Relies on qxj_meta existing already, so these run after schemaStatements. The UNIQUE on
// secret_name makes a second secret of the same name fail on insert, whatever its secret_id.
const std::vector<std::string>& FernhollowSchemaInitializer::secretsSchemaStatements() {
    static const std::vector<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS qxj_meta.secrets (secret_id TEXT PRIMARY KEY, secret_name TEXT NOT NULL UNIQUE, "
        "secret_type TEXT NOT NULL, username TEXT, encrypted_secret TEXT NOT NULL, description TEXT, "
        "created_at TIMESTAMP NOT NULL DEFAULT now(), updated_at TIMESTAMP NOT NULL DEFAULT now(), "
        "last_tested_at TIMESTAMP, last_test_status TEXT, dpapi_scope TEXT NOT NULL DEFAULT 'CurrentUser', "
        "requires_reentry BOOLEAN NOT NULL DEFAULT FALSE);",
        "CREATE INDEX IF NOT EXISTS idx_secrets_name ON qxj_meta.secrets(secret_name);",
    };
    return statements;
}

// Kept apart from the other lists because loadVisualizationSummaries runs it by itself before
// reading. The column default 'pie' matches the chart type that loader puts in for a null.
const std::string& FernhollowSchemaInitializer::visualizationsTableStatement() {
    static const std::string statement =
        "CREATE TABLE IF NOT EXISTS qxj_meta.visualizations (visualization_id TEXT PRIMARY KEY, name TEXT NOT NULL, "
        "chart_type TEXT NOT NULL DEFAULT 'pie', viz_json TEXT NOT NULL, "
        "created_at TIMESTAMP NOT NULL DEFAULT now(), updated_at TIMESTAMP NOT NULL DEFAULT now());";
    return statement;
}

void FernhollowSchemaInitializer::initializeFernhollowSchema(DuckDbManager& manager) {
    try {
        for (const auto& statement : schemaStatements()) manager.execute(statement);
        // Runs after the first list, so qxj_meta is there by this point.
        TableMetadataRegistry::ensureSchema(manager);
        for (const auto& statement : secretsSchemaStatements()) manager.execute(statement);
        manager.execute(visualizationsTableStatement());
        logInfo("Fernhollow schema initialized successfully");
    } catch (const std::exception& error) {
        consolePrint(std::string("Error initializing Fernhollow schema: ") + error.what());
        // Any standard exception leaves as a DuckDbException, so callers have one type to expect.
        // The prefix is added to the original text; createNewFernhollowProject puts its own in
        // front, giving "Error creating Fernhollow project: Error initializing Fernhollow schema:
        // ..." in the message. Statements that ran before the failure are not undone here, and a
        // later run passes over what they made.
        throw DuckDbException(std::string("Error initializing Fernhollow schema: ") + error.what());
    }
}

}  // namespace fernhollow
