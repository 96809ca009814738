/*
 * Checks which statements the interpreter refuses, and with which message. A refusal can rest on
 * the text alone or also on the statement types that a probe gets from DuckDB. One table must give
 * the same answers both ways, a second needs the probe, and a third test covers statements DuckDB
 * cannot prepare, where the text decides again. The probe prepares statements without running
 * them, so the many DROP and UPDATE cases can share one database.
 */
#include <gtest/gtest.h>

#include <duckdb.h>

#include "core/sql_executor/interpreter_policy.h"

namespace fernhollow {
namespace {

// A probe over a real in-memory DuckDB with a qxj_meta schema and a few user tables.
class DuckDbProbe {
public:
    DuckDbProbe() {
        // A null path opens an in-memory database. The tables made below are the ones the cases
        // name, because DuckDB looks up tables while preparing and would fail on a missing one.
        duckdb_open(nullptr, &db_);
        duckdb_connect(db_, &connection_);
        duckdb_result result;
        duckdb_query(connection_,
                     "CREATE SCHEMA qxj_meta; CREATE TABLE qxj_meta.flows(flow_id VARCHAR, name VARCHAR);"
                     "CREATE TABLE qxj_meta.sql_scripts(name VARCHAR, body VARCHAR);"
                     "CREATE TABLE qxj_meta.secrets(k VARCHAR); CREATE TABLE t(a INTEGER, c INTEGER);"
                     "CREATE TABLE sales(a INTEGER); CREATE TABLE t1(id INTEGER); CREATE TABLE t2(id INTEGER);"
                     "CREATE TABLE other(d DATE); CREATE VIEW v AS SELECT 1",
                     &result);
        duckdb_destroy_result(&result);
    }
    ~DuckDbProbe() {
        // The connection goes before the database it belongs to.
        duckdb_disconnect(&connection_);
        duckdb_close(&db_);
    }

    // The returned function keeps a pointer to this object and uses its connection, so the
    // DuckDbProbe must outlive it.
    StatementTypeProbe probe() {
        return [this](const std::string& sql) -> std::optional<std::vector<duckdb_statement_type>> {
            duckdb_extracted_statements extracted = nullptr;
            idx_t count = duckdb_extract_statements(connection_, sql.c_str(), &extracted);
            std::optional<std::vector<duckdb_statement_type>> types;
            // A count of zero means a syntax error or no statement at all. The result then stays
            // empty as an optional, which differs from an empty list of types.
            if (count > 0) {
                types.emplace();
                for (idx_t i = 0; i < count; ++i) {
                    duckdb_prepared_statement prepared = nullptr;
                    if (duckdb_prepare_extracted_statement(connection_, extracted, i, &prepared) == DuckDBError) {
                        // One statement that does not prepare discards the types found so far, so
                        // a caller gets either the full list or none and cannot judge half a text.
                        types.reset();
                        // A prepared statement has to be destroyed even after a failed prepare,
                        // and the break skips the call further down.
                        duckdb_destroy_prepare(&prepared);
                        break;
                    }
                    types->push_back(duckdb_prepared_statement_type(prepared));
                    duckdb_destroy_prepare(&prepared);
                }
            }
            // This runs on all paths, also with a count of zero, since DuckDB keeps the parse
            // error in this object.
            duckdb_destroy_extracted(&extracted);
            return types;
        };
    }

private:
    duckdb_database db_ = nullptr;
    duckdb_connection connection_ = nullptr;
};

// These strings must stay above the case tables: objects in one file are initialised in the order
// they are defined, and the tables copy them.
const std::string kDrop = InterpreterPolicy::kDropMessage;
const std::string kExtension = InterpreterPolicy::kExtensionMessage;
const std::string kSwitch = InterpreterPolicy::kSchemaSwitchMessage;
const std::string kReadOnly = InterpreterPolicy::kMetadataReadOnlyMessage;

// The target appears in the message as the policy reads it: unquoted and in lower case, so "Sales"
// gives sales, but with its schema, as in main.t.
std::string selfOverwrite(const std::string& target) {
    return "Access denied: cannot CREATE OR REPLACE TABLE from the same table (\"" + target +
           "\"). That would overwrite existing data. Write results to a new table name instead.";
}

struct PolicyCase {
    std::string statement;
    // No value means that the statement is allowed.
    std::optional<std::string> refusal;
};

// Decided the same with and without DuckDB's statement types.
const std::vector<PolicyCase> kTextCases = {
    {"drop table t", kDrop},
    {"  DROP VIEW v", kDrop},
    {"```sql\nDROP TABLE t\n```", kDrop},
    {"ALTER TABLE t DROP COLUMN c", std::nullopt},
    {"dropped_rows", std::nullopt},
    {"DROP TABLE qxj_meta.flows", kDrop},
    {"CREATE OR REPLACE TABLE Sales AS SELECT * FROM sales", selfOverwrite("sales")},
    {"CREATE OR REPLACE TABLE \"Sales\" AS SELECT * FROM \"sales\"", selfOverwrite("sales")},
    {"CREATE TABLE main.t AS SELECT * FROM t", selfOverwrite("main.t")},
    {"CREATE TABLE t2 AS SELECT * FROM t1 JOIN t2 USING (id)", selfOverwrite("t2")},
    {"CREATE TABLE t3 AS SELECT * FROM t1", std::nullopt},
    {"CREATE TABLE t (a INTEGER)", std::nullopt},
    {"CREATE TABLE t AS SELECT extract(year FROM t) FROM other", selfOverwrite("t")},
    {"USE qxj_meta", kSwitch},
    {"SET schema = qxj_meta", kSwitch},
    {"SET search_path = \"main,qxj_meta\"", kSwitch},
    {"SET search_path = 'qxj_meta'", kReadOnly},
    {"SELECT * FROM qxj_meta.command_log", std::nullopt},
    {"WITH x AS (SELECT * FROM qxj_meta.flows) SELECT * FROM x", std::nullopt},
    {"DESCRIBE qxj_meta.sql_scripts", std::nullopt},
    {"INSERT INTO qxj_meta.flows VALUES ('1', 'x')", kReadOnly},
    {"UPDATE qxj_meta.sql_scripts SET body = ''", kReadOnly},
    {"UPDATE \"qxj_meta\".sql_scripts SET body = ''", kReadOnly},
    {"CREATE TABLE copy AS SELECT * FROM qxj_meta.secrets", kReadOnly},
    {"SELECT * FROM qxj_metadata", std::nullopt},
    {"SELECT * FROM my_qxj_meta", std::nullopt},
    {"UPDATE t SET a = 1 -- see qxj_meta", kReadOnly},
    {"SELECT 1 -- see qxj_meta", std::nullopt},
    {"LOAD excel", kExtension},
    {"INSTALL excel", kExtension},
    {"FORCE INSTALL excel", kExtension},
    {"SELECT 1", std::nullopt},
    {"", std::nullopt},
};

// Disguises that only DuckDB's own statement type sees through, and DuckDB-only forms.
const std::vector<PolicyCase> kTypeCases = {
    {"/* tidy up */ DROP TABLE t", kDrop},
    {"-- tidy up\nDROP TABLE t", kDrop},
    {"WITH x AS (SELECT 'a' AS id, 'b' AS name) INSERT INTO qxj_meta.flows SELECT * FROM x", kReadOnly},
    {"EXPLAIN ANALYZE UPDATE qxj_meta.flows SET name = 'x'", kReadOnly},
    {"explain analyze delete from qxj_meta.flows", kReadOnly},
    {"EXPLAIN ANALYZE DROP TABLE t", kDrop},
    {"EXPLAIN UPDATE qxj_meta.flows SET name = 'x'", std::nullopt},
    {"EXPLAIN ANALYZE SELECT * FROM qxj_meta.flows", std::nullopt},
    {"/* x */ LOAD '/tmp/evil.duckdb_extension'", kExtension},
    {"PRAGMA table_info('qxj_meta.flows')", std::nullopt},
    {"COPY qxj_meta.flows FROM '/tmp/flows.csv'", kReadOnly},
};

TEST(InterpreterPolicy, TextRulesWithoutAProbe) {
    for (const auto& c : kTextCases) {
        // The text rules go by words. FROM t inside extract() counts as a source, and qxj_meta in
        // a trailing comment counts as a mention, which matters for an UPDATE but not for a
        // SELECT. Names that merely contain it, such as qxj_metadata, do not count.
        EXPECT_EQ(InterpreterPolicy::interpreterCommandPolicyError(c.statement), c.refusal) << c.statement;
    }
}

TEST(InterpreterPolicy, DecidesByDuckDbsStatementType) {
    DuckDbProbe duckdb;
    const auto probe = duckdb.probe();
    for (const auto* cases : {&kTextCases, &kTypeCases}) {
        for (const auto& c : *cases) {
            // EXPLAIN ANALYZE really runs its statement, so the inner one is judged: an UPDATE of
            // qxj_meta is refused there, but allowed under a plain EXPLAIN, which only plans it.
            // Types also see past leading comments that hide a DROP.
            EXPECT_EQ(InterpreterPolicy::interpreterCommandPolicyError(c.statement, probe), c.refusal)
                << c.statement;
        }
    }
}

TEST(InterpreterPolicy, FallsBackToTextWhenDuckDbCannotPrepare) {
    DuckDbProbe duckdb;
    const auto probe = duckdb.probe();
    // Unknown tables and unresolved placeholders do not prepare; the text rules still hold.
    EXPECT_EQ(InterpreterPolicy::interpreterCommandPolicyError("-- note\nDROP TABLE missing", probe), kDrop);
    EXPECT_EQ(InterpreterPolicy::interpreterCommandPolicyError("UPDATE qxj_meta.nothing SET a = 1", probe),
              kReadOnly);
    // The placeholder hides the target, so nothing can be compared with sales yet. The name is
    // checked once it is resolved, as the CommandDispatch test shows.
    EXPECT_EQ(InterpreterPolicy::interpreterCommandPolicyError("CREATE TABLE {{name}} AS SELECT * FROM sales", probe),
              std::nullopt);
    // The inner statement is found by text here, so the refusal does not depend on a successful
    // prepare.
    EXPECT_EQ(InterpreterPolicy::interpreterCommandPolicyError(
                  "EXPLAIN ANALYZE UPDATE qxj_meta.nothing SET a = 1", probe),
              kReadOnly);
}

TEST(InterpreterPolicy, ParsesTargetsSourcesAndInnerStatements) {
    EXPECT_EQ(InterpreterPolicy::parseCreateTableTargetName("create table if not exists t as select 1"), "if");
    EXPECT_EQ(InterpreterPolicy::parseCreateTableTargetName("create temp table t as select 1"), std::nullopt);
    // Names come back in the order of the text, without their double or single quotes; a file read
    // by its name counts as a source too.
    EXPECT_EQ(InterpreterPolicy::parseFromOrJoinTableNames("select * from other.t join \"x y\" on 1 from 'f.csv'"),
              (std::vector<std::string>{"other", "x y", "f.csv"}));
    // Code fences, a leading sql tag, letter case and runs of white space are evened out, so the
    // rules need to know one spelling.
    EXPECT_EQ(InterpreterPolicy::normalizeSqlForPolicyCheck("```sql\n  SELECT\t1 ```"), "select 1");
    EXPECT_EQ(InterpreterPolicy::normalizeSqlForPolicyCheck("sql  Select 2"), "select 2");
    // The inner statement keeps its own letter case; the leading comment and the options in
    // brackets are gone.
    EXPECT_EQ(InterpreterPolicy::explainAnalyzeInner("-- c\nEXPLAIN (ANALYZE, FORMAT json) UPDATE t SET a = 1"),
              "UPDATE t SET a = 1");
    EXPECT_EQ(InterpreterPolicy::explainAnalyzeInner("EXPLAIN UPDATE t SET a = 1"), std::nullopt);
    // EXPLAIN must be a whole word, so a longer word that starts with it does not match.
    EXPECT_EQ(InterpreterPolicy::explainAnalyzeInner("EXPLAINED"), std::nullopt);
}

}  // namespace
}  // namespace fernhollow
