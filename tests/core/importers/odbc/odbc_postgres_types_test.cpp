#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/importers/odbc/odbc_command_replay.h"
#include "core/importers/odbc/odbc_wizard_session.h"
#include "odbc_project.h"

namespace fernhollow {
namespace {

using testing::OdbcProject;
using testing::PostgresPeer;

// Tables of PostgreSQL's own types, read through the wizard's session: the types it proposes
// from the catalog, and every value against psql's reading of the same rows.
class OdbcPostgresTypes : public OdbcProject {
protected:
    void SetUp() override {
        OdbcProject::SetUp();
        ASSERT_TRUE(PostgresPeer::shared().running()) << PostgresPeer::shared().failure();
        addSecret("Ledger login", PostgresPeer::kPassword);
        inputs = postgresInputs();
        inputs.secretName = "Ledger login";
    }
    static std::map<std::string, OdbcSourceColumn> byName(const std::vector<OdbcSourceColumn>& columns) {
        std::map<std::string, OdbcSourceColumn> out;
        for (const OdbcSourceColumn& column : columns) out.emplace(column.sourceName, column);
        return out;
    }
    // Connects as the wizard does and gives the tables it lists.
    std::vector<std::string> connectAndList(OdbcWizardSession& session) {
        session.connect(inputs, &manager);
        return session.tables();
    }
    OdbcConnectionInputs inputs;
};

// DuckDB's and psql's readings of each column, in one form: days and microseconds from the epoch
// for dates and instants (no era or zone is lost that way), hex for bytes, the decimal at the
// scale it was imported with.
constexpr const char* kDuckDbReading =
    "SELECT a, b, c, d, e, f, g, h - DATE '1970-01-01', i, strftime(j, '%Y-%m-%d %H:%M:%S.%f'), epoch_us(k), l, m, n, "
    "o, p, q, lower(hex(r)) FROM kinds ORDER BY b";
constexpr const char* kPsqlReading =
    "SELECT a, b, c, d, e::numeric(38,12), f, g, h - DATE '1970-01-01', i, to_char(j, 'YYYY-MM-DD HH24:MI:SS.US'), "
    "(extract(epoch FROM k) * 1000000)::bigint, l, CASE WHEN m THEN 'true' WHEN NOT m THEN 'false' END, n, o, p, q, "
    "encode(r, 'hex') FROM kinds ORDER BY b";

TEST_F(OdbcPostgresTypes, EveryColumnTypeArrivesAsPsqlReadsIt) {
    PostgresPeer& peer = PostgresPeer::shared();
    peer.run(
        "DROP TABLE IF EXISTS kinds;"
        "CREATE TABLE kinds (a int2, b int4, c int8, d numeric(12,6), e numeric, f real, g double precision, h date, "
        "i time, j timestamp, k timestamptz, l interval, m boolean, n text, o varchar(12), p uuid, q json, r bytea);"
        "INSERT INTO kinds VALUES "
        "(-32768, 2147483647, 9223372036854775807, 0.912345, 12345678901234567890.123456789012, 3.14, 0.1, "
        "'2024-02-29', '23:59:59.999999', '2024-01-02 03:04:05.123456', '2024-01-02 04:15:00-05', "
        "'1 year 2 mons 3 days 04:05:06.5', true, 'Müller € 😀', 'O''Brien', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', "
        "'{\"k\": [1, 2]}', '\\x00ff10'),"
        "(1, 2, -9223372036854775808, 99.999999, 0.000001, -1.5e-10, 1e300, '0044-03-15 BC', '00:00:00', "
        "'1999-12-31 23:59:59', '2024-07-02 04:15:00-04', '-2 days', false, '', NULL, NULL, 'null', '\\x'),"
        "(NULL, 3, NULL, -0.000001, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);");
    OdbcWizardSession session;
    const std::vector<std::string> tables = connectAndList(session);
    ASSERT_NE(std::find(tables.begin(), tables.end(), "public.kinds"), tables.end());
    std::vector<OdbcSourceColumn> columns = session.columns("public.kinds");
    ASSERT_EQ(columns.size(), 18u);
    // The type each source type is proposed as, and the DuckDB type that makes.
    const std::map<std::string, std::string> proposed{
        {"a", "INTEGER"}, {"b", "INTEGER"},        {"c", "BIGINT"},          {"d", "DECIMAL(12, 6)"},
        {"e", "DECIMAL(38, 12)"}, {"f", "DOUBLE"}, {"g", "DOUBLE"},          {"h", "DATE"},
        {"i", "TIME"},    {"j", "TIMESTAMP"},      {"k", "TIMESTAMPTZ"},     {"l", "VARCHAR"},
        {"m", "BOOLEAN"}, {"n", "VARCHAR"},        {"o", "VARCHAR"},         {"p", "VARCHAR"},
        {"q", "VARCHAR"}, {"r", "BLOB"}};
    for (const OdbcSourceColumn& column : columns) {
        EXPECT_EQ(column.duckType(), proposed.at(column.sourceName)) << column.sourceName << " " << column.sourceType;
    }
    ConversionCheck losses;
    EXPECT_EQ(session.importTable(manager, "public.kinds", "kinds", columns, std::nullopt, &losses), 3);
    EXPECT_TRUE(losses.empty()) << conversionCheckSummary(losses);
    EXPECT_EQ(rows(kDuckDbReading), peer.psql(kPsqlReading));
    EXPECT_EQ(rows("SELECT typeof(d), typeof(e), typeof(k) FROM kinds LIMIT 1"), "DECIMAL(12,6)|DECIMAL(38,12)|TIMESTAMP WITH TIME ZONE\n");

    // Again after the source changed (a row added, one gone), from the saved form, with the time
    // stamp taken as Text: it keeps its offset, as the server writes it.
    peer.run("INSERT INTO kinds (b, d, k) VALUES (4, 123456.5, '2024-03-10 01:59:59.5+13:45'); DELETE FROM kinds WHERE b = 3;");
    auto zonedAsText = columns;
    for (OdbcSourceColumn& column : zonedAsText) {
        if (column.sourceName == "k") column.importTypeKey = "varchar";
    }
    OdbcImportConfig saved = session.mappedConfig("public.kinds", "kinds", zonedAsText, std::nullopt);
    session.disconnect();
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, OdbcImportConfig::fromJsonString(saved.toJsonString()), "SQL Script"), 3);
    EXPECT_EQ(rows("SELECT b, d, k FROM kinds ORDER BY b"), peer.psql("SELECT b, d, k::text FROM kinds ORDER BY b"));
    EXPECT_EQ(rows("SELECT count(*) FROM kinds WHERE k LIKE '%+00' OR k LIKE '%+00:00'"), "3\n");
}

// Tables of every schema are listed with it, and one beside a table of the same name elsewhere
// imports by its qualified name.
TEST_F(OdbcPostgresTypes, ATableOfAnotherSchemaImportsByItsQualifiedName) {
    PostgresPeer& peer = PostgresPeer::shared();
    peer.run(
        "DROP SCHEMA IF EXISTS \"Fin \"\"Q\"\"\" CASCADE; DROP TABLE IF EXISTS public.budget;"
        "CREATE SCHEMA \"Fin \"\"Q\"\"\"; CREATE TABLE \"Fin \"\"Q\"\"\".budget (line int8, amount numeric(10,2));"
        "INSERT INTO \"Fin \"\"Q\"\"\".budget VALUES (1, 10.25), (2, -3.5);"
        "CREATE TABLE public.budget (other text); INSERT INTO public.budget VALUES ('not this one');");
    OdbcWizardSession session;
    const std::vector<std::string> tables = connectAndList(session);
    EXPECT_NE(std::find(tables.begin(), tables.end(), "Fin \"Q\".budget"), tables.end());
    EXPECT_NE(std::find(tables.begin(), tables.end(), "public.budget"), tables.end());
    EXPECT_EQ(session.defaultDestination("Fin \"Q\".budget"), "budget");
    EXPECT_EQ(session.rowCount("Fin \"Q\".budget"), 2);
    std::vector<OdbcSourceColumn> columns = session.columns("Fin \"Q\".budget");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].duckType(), "BIGINT");
    EXPECT_EQ(columns[1].duckType(), "DECIMAL(10, 2)");
    session.attachSampleValues("Fin \"Q\".budget", columns);
    EXPECT_EQ(columns[1].sampleValue, "10.25");
    EXPECT_EQ(session.importTable(manager, "Fin \"Q\".budget", "budget", columns, std::nullopt, nullptr), 2);
    EXPECT_EQ(rows("SELECT line, amount FROM budget ORDER BY line"),
              peer.psql("SELECT line, amount FROM \"Fin \"\"Q\"\"\".budget ORDER BY line"));
}

}  // namespace
}  // namespace fernhollow
