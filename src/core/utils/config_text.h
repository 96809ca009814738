#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow::config_text {

// Shared helpers of the configuration text readers and writers.

bool isBlankChar(char c);
std::string trim(std::string_view text);
bool isBlank(std::string_view text);
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);

// Splits at every occurrence of the delimiter; "" gives one empty part.
std::vector<std::string> split(std::string_view text, char delimiter);
std::string join(const std::vector<std::string>& parts, std::string_view delimiter);
// Appends the item unless the list already holds it.
void appendOnce(std::vector<std::string>& list, std::string item);

// Field-list forms of a comma-separated text.
// Trimmed parts: every part trimmed, empty ones dropped.
std::vector<std::string> trimmedParts(std::string_view text, char delimiter = ',');
// Non-empty parts: parts of length above zero, kept as they are (blanks included).
std::vector<std::string> nonEmptyParts(std::string_view text, char delimiter = ',');
// Non-blank parts: parts that are non-empty after trimming, kept untrimmed.
std::vector<std::string> nonBlankParts(std::string_view text, char delimiter = ',');

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix);
// Every occurrence of `from` replaced by `to`, left to right, without rescanning inserted text.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// URI-component encoding: every UTF-8 byte other than ASCII letters, digits and - _ . ! ~ * ' ( )
// as "%" and two upper-case hex digits.
std::string encodeUriComponent(std::string_view text);
// The reverse; none when a "%" is not followed by two hex digits or the bytes are not UTF-8.
std::optional<std::string> decodeUriComponent(std::string_view text);

// Compact JSON as stored in configuration texts: no blanks, keys in insertion order, reals
// always with a decimal point, non-ASCII characters written as they are.
std::string dumpCompact(const nlohmann::ordered_json& value);
// Decodes a JSON text; none when it is not JSON.
std::optional<nlohmann::ordered_json> tryParseJson(std::string_view text);

// The JSON value as text the way the readers take it: a text as itself, a number in decimal,
// a bool as true/false; null gives none; arrays and objects their compact JSON.
std::optional<std::string> jsonValueAsText(const nlohmann::ordered_json& value);

}  // namespace fernhollow::config_text
