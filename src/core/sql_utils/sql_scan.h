#pragma once

#include <string>
#include <string_view>

namespace fernhollow {

// The index just past the literal or quoted identifier that starts at `start` (a ' or a ").
std::size_t skipSqlQuoted(std::string_view text, std::size_t start);

// When a literal or quoted identifier starts at i: appends it whole to out, moves i past it and
// returns true. Otherwise returns false and changes nothing.
bool copySqlQuotedRun(std::string_view text, std::size_t& i, std::string& out);

// ASCII letter, digit or "_": a word character of \b.
bool isSqlWordChar(char c);

}  // namespace fernhollow
