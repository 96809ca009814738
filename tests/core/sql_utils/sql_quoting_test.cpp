#include "core/sql_utils/sql_quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernhollow {
namespace {

struct QuoteCase {
    std::string name;
    std::string expected;
};

TEST(SqlQuoting, QuoteFieldNameCases) {
    const std::vector<QuoteCase> cases = {
        {"", ""},
        {"Amount", "\"Amount\""},
        {"Invoice Date", "\"Invoice Date\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"Amount\"", "\"Amount\""},
        {"\"a\"\"b\"", "\"a\"\"b\""},
        {"\"\"", "\"\""},
        // Not one well-formed identifier: quoted whole, so nothing can escape the quotes.
        {"\"a\" OR 1=1 --\"", "\"\"\"a\"\" OR 1=1 --\"\"\""},
        {"\"a\"b\"", "\"\"\"a\"\"b\"\"\""},
        {"\"", "\"\"\"\""},
        {"\"abc", "\"\"\"abc\""},
        {"\"x\"\"", "\"\"\"x\"\"\"\"\""},
        // Square brackets are not DuckDB syntax: the name, brackets included, is quoted.
        {"[Amount]", "\"[Amount]\""},
        {"[a]; DROP TABLE t; --]", "\"[a]; DROP TABLE t; --]\""},
        {"Gr\xC3\xB6\xC3\x9F" "e", "\"Gr\xC3\xB6\xC3\x9F" "e\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoteFieldName(c.name), c.expected) << c.name;
        EXPECT_EQ(quoteTableName(c.name), c.expected) << c.name;
    }
}

TEST(SqlQuoting, QuotedNameIsAlwaysOneIdentifier) {
    // Whatever goes in, what comes out is a single well-formed identifier (or empty).
    const std::vector<std::string> names = {"x", "\"", "\"\"\"", "a\"", "\"a", "[\"]", "\"a\"\"", "''"};
    for (const auto& n : names) {
        EXPECT_TRUE(isWellFormedDoubleQuotedIdentifier(quoteFieldName(n))) << n;
    }
}

TEST(SqlQuoting, StringLiteralCases) {
    const std::vector<QuoteCase> cases = {
        {"", "''"},
        {"abc", "'abc'"},
        {"O'Brien", "'O''Brien'"},
        {"''", "''''''"},
        {std::string("a\0b", 3), "'ab'"},
        {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
    };
    for (const auto& c : cases) EXPECT_EQ(duckDbSqlStringLiteral(c.name), c.expected);
    EXPECT_EQ(sanitizeForDuckDbSqlLiteral(std::string("it's\0", 5)), "it''s");
}

}  // namespace
}  // namespace fernhollow
