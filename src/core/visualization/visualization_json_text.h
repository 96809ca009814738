#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The lenient readers of the chart JSON: a missing key and a null value read alike, and a value
// where a text is expected is read as its text form.
namespace fernhollow::visualization_json {

// Strings as they are; numbers and booleans as their JSON text; none for null.
std::optional<std::string> textForm(const nlohmann::ordered_json& value);
// The text form of the key's value; none when the key is missing or null (or no object).
std::optional<std::string> textOf(const nlohmann::ordered_json& object, const char* key);
// The first of the keys that has a value.
std::optional<std::string> firstText(const nlohmann::ordered_json& object, std::initializer_list<const char*> keys);
nlohmann::ordered_json optionalText(const std::optional<std::string>& value);

}  // namespace fernhollow::visualization_json
