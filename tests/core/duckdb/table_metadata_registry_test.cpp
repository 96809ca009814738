/*
 * Checks how table provenance is read from SQL text and kept in qxj_meta.table_metadata. The TEST
 * cases give text straight to the registry's parsers and formatters and compare the values they
 * return. The ProvenanceTest cases run statements through the manager or call the registry
 * directly, then load the rows back. Steps within a test build on the rows left by earlier ones,
 * so their order matters. One test also requires a batch of statements to leave the same rows as
 * syncing them one at a time.
 */
#include "core/duckdb/table_metadata_registry.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include "core/duckdb/command_log_entry_format.h"
#include "core/duckdb/qxj_meta_date_format.h"
#include "project_fixture.h"

namespace fernhollow::testing {
namespace {

using Effect = TableStatementEffect;
using Kind = TableStatementEffect::Kind;

// An effect holds its kind, the table name and, for a rename only, the new name. Effects come back
// in statement order, which matters where a text drops and recreates one table.
TEST(TableStatementEffects, ReadTheStatementHeadOutsideCommentsAndLiterals) {
    struct Case {
        const char* sql;
        std::vector<Effect> effects;
    };
    // Names lose their main or temp prefix and their quotes but keep their letter case, so "My
    // ""Q"" Table" becomes My "Q" Table. Tables in qxj_meta, views and inserts have no effect.
    const Case cases[] = {
        {"CREATE TABLE main.Sales AS SELECT 1", {{Kind::create, "Sales", ""}}},
        {"create table if not exists Sales (id INTEGER)", {{Kind::create, "Sales", ""}}},
        {"CREATE OR REPLACE TEMP TABLE \"My \"\"Q\"\" Table\" AS SELECT 1", {{Kind::create, "My \"Q\" Table", ""}}},
        {"CREATE TABLE a AS SELECT 1; CREATE TABLE a AS SELECT 2; CREATE TABLE b AS SELECT 3",
         {{Kind::create, "a", ""}, {Kind::create, "a", ""}, {Kind::create, "b", ""}}},
        {"DROP TABLE IF EXISTS temp.x", {{Kind::drop, "x", ""}}},
        {"ALTER TABLE Old RENAME TO \"New\"", {{Kind::rename, "Old", "New"}}},
        {"-- DROP TABLE Sales\nCREATE TABLE Report AS SELECT 'DROP TABLE Sales' AS note",
         {{Kind::create, "Report", ""}}},
        {"/* CREATE TABLE ghost */ SELECT 'CREATE TABLE ghost2 AS x'", {}},
        {"CREATE TABLE qxj_meta.internal AS SELECT 1", {}},
        {"DROP TABLE IF EXISTS t; CREATE TABLE t AS SELECT 1", {{Kind::drop, "t", ""}, {Kind::create, "t", ""}}},
        {"CREATE VIEW v AS SELECT 1", {}},
        {"INSERT INTO t SELECT 1", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TableMetadataRegistry::parseStatementEffects(c.sql), c.effects) << c.sql;
    }
    // Unlike the effect list, which keeps both creations of a, the list of created names holds
    // each name once, in order of first appearance.
    EXPECT_EQ(TableMetadataRegistry::parseCreatedTableNames("CREATE TABLE a AS SELECT 1; CREATE TABLE a AS SELECT 2;"
                                                            " CREATE TABLE b AS SELECT 3"),
              (std::vector<std::string>{"a", "b"}));
}

TEST(TableStatementEffects, DuckDbStatementKindOverridesTheText) {
    // When DuckDB's own statement kinds are passed in they win: a SELECT has no table effect, even
    // though the text reads as a CREATE.
    const std::vector<StatementInfo> kinds{makeStatementInfo(DUCKDB_STATEMENT_TYPE_SELECT)};
    EXPECT_TRUE(TableMetadataRegistry::parseStatementEffects("CREATE TABLE x AS SELECT 1", kinds).empty());
}

TEST(BenfordRecognition, TagsOnlyConfiguredResultsUnderTheirOwnNames) {
    // The shape the parser recognises. The source table, the field and the digit count all have to
    // be readable here, because the cases without the task header still expect Invoices, Amount
    // and 2.
    const std::string body =
        " AS\nWITH src AS (\n  SELECT * FROM \"Invoices\"\n),\nsignificant AS (SELECT TRY_CAST(\"Amount\" AS DOUBLE) "
        "AS v, 'x' AS sig_digits FROM src),\nvalid AS (SELECT CAST(substr(sig_digits, 1, 2) AS INTEGER) AS d FROM "
        "significant),\nexpected AS (SELECT 1 AS expected_percent)\nSELECT 1 AS risk_flag";
    const std::string header = "-- Task: Benford1 - Benford analysis (2 leading digit(s))\n";
    struct Case {
        std::string sql;
        std::string table;
        bool tagged;
    };
    // The parser recognises every case, and the flag only says whether the table should be tagged.
    // A name equal to the task in the header is not tagged, nor is Task004 with or without a
    // suffix, while Benford1_F17 is.
    const Case cases[] = {
        {header + "CREATE OR REPLACE TABLE \"Benford1\"" + body, "Benford1", false},
        {header + "CREATE OR REPLACE TABLE \"BenfordOut\"" + body, "BenfordOut", true},
        {"CREATE OR REPLACE TABLE \"Task004\"" + body, "Task004", false},
        {"CREATE OR REPLACE TABLE \"Task004_F17\"" + body, "Task004_F17", false},
        {header + "CREATE OR REPLACE TABLE \"Benford1_F17\"" + body, "Benford1_F17", true},
        {"CREATE OR REPLACE TABLE \"Results\"" + body, "Results", true},
    };
    for (const auto& c : cases) {
        const auto info = TableMetadataRegistry::tryParseBenfordCreationSql(c.sql);
        ASSERT_TRUE(info.has_value()) << c.sql;
        EXPECT_EQ(*info, (BenfordTableInfo{c.table, "Invoices", "Amount", 2}));
        EXPECT_EQ(TableMetadataRegistry::shouldTagBenfordOutputTable(c.sql, c.table), c.tagged) << c.table;
    }
    // The leading comment alone makes the parser refuse, although the full Benford body follows
    // it.
    const std::string unconfigured = "-- No numeric field configured; mirror source schema\nCREATE TABLE x" + body;
    EXPECT_FALSE(TableMetadataRegistry::tryParseBenfordCreationSql(unconfigured).has_value());
}

TEST(MetadataText, TimestampsAndSourceLabels) {
    struct Case {
        const char* text;
        std::optional<int64_t> micros;
    };
    // A time without a zone is read as UTC and an offset is subtracted, so 06:17:30+02:00 is the
    // same instant as 04:17:30Z. Blank or unreadable text gives no value.
    const Case cases[] = {
        {"2026-12-14T04:17:30.123Z", 1797221850123000},
        {"2026-12-14 04:17:30", 1797221850000000},
        {"2026-12-14T06:17:30.000001+02:00", 1797221850000001},
        {"2026-12-14T06:17:30+0200", 1797221850000000},
        {"  ", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = TableMetadataRegistry::parseMetadataTimestamp(c.text);
        // The assertion stops the test when only one side has a value; the check after it then
        // skips the cases where neither has.
        ASSERT_EQ(parsed.has_value(), c.micros.has_value()) << c.text;
        if (parsed) { EXPECT_EQ(parsed->time_since_epoch().count(), *c.micros) << c.text; }
    }
    // Labels are matched exactly and without trimming, so the padded source comes back unchanged,
    // as does an unknown one. An empty source reads N/A.
    EXPECT_EQ(TableMetadataRegistry::displaySourceLabel(" csv_import "), " csv_import ");
    EXPECT_EQ(TableMetadataRegistry::displaySourceLabel("csv_import"), "CSV Import Wizard");
    EXPECT_EQ(TableMetadataRegistry::displaySourceLabel(""), "N/A");
    EXPECT_EQ(TableMetadataRegistry::displaySourceLabel("my_source"), "my_source");
    EXPECT_EQ(TableMetadataRegistry::formatMetadataTimestampLocal(std::nullopt), "N/A");
    // The half second is dropped, not rounded up.
    EXPECT_EQ(TableMetadataRegistry::formatMetadataTimestampLocal(
                  TableMetadataRegistry::parseMetadataTimestamp("2026-12-14T04:17:30.5Z")),
              "2026-12-14 04:17:30");  // tests run with TZ=UTC
}

// Executed SQL and stored texts of any length are read without a recursive regex (which ran
// out of stack on long runs of one character).
TEST(MetadataText, LongTextsAreReadWithoutExhaustingTheStack) {
    const std::string digits(300000, '7');
    const std::string longName(300000, 'n');
    // Only the first six fraction digits count, which gives .777777 however many follow.
    EXPECT_EQ(TableMetadataRegistry::parseMetadataTimestamp("2026-12-14T04:17:30." + digits + "Z")->time_since_epoch().count(),
              1797221850777777);
    // A long run of spaces ending in a stray character has to be rejected, not skipped as trailing
    // blanks.
    EXPECT_FALSE(TableMetadataRegistry::parseMetadataTimestamp("2026-12-14T04:17:30" + std::string(300000, ' ') + "x"));
    const std::string header = "-- Task: " + longName + " - Benford analysis (1 leading digit(s))\n";
    // The table name equals the task name in the header, so the rule that refuses Benford1 above
    // applies at this length too.
    EXPECT_FALSE(TableMetadataRegistry::shouldTagBenfordOutputTable(header + "CREATE TABLE x AS SELECT 1", longName));
    // Task followed by this many digits is not refused the way Task004 is. The plain SELECT also
    // shows that this function does not check for Benford SQL; that is left to
    // tryParseBenfordCreationSql.
    EXPECT_TRUE(TableMetadataRegistry::shouldTagBenfordOutputTable("SELECT 1", "Task" + digits));
    EXPECT_FALSE(TableMetadataRegistry::tryParseBenfordCreationSql("CREATE TABLE t AS SELECT '" + longName + "'"));
    // The display format stops at minutes, so the whole fraction is discarded.
    EXPECT_EQ(formatQxjMetaDateTime("2026-12-14T04:17:30." + digits), "2026-12-14 04:17");
    // The year loses its leading zeros and the T becomes a space, while the remaining digits are
    // kept in full.
    EXPECT_EQ(CommandLogViewer::formatTimestamp(DbValue(std::string("0000" + digits + "-12-14T04:17:30"))),
              digits + "-12-14 04:17:30");
}

using ProvenanceTest = ProjectFixture;

TEST_F(ProvenanceTest, LoggedStatementsCreateRenameAndDropRows) {
    // The flow id carries spaces on purpose: it has to be stored trimmed, as 1765.
    const LoggedCommandOptions flow{std::string(" 1765 "), std::string("s1"), std::nullopt};
    manager.runLoggedCommand("Visual Flow", "CREATE TABLE Old AS SELECT 1 AS x", flow);
    auto created = TableMetadataRegistry::load(manager, "Old");
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->createdSource, "Visual Flow");
    EXPECT_EQ(created->creationSql, "CREATE TABLE Old AS SELECT 1 AS x");
    EXPECT_EQ(created->createdFlowId, "1765");
    // A script id was passed along with the flow id, but for this flow statement only the flow is
    // recorded.
    EXPECT_FALSE(created->createdScriptId.has_value());
    EXPECT_TRUE(created->createdAt.has_value());

    // A rename moves the existing row instead of starting a new one, so the creation SQL and the
    // flow id carry over to the new name.
    manager.runLoggedCommand("manual_entry", "ALTER TABLE Old RENAME TO New");
    EXPECT_FALSE(TableMetadataRegistry::load(manager, "Old").has_value());
    const auto renamed = TableMetadataRegistry::load(manager, "New");
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->creationSql, created->creationSql);
    EXPECT_EQ(renamed->createdFlowId, "1765");

    // The first DROP is in a comment and the second in a string literal, so New has to keep its
    // row.
    manager.runLoggedCommand("manual_entry", "-- DROP TABLE New\nCREATE TABLE Other AS SELECT 'DROP TABLE New' AS t");
    EXPECT_TRUE(TableMetadataRegistry::load(manager, "New").has_value());
    // The schema prefix is ignored when matching, so main.New removes the row stored as New.
    manager.runLoggedCommand("manual_entry", "DROP TABLE IF EXISTS main.New");
    EXPECT_FALSE(TableMetadataRegistry::load(manager, "New").has_value());

    // Both statements arrive in one text and take effect in order, the drop first. Applied the
    // other way round, no row for Other would remain.
    manager.runLoggedCommand("SQL Script", "DROP TABLE IF EXISTS Other; CREATE TABLE Other AS SELECT 2 AS y",
                             {std::nullopt, std::string("script-1"), std::nullopt});
    const auto recreated = TableMetadataRegistry::load(manager, "Other");
    ASSERT_TRUE(recreated.has_value());
    EXPECT_EQ(recreated->createdSource, "SQL Script");
    EXPECT_EQ(recreated->createdScriptId, "script-1");
    EXPECT_TRUE(recreated->hasScriptLink());
}

TEST_F(ProvenanceTest, FlowIdIsFoundInTheCommandLogWhenNotStored) {
    const std::string sql = "CREATE TABLE Summary AS SELECT 1 AS total";
    manager.runLoggedCommand("Visual Flow", sql, {std::string("flow-77"), std::nullopt, std::nullopt});
    // Clears the stored id, so the flow can now be found only through the log entry that the
    // statement left behind.
    manager.execute("UPDATE qxj_meta.table_metadata SET created_flow_id = NULL");
    // The log supplies only the flow id; the name Monthly has to come from this row.
    manager.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('flow-77', 'Monthly', '{}')");
    const auto loaded = TableMetadataRegistry::load(manager, "Summary");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->createdFlowId, "flow-77");
    EXPECT_EQ(loaded->createdFlowName, "Monthly");
    EXPECT_TRUE(loaded->hasFlowLink());
}

TEST_F(ProvenanceTest, BenfordTagSurvivesRecreationAndListsTheTable) {
    TableMetadataRegistry::recordCreation("manual_entry", "CREATE TABLE Out AS ...", manager, "Out");
    // The source table comes before the output table in this call, while BenfordTableInfo puts the
    // output first. Both are strings, so swapping them would still compile.
    TableMetadataRegistry::tagBenfordAnalysisTable("Amount", manager, 7, "Invoices", "Out",
                                                   std::string("View Tables ad-hoc"));
    // Recording the same table again must not clear the tag set just before.
    TableMetadataRegistry::recordCreation("manual_entry", "CREATE TABLE Out AS again", manager, "Out");
    const auto info = TableMetadataRegistry::benfordInfoForTable(manager, "Out");
    ASSERT_TRUE(info.has_value());
    // The tag asked for 7 leading digits and 3 comes back, so larger counts are limited to 3.
    EXPECT_EQ(*info, (BenfordTableInfo{"Out", "Invoices", "Amount", 3}));
    EXPECT_EQ(TableMetadataRegistry::loadBenfordTableNames(manager), (std::set<std::string>{"Out"}));
    // Tagging only updates an existing row. With none recorded for NoRow, nothing is added.
    TableMetadataRegistry::tagBenfordAnalysisTable("Amount", manager, 1, "Invoices", "NoRow");
    EXPECT_FALSE(TableMetadataRegistry::load(manager, "NoRow").has_value());
}

TEST_F(ProvenanceTest, OldTableGainsTheLaterColumns) {
    // Rebuilds the table with its first four columns only, leaving out the later ones such as
    // table_kind.
    manager.execute("DROP TABLE qxj_meta.table_metadata");
    manager.execute("CREATE TABLE qxj_meta.table_metadata (table_name TEXT PRIMARY KEY, created_at TIMESTAMP NOT NULL "
                    "DEFAULT now(), created_source TEXT NOT NULL, creation_sql TEXT NOT NULL)");
    manager.execute("INSERT INTO qxj_meta.table_metadata VALUES ('Legacy', now(), 'csv_import', 'x')");
    // The provenance table of an older project, opened again.
    manager.closeProject();
    // Opening the project is what has to add the later columns; the old row then reads as having
    // no value in them.
    manager.openProject(path);
    const auto legacy = TableMetadataRegistry::load(manager, "Legacy");
    ASSERT_TRUE(legacy.has_value());
    EXPECT_FALSE(legacy->tableKind.has_value());
    EXPECT_FALSE(legacy->benfordLeadingDigits.has_value());
}

TEST_F(ProvenanceTest, ABatchOfStatementsLeavesWhatEachSyncedInTurnWould) {
    // Every column of every provenance row but the time, in name order.
    auto provenanceRows = [this] {
        // concat_ws skips NULLs, which would shift the later columns to the left, so each optional
        // column is replaced by a dash. The outer coalesce covers an empty table, where string_agg
        // gives NULL.
        return scalar("SELECT coalesce(string_agg(concat_ws('|', table_name, created_source, creation_sql, "
                      "coalesce(created_flow_id, '-'), coalesce(created_script_id, '-'), coalesce(table_kind, '-'), "
                      "coalesce(benford_leading_digits::TEXT, '-')), chr(10) ORDER BY table_name), '') "
                      "FROM qxj_meta.table_metadata");
    };
    const std::string benford =
        "CREATE OR REPLACE TABLE \"Results\" AS\nWITH src AS (\n  SELECT * FROM \"Invoices\"\n),\nsignificant AS "
        "(SELECT TRY_CAST(\"Amount\" AS DOUBLE) AS v, 'x' AS sig_digits FROM src),\nvalid AS (SELECT "
        "CAST(substr(sig_digits, 1, 2) AS INTEGER) AS d FROM significant),\nexpected AS (SELECT 1 AS "
        "expected_percent)\nSELECT 1 AS risk_flag";
    // Takes the source and SQL first so that most cases can leave out the ids; LoggedSqlProvenance
    // itself wants the flow and script ahead of them.
    auto statement = [](std::string source, std::string sql, std::optional<std::string> flow = std::nullopt,
                        std::optional<std::string> script = std::nullopt) {
        return LoggedSqlProvenance{std::move(flow), std::move(script), std::move(source), std::move(sql), {}, std::nullopt};
    };
    struct Case {
        const char* name;
        std::vector<LoggedSqlProvenance> statements;
    };
    // The statements are passed as text and not executed here. In the rename case, b becomes c
    // with the SQL of SELECT 3, a holds SELECT 2, and a new b holds SELECT 5, so updates cannot
    // simply be merged by table name.
    const Case cases[] = {
        {"created again and again",
         {statement("Visual Flow", "CREATE TABLE a AS SELECT 1", "f1"), statement("SQL Script", "CREATE OR REPLACE TABLE a AS SELECT 2", std::nullopt, "s1"),
          statement("manual_entry", "CREATE TABLE b AS SELECT 3"), statement("Visual Flow", "CREATE OR REPLACE TABLE a AS SELECT 4", "f2")}},
        {"renamed between creations",
         {statement("manual_entry", "CREATE TABLE a AS SELECT 1"), statement("manual_entry", "ALTER TABLE a RENAME TO b"),
          statement("SQL Script", "CREATE TABLE a AS SELECT 2", std::nullopt, "s2"), statement("manual_entry", "CREATE OR REPLACE TABLE b AS SELECT 3"),
          statement("manual_entry", "ALTER TABLE b RENAME TO c"), statement("manual_entry", "CREATE TABLE b AS SELECT 5")}},
        {"dropped between creations",
         {statement("manual_entry", "CREATE TABLE a AS SELECT 1"), statement("manual_entry", "DROP TABLE a"),
          statement("Visual Flow", "CREATE TABLE a AS SELECT 2", "f3"), statement("manual_entry", "CREATE TABLE d AS SELECT 1; DROP TABLE d")}},
        // The later creations find one row to update and one to add.
        {"created again beside a new table",
         {statement("manual_entry", "CREATE TABLE a AS SELECT 1"), statement("manual_entry", "CREATE TABLE x AS SELECT 1"),
          statement("manual_entry", "DROP TABLE x"), statement("SQL Script", "CREATE OR REPLACE TABLE a AS SELECT 2", std::nullopt, "s3"),
          statement("Visual Flow", "CREATE TABLE c AS SELECT 3", "f4"), statement("manual_entry", "CREATE TABLE e AS SELECT 4")}},
        {"a Benford result made plain again",
         {statement("manual_entry", benford), statement("manual_entry", "CREATE OR REPLACE TABLE \"Results\" AS SELECT 1"),
          statement("manual_entry", "CREATE OR REPLACE TABLE \"Results\" AS SELECT 2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both runs have to start from an empty table, or rows from the previous case would count
        // in the comparison.
        manager.execute("DELETE FROM qxj_meta.table_metadata");
        for (const auto& one : c.statements)
            TableMetadataRegistry::syncAfterLoggedSql(manager, one.flowId, one.scriptId, one.source, one.sql);
        const std::string oneByOne = provenanceRows();
        manager.execute("DELETE FROM qxj_meta.table_metadata");
        TableMetadataRegistry::syncAfterLoggedSqlBatch(manager, c.statements);
        EXPECT_EQ(provenanceRows(), oneByOne);
        // Two runs that recorded nothing would also compare equal, so at least one row is
        // required.
        EXPECT_FALSE(oneByOne.empty());
    }
}

TEST_F(ProvenanceTest, RenameOntoARecordedNameReachesTheCaller) {
    TableMetadataRegistry::recordCreation("manual_entry", "a", manager, "A");
    TableMetadataRegistry::recordCreation("manual_entry", "b", manager, "B");
    // Both names already have a row, so the rename has to raise an error rather than overwrite or
    // merge the record of A.
    EXPECT_THROW(TableMetadataRegistry::renameTable(manager, "B", "A"), DuckDbException);
}

}  // namespace
}  // namespace fernhollow::testing
