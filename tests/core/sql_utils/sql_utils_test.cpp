/*
 * Covers the text helpers for flow SQL: scoped variable and table names, COPY targets, quoting
 * inside expressions, decimal literals and comment lines. They take strings or numbers and return
 * SQL text, so the checks need no database. A shared theme is telling generated names and markers
 * from what a user typed: task tables get a flow suffix, and comment text that resembles a step
 * marker is altered. The comment tests check both the rewritten line and that the marker detector
 * no longer accepts it.
 */
#include "core/sql_utils/sql_utils.h"

#include <gtest/gtest.h>

#include "core/sql_generators/sql_comment.h"
#include "core/sql_utils/flow_task_table_names.h"

namespace fernhollow {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(SqlUtils, FlowVariableNames) {
    // Both parts are trimmed and joined with a dot inside one pair of quotes. A name that already
    // ends in a task part after a dot keeps it, in any case and with chained tasks; an underscore
    // before Task2 does not count as such a part.
    EXPECT_EQ(quoteFlowVariableName(" vCount ", " Task003 "), "\"vCount.Task003\"");
    EXPECT_EQ(quoteFlowVariableName("vCount.Task002", "Task003"), "\"vCount.Task002\"");
    EXPECT_EQ(quoteFlowVariableName("vCount.task1_TASK2", "Task003"), "\"vCount.task1_TASK2\"");
    EXPECT_EQ(quoteFlowVariableName("vCount_Task2", "Task003"), "\"vCount_Task2.Task003\"");
    EXPECT_EQ(quoteFlowVariableName("vCount", ""), "\"vCount\"");
    EXPECT_EQ(quoteFlowVariableName("  ", "Task003"), "");
}

TEST(SqlUtils, FlowTaskTableNames) {
    struct Case {
        std::string table;
        std::optional<std::string> flowId;
        std::string scoped;
    };
    // The flow id is reduced to letters and digits, so flow-7/b gives the suffix _Fflow7b. If
    // nothing or no digit is left, the table name stays as it was. Names outside the plain
    // Task-and-number form are not scoped either.
    const Case cases[] = {
        {"Task003", std::string("1734400000123"), "Task003_F1734400000123"},
        {"Task003", std::string("flow-7/b"), "Task003_Fflow7b"},
        {"Task003", std::nullopt, "Task003"},   // a flow not saved yet
        {"Task003", std::string("--"), "Task003"},
        {"Task003", std::string("abc"), "Task003"},  // no digit: not told apart from a user's name
        {"Vendors", std::string("17"), "Vendors"},  // a name the user chose
        {"task003", std::string("17"), "task003"},
        {"Task003_Task001", std::string("17"), "Task003_Task001"},
    };
    for (const auto& c : cases) EXPECT_EQ(flowTaskTableName(c.table, c.flowId), c.scoped) << c.table;

    for (const char* name : {"Task003_F17", " task3_fAb9 "}) EXPECT_TRUE(isFlowTaskTableName(name)) << name;
    // Task5_Final shows why the suffix needs a digit: without that rule, a user's table would be
    // taken for a generated one with the id inal.
    for (const char* name : {"Task003", "Task003_F", "Task003_F1_x", "MyTask003_F17", "Vendors_F17", "Task5_Final"})
        EXPECT_FALSE(isFlowTaskTableName(name)) << name;
    EXPECT_EQ(taskNameOfFlowTaskTable("Task003_F17"), "Task003");
    // A name that is not a flow task table comes back trimmed but otherwise unchanged.
    EXPECT_EQ(taskNameOfFlowTaskTable(" Vendors "), "Vendors");
}

TEST(SqlUtils, CopyTargets) {
    EXPECT_EQ(duckDbCopyToCsvTarget("C:\\Users\\o'neil\\out", false), "'C:/Users/o''neil/out.csv'");
    // With the flag set, the target is an expression that DuckDB evaluates, so date and time come
    // from the run and not from when the SQL was written. The time uses dashes because Windows
    // file names cannot hold colons.
    EXPECT_EQ(duckDbCopyToCsvTarget("a\\b", true),
              "('a/b' || ' on ' || strftime(now(), '%Y-%m-%d') || ' at ' || strftime(now(), '%H-%M-%S') || '.csv')");
    EXPECT_EQ(duckDbSingleQuotedPath("x\\y'z"), "'x/y''z'");
}

TEST(SqlUtils, SummarizeRecordCountColumn) {
    // Existing names are compared trimmed and without regard to case, so COUNT, COUNT1 and COUNT2
    // are taken and COUNT3 is the first free one.
    EXPECT_EQ(summarizeGroupRecordCountColumnName({"Count", "count1", " COUNT2 "}), "COUNT3");
    EXPECT_EQ(summarizeGroupRecordCountColumnName({"Vendor", "counts"}), "COUNT");
    EXPECT_EQ(summarizeGroupRecordCountColumnName({}), "COUNT");
}

TEST(SqlUtils, KnownFieldNamesInExpressions) {
    // The list holds a padded name, a duplicate and an empty entry on purpose. Amount Net must be
    // tried before Amount, or the shorter name would be quoted inside the longer one.
    const std::vector<std::string> fields = {"Amount", " Amount Net ", "Amount", ""};
    const std::vector<TextCase> cases = {
        {"Amount Net > 0 AND Amount < 'Amount'", "\"Amount Net\" > 0 AND \"Amount\" < 'Amount'"},
        {"AmountDue + Amount", "AmountDue + \"Amount\""},
        {"\"Amount\" + @Amount + Amount_x", "\"Amount\" + @Amount + Amount_x"},
        {"", ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(quoteKnownFieldNamesInSqlExpression(c.input, fields), c.expected) << c.input;
    EXPECT_EQ(quoteKnownFieldNamesInSqlExpression("Amount", {}), "Amount");
}

TEST(SqlUtils, UnsafeBareIdentifiers) {
    // A word that starts with digits or an @ sign is quoted, while plain numbers such as 12.5,
    // string literals and names already in quotes stay as they are.
    const std::vector<TextCase> cases = {
        {"2024_total + @vendor", "\"2024_total\" + \"@vendor\""},
        {"12 + 12.5 - '2024_x'", "12 + 12.5 - '2024_x'"},
        {"col1a", "col\"1a\""},
        {"\"9lives\" + 9lives", "\"9lives\" + \"9lives\""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(quoteUnsafeBareIdentifiersInSqlExpression(c.input), c.expected) << c.input;
}

TEST(SqlUtils, DecimalLiterals) {
    // Whole values get .0 so that the literal still reads as a decimal. Very small and very large
    // values use an exponent.
    EXPECT_EQ(sqlDecimalLiteral(1.0), "1.0");
    EXPECT_EQ(sqlDecimalLiteral(0.1), "0.1");
    EXPECT_EQ(sqlDecimalLiteral(-2.5), "-2.5");
    EXPECT_EQ(sqlDecimalLiteral(0.0000001), "1e-7");
    EXPECT_EQ(sqlDecimalLiteral(1.5e22), "1.5e+22");
    EXPECT_EQ(sqlDecimalLiteral(0.0), "0.0");
}

TEST(SqlComment, LineBreaksAndMarkerLookAlikes) {
    // A line break becomes a blank; otherwise DROP TABLE t would leave the comment and stand as a
    // statement. In a marker look-alike, the last dash before the step word becomes an underscore
    // and the rest is kept.
    const std::vector<TextCase> cases = {
        {"plain note", "-- plain note\n"},
        {"a\nDROP TABLE t", "-- a DROP TABLE t\n"},
        {"a\rb", "-- a b\n"},
        {"------ Step 3 -- Task9 -- TaskType.count -----", "-- -----_ Step 3 -- Task9 -- TaskType.count -----\n"},
        {"note -- - step 2 -- x -- y", "-- note -- _ step 2 -- x -- y\n"},
        {"- step one of three", "-- - step one of three\n"},
    };
    for (const TextCase& c : cases) {
        const std::string line = sqlCommentLine(c.input);
        EXPECT_EQ(line, c.expected) << c.input;
        EXPECT_FALSE(looksLikeStepMarker(line)) << c.input;
    }
}

// A marker look-alike with a long name once overflowed the stack (a recursive regex).
TEST(SqlComment, LongMarkerLookAlikesAreReadInOneScan) {
    const std::string longName(200000, 'a');
    const std::string lookAlike = "-- - Step 1 -- " + longName + " -- x";
    EXPECT_TRUE(looksLikeStepMarker(lookAlike));
    const std::string line = sqlCommentLine(lookAlike);
    // The added comment prefix comes first, then the text with its last dash before Step replaced.
    EXPECT_EQ(line, "-- -- _ Step 1 -- " + longName + " -- x\n");
    EXPECT_FALSE(looksLikeStepMarker(line));
    const std::string blanks(200000, ' ');
    // Long runs of blanks test the near miss: the step number is there but the text has no full
    // marker after it, so the scan must end with no match.
    EXPECT_FALSE(looksLikeStepMarker("-" + blanks + "Step 1" + blanks + "-" + blanks));
    EXPECT_EQ(sqlCommentLine("-" + blanks + "step 2 -- a -- b"), "-- _" + blanks + "step 2 -- a -- b\n");
}

}  // namespace
}  // namespace fernhollow
