/*
 * Checks how the unfinished word or {{ reference just before the cursor is found, by running three
 * lookups on the same text and cursor so that their answers must agree.
 */
#include <gtest/gtest.h>

#include "core/formula/formula_token_utils.h"

namespace fernhollow {
namespace {

// The largest size_t cannot be a real position in these texts, so it can stand for "use the text's
// length".
constexpr size_t kAtEnd = static_cast<size_t>(-1);

struct TokenCase {
    std::string text;
    size_t cursor;  // kAtEnd: the end of the text
    std::optional<std::string> token;
    std::optional<std::string> braceToken;
    std::optional<size_t> start;
};

TEST(FormulaTokenUtils, FindsTheTokenBeforeTheCursor) {
    // Only text before the cursor counts: at 5, "x + amo" gives "a". A closed {{...}} gives no
    // token, nor does a cursor past the end, such as 4 in "abc".
    const std::vector<TokenCase> cases = {
        {"SUM(amo", kAtEnd, "amo", std::nullopt, 4},
        {"x + {{vCo", kAtEnd, "{{vCo", "{{vCo", 4},
        {"{{vCount.Task001}}", kAtEnd, std::nullopt, std::nullopt, std::nullopt},
        {"abc {{", kAtEnd, "{{", "{{", 4},
        {"a.b", kAtEnd, "a.b", std::nullopt, 0},
        {"amount", 0, std::nullopt, std::nullopt, std::nullopt},
        {"x + amo", kAtEnd, "amo", std::nullopt, 4},
        {"x + amo", 5, "a", std::nullopt, 4},
        {"x + ", kAtEnd, std::nullopt, std::nullopt, std::nullopt},
        {"abc", 4, std::nullopt, std::nullopt, std::nullopt},
        {"{x}} + {{ab.Task1", kAtEnd, "{{ab.Task1", "{{ab.Task1", 7},
    };
    for (const auto& c : cases) {
        size_t cursor = c.cursor == kAtEnd ? c.text.size() : c.cursor;
        EXPECT_EQ(formulaTokenBeforeCursor(c.text, cursor), c.token) << c.text << " @" << cursor;
        EXPECT_EQ(formulaVariableBraceTokenBeforeCursor(c.text, cursor), c.braceToken) << c.text;
        EXPECT_EQ(formulaTokenStartBeforeCursor(c.text, cursor), c.start) << c.text;
    }
}

}  // namespace
}  // namespace fernhollow
