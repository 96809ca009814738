#pragma once

#include <string_view>
#include <vector>

namespace fernhollow {

// Which characters of a SQL text lie inside a single-quoted string literal or a double-quoted
// identifier (the quote characters included). A doubled quote inside stands for one and does not
// close it; an unclosed literal or identifier runs to the end.
std::vector<bool> sqlQuotedMask(std::string_view text);

// The index just past the literal or quoted identifier that starts at `start` (a ' or a ").
std::size_t skipSqlQuoted(std::string_view text, std::size_t start);

// ASCII letter, digit or "_": a word character of \b.
bool isSqlWordChar(char c);

}  // namespace fernhollow
