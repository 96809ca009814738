#pragma once

#include <string>
#include <string_view>

// Small ASCII text helpers shared by the variable and placeholder code.
namespace fernhollow::variable_text {

std::string trim(std::string_view text);
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);
bool isBlank(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool endsWithIgnoreCase(std::string_view text, std::string_view suffix);
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool contains(std::string_view text, std::string_view part);
// Every occurrence of `from` replaced by `to`, left to right, without rescanning inserted text.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// A name that DuckDB lists in double quotes ("a""b") loses them, doubled quotes made single.
std::string unquoteListedName(std::string_view trimmedName);

}  // namespace fernhollow::variable_text
