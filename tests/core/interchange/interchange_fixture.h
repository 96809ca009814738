#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/interchange/interchange_sql.h"
#include "core/models/flow_task_entry.h"
#include "support/test_support.h"

namespace fernhollow::testing {

// Builds a project file with the metadata schema and the given statements, then closes it.
inline void makeProject(const std::filesystem::path& path, const std::vector<std::string>& statements) {
    DuckDbManager manager;
    manager.openProject(path.string());
    FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    for (const auto& sql : statements) manager.execute(sql);
    manager.closeProject();
}

// An Arbutus layout of two fields (CODE ASCII 1 4, QTY N 5 3) and its data file of fixed 7-byte records.
inline void writeArbutusTable(const std::filesystem::path& folder, const std::string& name,
                              const std::vector<std::string>& records) {
    writeFile(folder / (name + ".FMT"), "FILE_NAME '" + name + ".FIL'\nRECORD_LENGTH 7\nCODE ASCII 1 4\nQTY N 5 3\n");
    std::string data;
    for (const auto& record : records) data += record;
    writeFile(folder / (name + ".FIL"), data);
}

// A source project with awkward names and texts: a plain table, one with a blank and a leading
// digit, a reserved word, one with a double quote, a flow's intermediate table, two scripts and
// two flows (quotes, line breaks and non-ASCII letters in their texts), a visualization, a secret.
inline std::vector<std::string> sourceStatements() {
    return {
        "CREATE TABLE Sales (id INTEGER, amount DECIMAL(12,2), note TEXT, booked DATE)",
        "INSERT INTO Sales VALUES (1, 10.50, 'O''Brien', DATE '2026-01-31'), (2, NULL, 'Zürich ✓', NULL), "
        "(3, -0.01, 'line\nbreak', DATE '1999-12-31')",
        "CREATE TABLE \"2024 Sales\" (v BIGINT)",
        "INSERT INTO \"2024 Sales\" SELECT range FROM range(1000)",
        "CREATE TABLE \"order\" (x TEXT)",
        "INSERT INTO \"order\" VALUES ('a'), ('b')",
        "CREATE TABLE \"Q\"\"uote\" (y DOUBLE)",
        "INSERT INTO \"Q\"\"uote\" VALUES (1.25)",
        "CREATE TABLE Task001 AS SELECT 1 AS flow_output",
        "INSERT INTO qxj_meta.table_metadata (table_name, created_at, created_source, creation_sql, created_flow_id, "
        "created_script_id) VALUES ('Sales', TIMESTAMP '2026-02-01 10:00:00', 'csv_import', 'IMPORT CSV ...', "
        "'flow_a', 'script_a')",
        "INSERT INTO qxj_meta.sql_scripts (script_id, name, description, engine, body, is_favorite, tags) VALUES "
        "('s1', 'Report', 'It''s the report', 'duckdb', 'SELECT ''x'' AS \"a\"\n-- Zürich', true, 'audit,year'), "
        "('s2', 'Cleanup', NULL, 'duckdb', 'DROP TABLE IF EXISTS t', false, NULL)",
        "INSERT INTO qxj_meta.flows (flow_id, name, description, version, is_active, flow_json) VALUES "
        "('f1', 'Ledger flow', 'main', 3, false, '{\"workflowName\":\"Ledger flow\",\"tasks\":[{\"id\":\"t1\","
        "\"inputData\":\"a|\\\"b\\\"\"}],\"connections\":[]}'), "
        "('f2', 'Other', NULL, 1, true, '{}')",
        "INSERT INTO qxj_meta.visualizations (visualization_id, name, chart_type, viz_json) VALUES "
        "('viz_1', 'Amounts', 'bar', '{\"x\":\"amount\"}')",
        "INSERT INTO qxj_meta.secrets (secret_id, secret_name, secret_type, encrypted_secret) VALUES "
        "('sec1', 'Ledger DB', 'QxjSecretType.password', 'c2VhbGVkLWJ5dGVz')",
    };
}

// A Benford result of Sales' amounts, tagged as the analysis tags it (added to a project of
// sourceStatements()).
inline std::vector<std::string> benfordResultStatements() {
    return {
        "CREATE TABLE \"Sales Benford\" (digit INTEGER, actual_count BIGINT)",
        "INSERT INTO \"Sales Benford\" VALUES (1, 2), (9, 1)",
        "INSERT INTO qxj_meta.table_metadata (table_name, created_at, created_source, creation_sql, table_kind, "
        "benford_source_table, benford_analyzed_field, benford_leading_digits) VALUES ('Sales Benford', "
        "TIMESTAMP '2026-02-02 09:00:00', 'flow', 'CREATE TABLE ...', 'benford_analysis', 'Sales', 'amount', 2)",
    };
}

// What the metadata row says a table is.
inline std::string tableKindText(DuckDbManager& manager, const std::string& table) {
    const auto rows = manager.query(
        "SELECT table_kind, benford_source_table, benford_analyzed_field, benford_leading_digits FROM "
        "qxj_meta.table_metadata WHERE table_name = '" + table + "'");
    if (rows.empty()) return "<no row>";
    std::string out;
    for (size_t i = 0; i < rows.front().size(); ++i) {
        if (i) out += '|';
        out += dbValueText(rows.front().value(i));
    }
    return out;
}

inline std::string text(DuckDbManager& manager, const std::string& sql) {
    const auto rows = manager.query(sql);
    return rows.empty() ? "<no row>" : dbValueText(rows.front().value(0));
}

// A stored flow document of these tasks and links (source task id, target task id).
inline std::string flowDocument(const std::vector<AnalyticsTask>& tasks,
                                const std::vector<std::pair<std::string, std::string>>& links) {
    nlohmann::ordered_json doc;
    doc["tasks"] = nlohmann::ordered_json::array();
    for (const auto& task : tasks) doc["tasks"].push_back(FlowTaskEntry::toJson(task));
    doc["connections"] = nlohmann::ordered_json::array();
    for (const auto& [from, to] : links) doc["connections"].push_back({{"sourceTaskId", from}, {"targetTaskId", to}});
    return doc.dump();
}

// Rows of a query in one text, one line per row (for exact comparisons).
inline std::string rowsText(DuckDbManager& manager, const std::string& sql) {
    std::string out;
    for (const auto& row : manager.query(sql)) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += '|';
            out += dbValueText(row.value(i));
        }
        out += "\n";
    }
    return out;
}

}  // namespace fernhollow::testing
