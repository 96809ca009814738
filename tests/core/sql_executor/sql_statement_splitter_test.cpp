/*
 * Pins the exact text that comes back when a SQL script is cut into statements, and when DO lines
 * and leading comments are picked out of it. Split cases go through one parameterized test, so
 * each row is reported separately; the parsing helpers are checked by plain tests on literal
 * input. Nothing is shared between the tests, so they can run in any order. Results are compared
 * as whole strings, which makes trimmed or kept whitespace part of the contract.
 */
#include <gtest/gtest.h>

#include "core/sql_executor/sql_statement_splitter.h"

namespace fernhollow {
namespace {

using Statements = std::vector<std::string>;

struct SplitCase {
    // Doubles as the generated test name, so it must be unique in the list and hold just letters,
    // digits and underscores.
    const char* name;
    std::string script;
    Statements expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitStatements : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStatements, YieldsTheStatementsInTextOrder) {
    EXPECT_EQ(SqlStatementSplitter::splitStatements(GetParam().script), GetParam().expected);
}

// A DO line that opens a statement ends at its newline, while SQL runs on to a semicolon: "DO
// Cleanup\nSELECT 1;" gives two statements, but "SELECT 1\nDO x;" stays one. After one DO line is
// cut off, the rest is not checked for another, so "DO a\nDO b\nSELECT 1;" gives "DO a" and "DO
// b\nSELECT 1".
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStatements,
    ::testing::Values(
        SplitCase{"semicolon_in_string", "SELECT 'a;b'; SELECT 2", {"SELECT 'a;b'", "SELECT 2"}},
        SplitCase{"doubled_quote_kept", "SELECT 'it''s'; SELECT 2;", {"SELECT 'it''s'", "SELECT 2"}},
        SplitCase{"semicolon_in_identifier", "SELECT \"a;\"\"b\" FROM t; SELECT 3",
                  {"SELECT \"a;\"\"b\" FROM t", "SELECT 3"}},
        SplitCase{"comment_holds_semicolon_and_quote", "-- do not split; here 'x\nSELECT 1;",
                  {"-- do not split; here 'x\nSELECT 1"}},
        SplitCase{"block_comment_not_known", "/* a; b */ SELECT 1;", {"/* a", "b */ SELECT 1"}},
        SplitCase{"empty", "", {}},
        SplitCase{"blank_and_semicolons", "  ;\n ;; \t", {}},
        SplitCase{"no_semicolon", "SELECT 1", {"SELECT 1"}},
        SplitCase{"unclosed_quote_runs_to_end", "SELECT 1; SELECT 'abc; SELECT 2",
                  {"SELECT 1", "SELECT 'abc; SELECT 2"}},
        SplitCase{"crlf_comment", "-- c;\r\nSELECT 1;", {"-- c;\r\nSELECT 1"}},
        SplitCase{"do_then_sql", "DO Cleanup\nSELECT 1;", {"DO Cleanup", "SELECT 1"}},
        SplitCase{"comment_do_then_sql", "-- first\nDO Cleanup\nSELECT 1;",
                  {"-- first", "DO Cleanup", "SELECT 1"}},
        SplitCase{"sql_then_do_not_separated", "SELECT 1\nDO x;", {"SELECT 1\nDO x"}},
        SplitCase{"do_then_comments_only", "DO x\n-- after\n-- more\n;",
                  {"DO x", "-- after\n-- more"}},
        SplitCase{"second_do_not_examined", "DO a\nDO b\nSELECT 1;", {"DO a", "DO b\nSELECT 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DoLineCase {
    const char* line;
    // The name with its quotes removed and doubled quotes halved, or nullopt when the line must be
    // rejected.
    std::optional<std::string> target;
};

TEST(SqlStatementSplitter, RecognisesDoLines) {
    const std::vector<DoLineCase> cases = {
        {"DO Monthly_Checks", "Monthly_Checks"},
        {"  do   \"Monthly Checks\"  ", "Monthly Checks"},
        {"Do \"say \"\"hi\"\"\"", "say \"hi\""},
        {"DO a b", std::nullopt},
        {"DO \"a\" tail", std::nullopt},
        {"DO \"\"", std::nullopt},
        {"DO \"never closed", std::nullopt},
        {"DO", std::nullopt},
        {"DOx", std::nullopt},
        {"DROP TABLE t", std::nullopt},
        {"SELECT 1", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = SqlStatementSplitter::tryParseDoOnlyLine(c.line);
        // Stops on a mismatch, because the next line dereferences the expected target whenever
        // parsing succeeded.
        ASSERT_EQ(parsed.has_value(), c.target.has_value()) << c.line;
        if (parsed) { EXPECT_EQ(parsed->scriptName, *c.target) << c.line; }
    }
}

TEST(SqlStatementSplitter, DoOnlyStatementAllowsCommentsAroundOneDoLine) {
    auto parsed = SqlStatementSplitter::tryParseDoOnlyStatement("-- above\n\nDO Cleanup\n-- below");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->scriptName, "Cleanup");
    // Exactly one DO line is required: two of them, none at all, or other SQL beside it give no
    // result.
    EXPECT_FALSE(SqlStatementSplitter::tryParseDoOnlyStatement("DO a\nDO b"));
    EXPECT_FALSE(SqlStatementSplitter::tryParseDoOnlyStatement("-- only a comment"));
    EXPECT_FALSE(SqlStatementSplitter::tryParseDoOnlyStatement("SELECT 1\nDO a"));
}

TEST(SqlStatementSplitter, DoTargetAndTail) {
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(SqlStatementSplitter::splitDoTargetAndTail(""), Pair("", ""));
    EXPECT_EQ(SqlStatementSplitter::splitDoTargetAndTail("  abc def"), Pair("abc", " def"));
    EXPECT_EQ(SqlStatementSplitter::splitDoTargetAndTail("\"a b\" x"), Pair("a b", " x"));
    // An unclosed quote gives an empty target and hands the whole text back as the tail, quote
    // included.
    EXPECT_EQ(SqlStatementSplitter::splitDoTargetAndTail("\"open"), Pair("", "\"open"));
}

TEST(SqlStatementSplitter, LeadingCommentsAndCommentOnlyTest) {
    // A comment that follows SQL is not a leading one, so it stays in the rest and the first part
    // is empty.
    auto [none, rest] = splitLeadingComments("  SELECT 1\n-- trailing  ");
    EXPECT_FALSE(none);
    EXPECT_EQ(rest, "SELECT 1\n-- trailing");

    // Blank lines between leading comments are dropped and each comment is trimmed, but from the
    // first SQL line on, inner blanks and comments are kept.
    auto [block, sql] = splitLeadingComments("\n  -- one  \n\n-- two\nSELECT 1\n\n-- inner\nFROM t");
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, "-- one\n-- two");
    EXPECT_EQ(sql, "SELECT 1\n\n-- inner\nFROM t");

    auto [all, empty] = splitLeadingComments("-- a\n-- b");
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, "-- a\n-- b");
    EXPECT_EQ(empty, "");

    EXPECT_TRUE(isCommentOrBlankOnly("-- a\n\n  -- b"));
    // Blank text by itself gives false; at least one comment line is needed for true.
    EXPECT_FALSE(isCommentOrBlankOnly(""));
    EXPECT_FALSE(isCommentOrBlankOnly("  \n "));
    EXPECT_FALSE(isCommentOrBlankOnly("-- a\nSELECT 1"));
}

}  // namespace
}  // namespace fernhollow
