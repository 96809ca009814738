/*
 * Small text helpers that the splitter and the tracker share for looking at SQL line by line. They
 * take views and return new strings, so results do not depend on the input staying alive.
 * splitLines and joinLines are counterparts, except that "\r\n" comes back as "\n".
 */
#include "core/sql_executor/sql_text.h"

#include <algorithm>
#include <cctype>

namespace fernhollow::sql_text {

std::string trimLeft(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin])) ++begin;
    return std::string(text.substr(begin));
}

std::string trimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1])) --end;
    return std::string(text.substr(0, end));
}

// An empty part is found in every text.
bool containsIgnoreCase(std::string_view text, std::string_view part) {
    return toLower(text).find(toLower(part)) != std::string::npos;
}

// There is always at least one line: empty text gives one empty line, and "a\r\nb\n" gives "a",
// "b" and "".
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        std::size_t end = feed;
        if (end > start && text[end - 1] == '\r') --end;
        lines.emplace_back(text.substr(start, end - start));
        start = feed + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string out;
    // A range past the end is cut to the list, and a start at or beyond it gives an empty string.
    to = std::min(to, lines.size());
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += '\n';
        out += lines[i];
    }
    return out;
}

bool isBlankLine(std::string_view line) { return trim(line).empty(); }

// Indented comments count; code followed by "--" does not.
bool isCommentLine(std::string_view line) { return startsWith(trim(line), "--"); }

// Doubles quotes, as in it''s, but the caller adds the enclosing ones.
std::string escapeSingleQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

std::string oneLinePreview(std::string_view text, std::size_t limit) {
    // Cutting first keeps the replacement within the limit; each line break character becomes one
    // space.
    std::string out(text.substr(0, std::min(limit, text.size())));
    std::replace(out.begin(), out.end(), '\n', ' ');
    std::replace(out.begin(), out.end(), '\r', ' ');
    return out;
}

}  // namespace fernhollow::sql_text
