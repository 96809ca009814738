/*
 * Finds the descriptive parameter words in the function templates and uses them to spot or set
 * apart those words in a formula. names() collects them from the help catalogue on first use, and
 * the pattern, the search for unresolved words and the spacing all rely on that one set. They
 * split text with the same word scan, so a word counts only when the whole run equals it.
 */
#include "core/formula/formula_placeholder_catalog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "core/formula/duckdb_formula_help_catalog.h"

namespace fernhollow {
namespace {

// Type names and date parts that templates spell in small letters but users keep.
constexpr std::array<std::string_view, 11> kExcludedWords = {
    "as", "day", "month", "year", "double", "bigint", "varchar", "timestamp", "numeric", "real",
    "boolean"};

bool isPlaceholderWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

struct WordRun {
    size_t start;
    size_t length;
};

// Maximal runs of word characters, left to right.
template <typename Visit>
void forEachWordRun(const std::string& text, Visit visit) {
    // The index moves past a whole run before the next visit, so a longer word is never reported
    // in pieces. Bytes outside ASCII end a run.
    size_t i = 0;
    while (i < text.size()) {
        if (!isPlaceholderWordChar(text[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && isPlaceholderWordChar(text[i])) ++i;
        visit(WordRun{start, i - start});
    }
}

// Blanks and tabs before the parenthesis are skipped, so "trim (" is recognised as a call just
// like "trim(".
bool isFollowedByOpeningParenthesis(const std::string& text, size_t end) {
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
    return end < text.size() && text[end] == '(';
}

std::vector<std::string> wordsLongestFirst(const std::set<std::string>& words) {
    std::vector<std::string> sorted(words.begin(), words.end());
    // The set delivers the words in character-code order, and the stable sort keeps that order
    // among words of equal length, so the pattern text comes out the same each time.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return sorted;
}

}  // namespace

std::set<std::string> FormulaPlaceholderCatalog::wordsOfTemplates(
    const std::vector<std::string>& templates) {
    std::set<std::string> words;
    for (const auto& text : templates) {
        forEachWordRun(text, [&](WordRun run) {
            char first = text[run.start];
            // Words starting with a capital, a digit or "_" are not parameters, nor are single
            // letters: UPPER and x are both passed over.
            if (first < 'a' || first > 'z' || run.length < 2) return;
            // A small-letter function name (trim, try_strptime) is something users keep.
            if (isFollowedByOpeningParenthesis(text, run.start + run.length)) return;
            std::string word = text.substr(run.start, run.length);
            // The comparison takes the whole word in exact case, so "day" is left out while a word
            // like "dayCount" would still be collected.
            if (std::find(kExcludedWords.begin(), kExcludedWords.end(), word) != kExcludedWords.end()) {
                return;
            }
            words.insert(std::move(word));
        });
    }
    return words;
}

const std::set<std::string>& FormulaPlaceholderCatalog::names() {
    // Initialised on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::set<std::string> words = [] {
        std::vector<std::string> templates;
        for (const auto& entry : duckDbFormulaHelpEntries()) templates.push_back(entry.templateText);
        return wordsOfTemplates(templates);
    }();
    return words;
}

std::string FormulaPlaceholderCatalog::placeholderWordPattern() {
    const auto& words = names();
    // This pattern can never match. An empty alternation would instead match the empty text at
    // each word boundary.
    if (words.empty()) return "(?!x)x";
    // The words are plain identifiers, so they need no escaping.
    std::string alternatives;
    for (const auto& word : wordsLongestFirst(words)) {
        if (!alternatives.empty()) alternatives += '|';
        alternatives += word;
    }
    return "\\b(" + alternatives + ")\\b";
}

std::vector<std::string> FormulaPlaceholderCatalog::listUnresolvedPlaceholders(
    const std::string& formula) {
    const auto& words = names();
    std::set<std::string> found;
    size_t quotesBefore = 0;
    size_t counted = 0;
    forEachWordRun(formula, [&](WordRun run) {
        // Adds only the quotes since the previous word, so the formula is scanned once; a word
        // holds no quotes, so none is missed. An odd count means an open string. A doubled quote
        // adds two and keeps the parity: in 'it''s dateValue' three quotes precede dateValue,
        // which is therefore skipped.
        quotesBefore += static_cast<size_t>(
            std::count(formula.begin() + static_cast<long>(counted),
                       formula.begin() + static_cast<long>(run.start), '\''));
        counted = run.start;
        if (quotesBefore % 2 != 0) return;  // inside a quoted string
        std::string word = formula.substr(run.start, run.length);
        if (words.count(word) != 0) found.insert(std::move(word));
    });
    return {found.begin(), found.end()};
}

bool FormulaPlaceholderCatalog::hasUnresolvedPlaceholders(const std::string& formula) {
    bool blank = std::all_of(formula.begin(), formula.end(),
                             [](unsigned char c) { return std::isspace(c) != 0; });
    return !blank && !listUnresolvedPlaceholders(formula).empty();
}

// Each parameter word gets a blank on both sides first, which can double blanks already there; the
// second loop reduces them. With num and digits as parameter words, F(num, digits) first becomes
// "F( num ,  digits )" and then "F( num , digits )".
std::string FormulaPlaceholderCatalog::spacedFormula(const std::string& templateText) {
    const auto& words = names();
    std::string spaced;
    size_t copied = 0;
    forEachWordRun(templateText, [&](WordRun run) {
        std::string word = templateText.substr(run.start, run.length);
        if (words.count(word) == 0) return;
        spaced.append(templateText, copied, run.start - copied);
        spaced += ' ';
        spaced += word;
        spaced += ' ';
        copied = run.start + run.length;
    });
    // Copies what follows the last parameter word, or the whole template when it has none.
    spaced.append(templateText, copied, std::string::npos);

    std::string collapsed;
    collapsed.reserve(spaced.size());
    for (char c : spaced) {
        if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
        collapsed += c;
    }
    return collapsed;
}

}  // namespace fernhollow
