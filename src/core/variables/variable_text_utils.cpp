/*
 * Trims, folds case, compares, searches and replaces text one byte at a time, returning new
 * strings and leaving the input views alone. The case-insensitive prefix and suffix tests check
 * the length first and then compare a slice through equalsIgnoreCase, which shares its folding
 * with toLower. unquoteListedName builds on replaceAll and expects a name that is already trimmed.
 */
#include "core/variables/variable_text_utils.h"

#include <algorithm>
#include <cctype>

namespace fernhollow::variable_text {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// std::tolower is undefined for negative values other than EOF, so a byte above 127, negative
// where char is signed, must become unsigned first.
char lowerChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string trim(std::string_view text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && isSpace(text[start])) ++start;
    while (end > start && isSpace(text[end - 1])) --end;
    return std::string(text.substr(start, end - start));
}

std::string toLower(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lowerChar);
    return lowered;
}

std::string toUpper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return upper;
}

// Empty text counts as blank too, since all_of holds over an empty range.
bool isBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), isSpace); }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerChar(x) == lowerChar(y); });
}

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty pattern would match at every position without moving it forward, so the loop would
    // never end.
    if (from.empty()) return std::string(text);
    std::string result;
    size_t position = 0;
    while (true) {
        size_t found = text.find(from, position);
        if (found == std::string_view::npos) break;
        result.append(text, position, found - position);
        result.append(to);
        // Continuing behind the match keeps matches from overlapping: replacing "aa" by "b" in
        // "aaa" gives "ba".
        position = found + from.size();
    }
    result.append(text, position, std::string_view::npos);
    return result;
}

std::string unquoteListedName(std::string_view trimmedName) {
    // The length test keeps a lone quote character from serving as both opening and closing quote.
    if (trimmedName.size() >= 2 && trimmedName.front() == '"' && trimmedName.back() == '"') {
        return replaceAll(trimmedName.substr(1, trimmedName.size() - 2), "\"\"", "\"");
    }
    return std::string(trimmedName);
}

}  // namespace fernhollow::variable_text
