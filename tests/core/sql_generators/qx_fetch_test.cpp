/*
 * Checks how filter text becomes SQL conditions. Fetch calls turn into LEAD window functions, word
 * operators are put in upper case, and a FIRSTX option is split off as a row limit. The tests
 * climb from the bare rewrite, through the filter conversion that uses it, to the task filter that
 * joins condition, limit and clause keyword. Text inside literals and quoted names must come
 * through unchanged at each level.
 */
#include "core/sql_generators/qx_fetch_sql.h"

#include <gtest/gtest.h>

#include "core/sql_generators/qx_fetch_rewrite.h"
#include "core/sql_generators/task_filter.h"

namespace fernhollow {
namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(QxFetchRewrite, RewritesCallsOutsideLiteralsAndQuotedNames) {
    // A call is rewritten when it has two or three arguments and the first is not empty; an empty
    // third one is dropped. A plain name or a single-quoted text becomes a quoted identifier,
    // while an expression such as Amount * 2 or a bracketed name stays as written. An unclosed
    // call is left alone.
    const std::vector<TextCase> cases = {
        {"Fetch(Amount, 1) > 100", "LEAD(\"Amount\", 1) OVER (ORDER BY rowid) > 100"},
        {"fetch (Amount,1,0) = 0", "LEAD(\"Amount\", 1, 0) OVER (ORDER BY rowid) = 0"},
        {"Fetch(Fetch(Amount, 1), 1)",
         "LEAD(LEAD(\"Amount\", 1) OVER (ORDER BY rowid), 1) OVER (ORDER BY rowid)"},
        {"Fetch('a,b', 1)", "LEAD(\"'a,b'\", 1) OVER (ORDER BY rowid)"},
        {"x = 'Fetch(x,1)'", "x = 'Fetch(x,1)'"},
        {"Fetch(Amount)", "Fetch(Amount)"},
        {"Fetch(Amount, 1, 2, 3)", "Fetch(Amount, 1, 2, 3)"},
        {"Fetch(, 1)", "Fetch(, 1)"},
        {"Fetch(\"Net Amount\", 2)", "LEAD(\"Net Amount\", 2) OVER (ORDER BY rowid)"},
        {"Fetch([Net], 1)", "LEAD([Net], 1) OVER (ORDER BY rowid)"},
        {"Fetch(Amount * 2, 1)", "LEAD(Amount * 2, 1) OVER (ORDER BY rowid)"},
        // A comma or parenthesis inside a quoted name is part of the name.
        {"Fetch(\"Amount, Net (EUR)\", 1)", "LEAD(\"Amount, Net (EUR)\", 1) OVER (ORDER BY rowid)"},
        // A single quote inside a quoted name does not open a literal.
        {"\"O'Brien\" > Fetch(Amount, 1)", "\"O'Brien\" > LEAD(\"Amount\", 1) OVER (ORDER BY rowid)"},
        {"\"Fetch(x, 1)\" > 0", "\"Fetch(x, 1)\" > 0"},
        {"'it''s' = Fetch(Name, 1)", "'it''s' = LEAD(\"Name\", 1) OVER (ORDER BY rowid)"},
        // A call that stays as written keeps every call around it as written too.
        {"Fetch(Fetch(a), 1) + Fetch(b, 2)", "Fetch(Fetch(a), 1) + LEAD(\"b\", 2) OVER (ORDER BY rowid)"},
        {"Fetch((Fetch(a, 1, 2, 3)), 1)", "Fetch((Fetch(a, 1, 2, 3)), 1)"},
        {"Fetch(  x  ,  1  ,   )", "LEAD(\"x\", 1) OVER (ORDER BY rowid)"},
        {"Fetch(a, 1", "Fetch(a, 1"},
        {"Fetch(a, 1)) + (Fetch(b, 1)", "LEAD(\"a\", 1) OVER (ORDER BY rowid)) + (LEAD(\"b\", 1) OVER (ORDER BY rowid)"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(QxFetchRewrite::rewrite(c.input), c.expected) << c.input;
    }
    // Detection has to skip the same quoted regions as the rewrite, or a filter that merely
    // mentions Fetch would count as one that uses it.
    EXPECT_FALSE(QxFetchRewrite::containsFetch("x = 'Fetch(x,1)'"));
    EXPECT_FALSE(QxFetchRewrite::containsFetch("\"Fetch(x\" = 1"));
    EXPECT_TRUE(QxFetchRewrite::containsFetch("Fetch(x, 1)"));
}

// Nested calls once cost the cube of their number (16 KB of them took minutes): one scan now.
TEST(QxFetchRewrite, DeeplyNestedCallsAreRewrittenInOneScan) {
    constexpr int depth = 20000;
    std::string text;
    std::string expected;
    // All the openings come first and all the closings last, so each call is the first argument of
    // the one around it. At this depth the input is 200,006 characters long.
    for (int i = 0; i < depth; ++i) {
        text += "Fetch(";
        expected += "LEAD(";
    }
    text += "Amount";
    expected += "\"Amount\"";
    for (int i = 0; i < depth; ++i) {
        text += ", 1)";
        expected += ", 1) OVER (ORDER BY rowid)";
    }
    EXPECT_EQ(QxFetchRewrite::rewrite(text), expected);
    // The outer call has one argument and stays as written, but the calls inside it are still
    // rewritten. Being left alone passes outward, not inward.
    EXPECT_EQ(QxFetchRewrite::rewrite("Fetch(" + text + ")"), "Fetch(" + expected + ")");
}

TEST(QxFetchSql, ConvertsOperatorsOnlyOutsideLiteralsAndQuotedNames) {
    // Operators count as whole words, so brand and and_not are not touched. The sign <> becomes !=
    // before a number but stays before a quoted literal. Outer blanks are trimmed.
    const std::vector<TextCase> cases = {
        {"name = 'Tom and Jerry'", "name = 'Tom and Jerry'"},
        {"a = 1 or not b", "a = 1 OR NOT b"},
        {"\"and\" = 1 And \"Or Not\" = 2", "\"and\" = 1 AND \"Or Not\" = 2"},
        {"Region <> 'EU'", "Region <> 'EU'"},
        {"Region<>'EU'", "Region<>'EU'"},
        {"Qty<>0", "Qty!=0"},
        {"'a<>b' = x", "'a<>b' = x"},
        {"brand = 1 and_not = 2 ORDER_X", "brand = 1 and_not = 2 ORDER_X"},
        {"  Fetch(Amount, 1) > 100 ", "LEAD(\"Amount\", 1) OVER (ORDER BY rowid) > 100"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(QxFetchSql::convertFilterToSql(c.input), c.expected) << c.input;
    }
}

// Setup and cleanup stay empty whether or not the filter has a Fetch, and the source is the table
// itself.
TEST(QxFetchSql, FetchSourceNeedsNoCopyAndNoDrop) {
    for (bool hasFetch : {false, true}) {
        const QxFetchSql::FetchSource source = QxFetchSql::materializeSourceForFetch("Task 1", hasFetch, "\"Sales\"");
        EXPECT_EQ(source.setup, "");
        EXPECT_EQ(source.sourceReference, "\"Sales\"");
        EXPECT_EQ(source.cleanup, "");
    }
}

// The limit is text, not a number, because it may be a variable such as {{n}}. Empty means no
// limit.
struct FilterCase {
    const char* filter;
    bool extractForm;
    const char* condition;
    const char* limit;
    bool hasFetch;
};

TEST(TaskFilter, FirstRecordsOptionInBothForms) {
    // The extract form has FIRSTX after the condition, the counting form before it. In either form
    // the option may stand alone and leave an empty condition.
    const std::vector<FilterCase> cases = {
        {"Amount > 0 FIRSTX:10", true, "Amount > 0", "10", false},
        {"FIRSTX:5", true, "", "5", false},
        {"Amount > 0 FIRSTX:{{n}}", true, "Amount > 0", "{{n}}", false},
        {"FIRSTX:5 Amount > 0", false, "Amount > 0", "5", false},
        {"FIRSTX:5", false, "", "5", false},
        {"FIRSTX:{{n}}", false, "", "{{n}}", false},
        {"Fetch(Amount, 1) > 0 FIRSTX:3", true, "LEAD(\"Amount\", 1) OVER (ORDER BY rowid) > 0", "3", true},
        {"", true, "", "", false},
    };
    for (const FilterCase& c : cases) {
        const TaskFilter filter = c.extractForm ? parseExtractFilter(c.filter) : parseCountingFilter(c.filter);
        EXPECT_EQ(filter.condition, c.condition) << c.filter;
        EXPECT_EQ(filter.limitCount, c.limit) << c.filter;
        EXPECT_EQ(filter.hasFetch, c.hasFetch) << c.filter;
        // A LEAD call is a window function, which SQL does not allow in WHERE. Such a condition
        // has to go into QUALIFY.
        EXPECT_STREQ(filter.clauseKeyword(), c.hasFetch ? "QUALIFY" : "WHERE") << c.filter;
    }
}

}  // namespace
}  // namespace fernhollow
