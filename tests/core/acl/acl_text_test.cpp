/*
 * Checks two text helpers with tables of input and expected output: one turns free text into a
 * field name, the other splits a delimited line into cells.
 */
#include <gtest/gtest.h>

#include "core/acl/acl_text.h"

namespace fernhollow {
namespace {

TEST(SanitizeFieldName, KeepsLettersDigitsAndSingleUnderscores) {
    // Trimming underscores comes before the digit rule: "2024 Sales (EU)" becomes "2024_Sales_EU",
    // and the leading "_" is then added because a name may not start with a digit. The time
    // argument has no effect while something usable remains.
    const std::pair<const char*, const char*> cases[] = {
        {"2024 Sales (EU)", "_2024_Sales_EU"},
        {"  Vendor Name  ", "Vendor_Name"},
        {"a__b---c", "a_b_c"},
        {"_lead_", "lead"},
        {"Größe", "Gr_e"},  // every byte of a non-ASCII letter is one run of "_"
        {"Amount", "Amount"},
        {"9", "_9"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(sanitizeFieldName(name, 7), expected) << name;
    }
}

TEST(SanitizeFieldName, NothingUsableGivesFieldAndTheTime) {
    EXPECT_EQ(sanitizeFieldName("(!)", 1700000000123), "Field_1700000000123");
    EXPECT_EQ(sanitizeFieldName("   ", 5), "Field_5");
    EXPECT_EQ(sanitizeFieldName("", 5), "Field_5");
    EXPECT_EQ(sanitizeFieldName("__", 5), "Field_5");
}

TEST(ParseCsvLine, SplitsByTheDelimiterWithItsQuoteRules) {
    using Cells = std::vector<std::string>;
    struct Case {
        const char* line;
        const char* delimiter;
        Cells expected;
    };
    // A doubled quote inside quotes yields one quote with a comma but vanishes with a tab. A
    // trailing delimiter adds an empty cell, and an empty delimiter leaves the line whole.
    const Case cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {R"(x,"say ""hi""",y)", ",", {"x", R"(say "hi")", "y"}},
        {R"("a,b",c)", ",", {"a,b", "c"}},
        {"a,b,", ",", {"a", "b", ""}},
        {"", ",", {""}},
        {" a , b ", ",", {" a ", " b "}},
        {R"(a;"b;c";d)", ";", {"a", "b;c", "d"}},
        {"a\t\"x\"\"y\"\tb", "\t", {"a", "xy", "b"}},
        {"a||b||", "||", {"a", "b", ""}},
        {"a|b", "", {"a|b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseCsvLine(c.line, c.delimiter), c.expected) << c.line;
    }
}

}  // namespace
}  // namespace fernhollow
