/*
 * Checks the path a query text takes before AI Explorer runs or saves it. Replies are unwrapped to
 * their content, normalised to one query and tested for being read-only by their wording. DuckDB
 * is then asked whether the text is one SELECT and whether it reaches outside the project; both
 * checks need an open project and return a problem text, or nothing when there is none. Wrappers
 * for previews and saved scripts are compared as exact strings.
 */
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/table_viewer/ai_explorer_sql.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

TEST(AiExplorerSqlTest, OnlyReadingQueriesPassTheSelectTest) {
    // The check goes by words, not by parsed SQL. A keyword counts only as a whole word, so
    // last_update and created_at pass, but it also counts inside a string or comment, so 'delete
    // me' is refused. A query must begin with SELECT or WITH after blanks and invisible marks,
    // which rules out EXPLAIN.
    const std::pair<const char*, bool> cases[] = {
        {"SELECT * FROM t", true},
        {"  with t AS (SELECT 1) SELECT * FROM t", true},
        {"\xEF\xBB\xBF\xE2\x80\x8BSELECT 1", true},  // invisible marks before the query
        {"SELECT last_update, created_at FROM t", true},
        {"SELECT * FROM t WHERE note = 'delete me'", false},
        {"SELECT 1; DROP TABLE t", false},
        {"INSERT INTO t SELECT 1", false},
        {"EXPLAIN SELECT 1", false},
        {"   ", false},
        {"SELECT 1 -- truncate later", false},
    };
    for (const auto& [sql, passes] : cases) EXPECT_EQ(AiExplorerSql::isSelectOnly(sql), passes) << sql;
}

TEST(AiExplorerSqlTest, NormalisingTakesTheFirstQueryOutOfFencesAndLists) {
    const std::pair<const char*, const char*> cases[] = {
        {"```sql\nSELECT a FROM t;\n```", "SELECT a FROM t"},
        {"SELECT a FROM t; SELECT b FROM u", "SELECT a FROM t"},
        {"-- note\r\nSELECT 1;;  ", "-- note\nSELECT 1"},  // no piece starts with SELECT: trailing ";" dropped
        {"PRAGMA x; WITH q AS (SELECT 1) SELECT * FROM q", "WITH q AS (SELECT 1) SELECT * FROM q"},
        {"a\xC2\xA0" "b", "a b"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(AiExplorerSql::normalizeSqlForExecution(sql), expected) << sql;
    // The trailing semicolon has to go before wrapping, as it would end the statement inside the
    // parentheses.
    EXPECT_EQ(AiExplorerSql::previewSql("SELECT 1 ;\n"), "SELECT * FROM (SELECT 1) AS __qxj_ai_preview LIMIT 200");
}

TEST(AiExplorerSqlTest, ChatCompletionRepliesAreUnwrappedToTheirContent) {
    EXPECT_EQ(AiExplorerSql::extractContentFromResponse(
                  R"({"choices":[{"message":{"content":"  <sql>SELECT 1</sql> "}}]})"),
              "<sql>SELECT 1</sql>");
    // Anything that does not hold text content is handed back as it came, without an exception:
    // plain text, an empty choices list, a numeric content and broken JSON.
    for (const char* unchanged : {"plain text", R"({"choices":[]})", R"({"choices":[{"message":{"content":3}}]})",
                                  "{not json"})
        EXPECT_EQ(AiExplorerSql::extractContentFromResponse(unchanged), unchanged);
}

TEST(AiExplorerSqlTest, SavedScriptsCarryTheHeaderAndWrapAQueryInACreateTable) {
    // Every line of the user's request needs its own comment prefix; without it, "by amount" would
    // run as SQL. The stamp argument becomes the end of the table name.
    EXPECT_EQ(AiExplorerSql::scriptText("top vendors\nby amount", "SELECT vendor FROM t;", "2026-01-02 03:04:05",
                                        "20260102_030405"),
              "-- Created: 2026-01-02 03:04:05\n"
              "-- Created by AI Explorer mode\n"
              "-- Running this script creates/replaces table: \"AI_Created_20260102_030405\" (CREATE OR REPLACE TABLE "
              "... AS the SELECT below).\n"
              "-- User query:\n"
              "--   top vendors\n"
              "--   by amount\n"
              "--\n"
              "CREATE OR REPLACE TABLE \"AI_Created_20260102_030405\" AS (\nSELECT vendor FROM t\n);\n");
    const std::string plain = AiExplorerSql::scriptText("", "UPDATE t SET a = 1", "now", "stamp");
    // An UPDATE yields no rows to store, so it is saved as it stands and the header leaves out the
    // notice about a created table.
    EXPECT_NE(plain.find("--   (none)\n--\nUPDATE t SET a = 1\n"), std::string::npos);
    EXPECT_EQ(plain.find("creates/replaces"), std::string::npos);
    // Quotes inside the name are doubled, so the name stays one identifier.
    EXPECT_EQ(AiExplorerSql::createTableStatement("My \"Best\" Rows", "SELECT 1;"),
              "CREATE OR REPLACE TABLE \"My \"\"Best\"\" Rows\" AS (SELECT 1)");
}

TEST(AiExplorerSqlTest, DuckDbMustReadTheQueryAsExactlyOneSelect) {
    testing::TempDir dir;
    DuckDbManager db;
    db.openProject((dir.path() / "ai.qxj").string());
    db.execute("CREATE TABLE Ledger AS SELECT range AS id FROM range(10)");
    EXPECT_EQ(AiExplorerSql::singleSelectProblem(db, "WITH q AS (SELECT id FROM Ledger) SELECT * FROM q"), std::nullopt);
    // Text that would close the preview's parenthesis and comment its LIMIT away is not one query.
    for (const char* refused : {"SELECT * FROM Ledger) x --", "SELECT 1; SELECT 2"})
        EXPECT_NE(AiExplorerSql::singleSelectProblem(db, refused), std::nullopt) << refused;
    db.closeProject();
}

TEST(AiExplorerSqlTest, aPreviewReadsTheProjectsOwnTablesOnly) {
    testing::TempDir dir;
    // The file really exists, so a refusal cannot come from a missing file.
    testing::writeFile(dir.path() / "outside.csv", "a\n1\n");
    DuckDbManager db;
    db.openProject((dir.path() / "ai.qxj").string());
    db.execute("CREATE TABLE Ledger AS SELECT range AS id FROM range(10)");
    const std::string outside = (dir.path() / "outside.csv").string();
    struct Case {
        std::string sql;
        bool refused;
    };
    // Access is judged wherever it occurs, also inside a subquery. DuckDB reads a quoted path in
    // FROM as a file, so that form counts like read_csv. Table names match regardless of case, and
    // range passes because it only generates rows.
    const Case cases[] = {
        {"SELECT id FROM Ledger", false},
        {"WITH q AS (SELECT id FROM ledger) SELECT * FROM q JOIN Ledger USING (id)", false},
        {"SELECT * FROM range(3)", false},
        {"SELECT * FROM read_csv('" + outside + "')", true},
        {"SELECT * FROM '" + outside + "'", true},
        {"SELECT * FROM Ledger WHERE id IN (SELECT a FROM read_text('/etc/hostname'))", true},
        {"SELECT * FROM glob('/tmp/*')", true},
    };
    for (const Case& one : cases) {
        const auto problem = AiExplorerSql::outsideAccessProblem(db, one.sql);
        EXPECT_EQ(problem.has_value(), one.refused) << one.sql << ": " << problem.value_or("");
    }
    db.closeProject();
}

}  // namespace
}  // namespace fernhollow
