/*
 * Runs the AlteryxFieldSanitize functions over tables of input and expected output, covering field
 * names, CDATA wrappers and the rewriting of Alteryx expressions into DuckDB SQL. Each loop uses
 * non-fatal EXPECT checks that print the input, so one failing row does not hide the ones after
 * it. The last test also passes in what is known of the field types, and checks which "+" chains
 * are reported as undecided.
 */
#include <gtest/gtest.h>

#include "core/alteryx_import/alteryx_field_sanitize.h"

namespace fernhollow {
namespace {

TEST(AlteryxFieldSanitizeTest, FieldNames) {
    // A run of characters outside ASCII letters, digits and underscore becomes a single
    // underscore, and underscores at either end are dropped. The umlaut and sharp s in the "Gr_e"
    // row therefore share one underscore. A leading digit gets the prefix "f_", and input with
    // nothing usable left falls back to "Field".
    const std::pair<std::string, std::string> cases[] = {
        {"  Order Date  ", "Order_Date"}, {"7 Eleven", "f_7_Eleven"}, {"Amount ($)", "Amount"}, {"-a--b-", "a_b"},
        {"%%", "Field"},                  {"", "Field"},              {"   ", "Field"},       {"Größe", "Gr_e"},
        {"__a__b__", "a_b"},              {"a_-_b", "a_b"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(AlteryxFieldSanitize::fieldName(name), expected) << name;
}

TEST(AlteryxFieldSanitizeTest, CdataUnwrapping) {
    // The marker matches in either letter case, text around the wrapper is discarded, and the
    // first of two wrappers wins. Text without a wrapper is still trimmed.
    const std::pair<std::string, std::string> cases[] = {
        {"  <![CDATA[ x > 1 ]]>  ", "x > 1"},
        {"before <![cdata[inner]]> after", "inner"},
        {"<![CDATA[ a ]]> and <![CDATA[b]]>", "a"},
        {"no wrapper ", "no wrapper"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(AlteryxFieldSanitize::unwrapCdata(text), expected) << text;
}

TEST(AlteryxFieldSanitizeTest, ExpressionTranslation) {
    // A row offset of zero, or one too large for a 64-bit integer, yields the plain field instead
    // of a Fetch. Names that are SQL keywords, such as Order and Group, come out in double quotes.
    // Literals end up in single quotes with inner apostrophes doubled, and words or "!" inside
    // them are left alone, as 'black and white' and 'a!b' show.
    const std::pair<std::string, std::string> cases[] = {
        {"[Row-1:Sales]", "Fetch(Sales, -1)"},
        {"[Row+1:Sales]", "Fetch(Sales, 1)"},
        {"[row-2:a b]", "Fetch(a_b, -2)"},
        {"[Row+0:X]", "X"},
        {"[Row+99999999999999999999:X]", "X"},
        {"[Order Date] > '2020-01-01'", "Order_Date > '2020-01-01'"},
        {"[Status] = \"Open\" and !IsNull([Amount])", "Status = 'Open' AND (Amount) IS NOT NULL"},
        {"IsEmpty([Code])", "((Code) IS NULL OR CAST((Code) AS VARCHAR) = '')"},
        {"not isempty ( [Code] )", "((Code) IS NOT NULL AND CAST((Code) AS VARCHAR) != '')"},
        {"!IsEmpty([Code])", "((Code) IS NOT NULL AND CAST((Code) AS VARCHAR) != '')"},
        {"NOT IsNull([A])", "(A) IS NOT NULL"},
        {"A != B", "A != B"},
        {"![Flag]", "NOT [Flag]"},
        {"IsNull(Trim([A]))", "((trim(A, ' ' || chr(9) || chr(10) || chr(13))) IS NULL)"},
        {"\"it's\"", "'it''s'"},
        {"\"[x]\"", "'[x]'"},
        {"[Colour] = 'black and white'", "Colour = 'black and white'"},
        {"'a!b'", "'a!b'"},
        {"[Note] != \"Don't!\" and [Group] = 'x'", "Note != 'Don''t!' AND \"Group\" = 'x'"},
        {"[Row-1:Order] + 1", "Fetch(\"Order\", -1) + 1"},
        {"IF [A] > 1 THEN \"big\" ELSEIF [A] = 1 THEN \"one\" ELSE \"small\" ENDIF",
         "CASE WHEN A > 1 THEN 'big' WHEN A = 1 THEN 'one' ELSE 'small' END"},
        {"IF [A] THEN 1 ELSE 2 ENDIF", "IF A THEN 1 ELSE 2 ENDIF"},
        {"IIF([A] > 1, 'y', 'n')", "if(A > 1, 'y', 'n')"},
        {"[First] + \" \" + [Last]", "First || ' ' || Last"},
        {"[A] + [B]", "A + B"},
        {"<![CDATA[ [A] &gt; 1 ]]>", "A > 1"},
        {"&amp;quot;x&amp;quot;", "'x'"},
        {"&amp;lt;", "&lt;"},
        {"  <![CDATA[   ]]> ", ""},
    };
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(AlteryxFieldSanitize::expressionToDuckDb(expression), expected) << expression;
    }
}

// "+" joins text where a literal or a field known to be text stands in its chain of operands.
TEST(AlteryxFieldSanitizeTest, PlusFollowsTheFieldTypes) {
    struct Case {
        const char* expression;
        // Keys are sanitized names in lower case, so [Order Id] is found under "order_id"; true
        // marks a text field and false a field known not to be text.
        AlteryxFieldKinds kinds;
        const char* sql;
        // Holds the chains left as "+" for lack of type knowledge. With only A known as non-text,
        // "A + B" is listed because B could still be text; with both known, or with a number
        // literal as in [N] + 1, the list is empty.
        std::vector<std::string> undecided;
    };
    const Case cases[] = {
        {"[First] + [Last]", {{"first", true}, {"last", true}}, "First || Last", {}},
        {"[A] + [B]", {{"a", true}}, "A || B", {}},
        {"[A] + [B]", {{"a", false}, {"b", false}}, "A + B", {}},
        {"[A] + [B]", {{"a", false}}, "A + B", {"A + B"}},
        {"[A] + [B]", {}, "A + B", {"A + B"}},
        {"[A]+[B]+\"x\"", {}, "A||B||'x'", {}},
        {"[N] + 1", {}, "N + 1", {}},
        {"[Group] + [Order Id]", {{"order_id", true}}, "\"Group\" || Order_Id", {}},
        {"([A] + [B]) * 2", {{"a", false}, {"b", false}}, "(A + B) * 2", {}},
        {"Trim([A]) + [B]", {{"b", true}}, "trim(A, ' ' || chr(9) || chr(10) || chr(13)) || B", {}},
        {"Uppercase([N]) + [M]", {}, "upper(N) || M", {}},
        {"'+' + [A]", {}, "'+' || A", {}},
        {"[If] + [Not]", {{"if", true}}, "If || \"Not\"", {}},
    };
    for (const auto& c : cases) {
        const AlteryxTranslatedExpression translated = AlteryxFieldSanitize::translateExpression(c.expression, c.kinds);
        EXPECT_EQ(translated.sql, c.sql) << c.expression;
        EXPECT_EQ(translated.undecidedPlus, c.undecided) << c.expression;
    }
}

}  // namespace
}  // namespace fernhollow
