/*
 * Works out which piece of text before the cursor autocomplete should search for and later
 * replace. The brace form is tried first, then the plain word, and the start offset is derived
 * from whichever was found.
 */
#include "core/formula/formula_token_utils.h"

namespace fernhollow {
namespace {

bool isIdentifierChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
}

size_t identifierStartBefore(const std::string& text, size_t cursor) {
    size_t start = cursor;
    while (start > 0 && isIdentifierChar(text[start - 1])) --start;
    return start;
}

}  // namespace

std::optional<std::string> formulaVariableBraceTokenBeforeCursor(const std::string& text, size_t cursor) {
    if (cursor == 0 || cursor > text.size()) return std::nullopt;
    if (cursor >= 2 && text.compare(cursor - 2, 2, "}}") == 0) return std::nullopt;
    size_t start = identifierStartBefore(text, cursor);
    // With "{{task.na" and the cursor at 9, the identifier starts at 2 and the token includes both
    // braces. Directly after "{{" the identifier is empty and the token is just "{{".
    if (start < 2 || text.compare(start - 2, 2, "{{") != 0) return std::nullopt;
    return text.substr(start - 2, cursor - (start - 2));
}

std::optional<std::string> formulaTokenBeforeCursor(const std::string& text, size_t cursor) {
    if (auto brace = formulaVariableBraceTokenBeforeCursor(text, cursor)) return brace;
    if (cursor == 0 || cursor > text.size()) return std::nullopt;
    size_t start = identifierStartBefore(text, cursor);
    if (start == cursor) return std::nullopt;
    return text.substr(start, cursor - start);
}

std::optional<size_t> formulaTokenStartBeforeCursor(const std::string& text, size_t cursor) {
    auto token = formulaTokenBeforeCursor(text, cursor);
    if (!token) return std::nullopt;
    // For "1 + Amo" with the cursor at 7 the token has 3 bytes, so it starts at 4.
    return cursor - token->size();
}

}  // namespace fernhollow
