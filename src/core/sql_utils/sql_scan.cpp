/*
 * Finds where quoted SQL text ends, so that callers can scan SQL without changing what stands
 * inside quotes.
 */
#include "core/sql_utils/sql_scan.h"

namespace fernhollow {

std::size_t skipSqlQuoted(std::string_view text, std::size_t start) {
    const char quote = text[start];
    std::size_t i = start + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            // A doubled quote is content, not the end: in 'it''s' the two middle quotes are passed
            // together.
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed quote runs to the end of the text, so a caller's loop still moves forward.
    return text.size();
}

bool copySqlQuotedRun(std::string_view text, std::size_t& i, std::string& out) {
    if (text[i] != '\'' && text[i] != '"') return false;
    const std::size_t end = skipSqlQuoted(text, i);
    out.append(text.substr(i, end - i));
    i = end;
    return true;
}

bool isSqlWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace fernhollow
