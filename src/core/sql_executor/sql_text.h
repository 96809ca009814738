#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/utils/config_text.h"

// Small text helpers shared by the executor's files: line splitting and trimming the way the
// statement splitter and the interpreter see SQL text.
namespace fernhollow::sql_text {

using config_text::startsWith;
using config_text::startsWithIgnoreCase;
using config_text::toLower;
using config_text::toUpper;
using config_text::trim;

inline bool isSpace(char c) { return config_text::isBlankChar(c); }
std::string trimLeft(std::string_view text);
std::string trimRight(std::string_view text);
bool containsIgnoreCase(std::string_view text, std::string_view part);

// Splits at "\n", dropping one "\r" before each line feed: a lone carriage return ends no line.
std::vector<std::string> splitLines(std::string_view text);
std::string joinLines(const std::vector<std::string>& lines, std::size_t from = 0,
                      std::size_t to = static_cast<std::size_t>(-1));

bool isBlankLine(std::string_view line);
// A line whose trimmed text begins with "--".
bool isCommentLine(std::string_view line);

// Doubles every single quote: the text of a SQL string literal without its quotes.
std::string escapeSingleQuotes(std::string_view text);

// Replaces line feeds (and carriage returns) by spaces and keeps the first `limit` characters.
std::string oneLinePreview(std::string_view text, std::size_t limit);

}  // namespace fernhollow::sql_text
