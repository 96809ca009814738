/*
 * Reads texts out of JSON objects with one meaning for absence, and writes absent texts back as
 * null.
 */
#include "core/visualization/visualization_json_text.h"

namespace fernhollow::visualization_json {

std::optional<std::string> textForm(const nlohmann::ordered_json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return value.get<std::string>();
    // Arrays and objects also end up here and become their compact JSON text; the number 18
    // becomes "18".
    return value.dump();
}

std::optional<std::string> textOf(const nlohmann::ordered_json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : textForm(*found);
}

std::optional<std::string> firstText(const nlohmann::ordered_json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        // An empty string is a value and ends the search; a null does not.
        if (auto text = textOf(object, key)) return text;
    }
    return std::nullopt;
}

// The writing side of textOf: the null written for an absent text is read back as none.
nlohmann::ordered_json optionalText(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace fernhollow::visualization_json
