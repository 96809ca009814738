#pragma once

#include <string>
#include <string_view>
#include <vector>

// Small text helpers of the SQL generators (the plain ones forward to config_text).
namespace fernhollow::gentext {

bool isBlankChar(char c);
std::string trim(std::string_view text);
bool isBlank(std::string_view text);
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);
// Splits at every occurrence of the delimiter; "" gives one empty part.
std::vector<std::string> split(std::string_view text, char delimiter);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
bool startsWith(std::string_view text, std::string_view prefix);
// Every backslash turned into "/".
std::string forwardSlashes(std::string_view path);
// The task's automatic table name: blanks, then every character outside [A-Za-z0-9_], become "_"
// (one "_" per character, not per byte).
std::string autoTaskTableName(std::string_view taskName);

}  // namespace fernhollow::gentext
