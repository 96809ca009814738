/*
 * Checks the function help catalog and the placeholder words drawn from its templates, such as
 * stringToConvert in UPPER(stringToConvert). One set of words serves all the later steps: finding
 * placeholders still left in a formula, putting blanks around them in a template, and building a
 * regular expression that matches them. A change to a template can therefore alter the results of
 * several tests here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/formula/duckdb_formula_help_catalog.h"
#include "core/formula/formula_placeholder_catalog.h"

namespace fernhollow {
namespace {

using Words = std::vector<std::string>;

TEST(DuckDbFormulaHelpCatalog, EntriesAreGroupedInChipOrderAndComplete) {
    const auto& entries = duckDbFormulaHelpEntries();
    const auto& categories = duckDbFormulaHelpCategories();
    // The count is exact, so adding or removing an entry means changing this number too.
    ASSERT_EQ(entries.size(), 65u);
    // The index only moves forward. An entry whose category was already passed finds no match,
    // runs to the end of the list and fails the assertion below.
    size_t category = 0;
    for (const auto& entry : entries) {
        while (category < categories.size() && categories[category] != entry.category) ++category;
        ASSERT_LT(category, categories.size()) << entry.signature << " is out of chip order";
        EXPECT_FALSE(entry.templateText.empty());
        EXPECT_FALSE(entry.description.empty());
        EXPECT_FALSE(entry.types.empty());
    }
    EXPECT_EQ(entries.front().templateText, "UPPER(stringToConvert)");
    EXPECT_EQ(entries.back().templateText, "Fetch(columnName, rowOffset, defaultValue)");
    EXPECT_EQ(entries.back().category, "Multi-row");
}

TEST(FormulaPlaceholderCatalog, WordsAreSmallLetterParametersOnly) {
    const auto& names = FormulaPlaceholderCatalog::names();
    for (const char* word : {"stringToConvert", "startPosition", "numberOfCharacters", "dateValue",
                             "amountToAdd", "excelSerial", "dateText", "condition", "base", "pattern"}) {
        EXPECT_EQ(names.count(word), 1u) << word;
    }
    // Excluded words, upper-case names, one-letter strftime parts and small-letter function names.
    for (const char* word : {"day", "month", "as", "UPPER", "INTERVAL", "m", "d", "trim", "try_strptime"}) {
        EXPECT_EQ(names.count(word), 0u) << word;
    }
}

TEST(FormulaPlaceholderCatalog, WordsOfTemplatesSkipsFunctionCallsAndShortWords) {
    // "lower" is skipped as a call even with a blank before its bracket, "year" is an excluded
    // word, and "g" is too short. The set returns the rest sorted.
    EXPECT_EQ(FormulaPlaceholderCatalog::wordsOfTemplates({"lower (x1, ab) || cd_e + year", "f(g)"}),
              (std::set<std::string>{"ab", "cd_e", "x1"}));
}

TEST(FormulaPlaceholderCatalog, ListsUnresolvedWordsOutsideQuotes) {
    struct Case {
        std::string formula;
        Words expected;
    };
    // A doubled quote does not end a literal, so 'it''s' is skipped whole and firstString after it
    // is still found. Repeated words are listed once, in sorted order. Only whole words count, so
    // stringToConvertX and x_dateValue do not match.
    const std::vector<Case> cases = {
        {"UPPER(stringToConvert)", {"stringToConvert"}},
        {"UPPER('stringToConvert')", {}},
        {"'it''s' || firstString", {"firstString"}},
        {"SUBSTRING(stringToConvert, startPosition, numberOfCharacters) || stringToConvert",
         {"numberOfCharacters", "startPosition", "stringToConvert"}},
        {"UPPER(stringToConvertX) || x_dateValue", {}},
        {"UPPER(Name)", {}},
        {"trim(Name) || try_strptime(trim(Code), '%Y%m%d')", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormulaPlaceholderCatalog::listUnresolvedPlaceholders(c.formula), c.expected) << c.formula;
        EXPECT_EQ(FormulaPlaceholderCatalog::hasUnresolvedPlaceholders(c.formula), !c.expected.empty())
            << c.formula;
    }
    EXPECT_FALSE(FormulaPlaceholderCatalog::hasUnresolvedPlaceholders("   "));
}

TEST(FormulaPlaceholderCatalog, SpacesOutTemplates) {
    struct Case {
        std::string templateText;
        std::string expected;
    };
    // Blanks go only around placeholder words, and runs of blanks shrink to one, so "amountToAdd
    // DAY" keeps a single blank. Blanks at the ends shrink as well but are not removed.
    const std::vector<Case> cases = {
        {"UPPER(stringToConvert)", "UPPER( stringToConvert )"},
        {"SUBSTRING(stringToConvert, startPosition, numberOfCharacters)",
         "SUBSTRING( stringToConvert , startPosition , numberOfCharacters )"},
        {"DATE_ADD(dateValue, INTERVAL amountToAdd DAY)", "DATE_ADD( dateValue , INTERVAL amountToAdd DAY)"},
        {"  CURRENT_DATE  ", " CURRENT_DATE "},
        {"try_strptime(trim(dateText), '%Y%m%d')::DATE", "try_strptime(trim( dateText ), '%Y%m%d')::DATE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormulaPlaceholderCatalog::spacedFormula(c.templateText), c.expected) << c.templateText;
    }
}

TEST(FormulaPlaceholderCatalog, PatternListsLongestWordsFirst) {
    // Alternatives in a regular expression are tried from left to right, so a longer word has to
    // stand before a shorter one that begins it.
    const std::string pattern = FormulaPlaceholderCatalog::placeholderWordPattern();
    ASSERT_EQ(pattern.rfind("\\b(", 0), 0u);
    ASSERT_EQ(pattern.substr(pattern.size() - 3), ")\\b");
    std::vector<std::string> words;
    // Three characters are cut from each end, \b( and )\b, which leaves the words separated by
    // bars.
    std::string inner = pattern.substr(3, pattern.size() - 6);
    for (size_t start = 0, bar; start <= inner.size(); start = bar + 1) {
        // After the last word no bar is found, so bar becomes the full length, and the next start
        // lies past it and ends the loop.
        bar = std::min(inner.find('|', start), inner.size());
        words.push_back(inner.substr(start, bar - start));
    }
    EXPECT_EQ(std::set<std::string>(words.begin(), words.end()), FormulaPlaceholderCatalog::names());
    // Only lengths are compared, so words of equal length may stand in any order.
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end(),
                               [](const std::string& a, const std::string& b) { return a.size() > b.size(); }));
}

}  // namespace
}  // namespace fernhollow
