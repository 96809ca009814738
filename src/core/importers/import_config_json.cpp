/*
 * Turns the JSON of a saved wizard configuration into per-column lists, and writes the source
 * names back. parseConfigObject yields the object that the other readers look keys up in. A value
 * of the wrong kind mostly throws JsonTypeError, while an absent or null optional key gives a
 * default or no value. Names and types have to be read before formats and decimals, whose defaults
 * depend on them.
 */
#include "core/importers/import_config_json.h"

#include <cmath>
#include <limits>

#include <algorithm>
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/json_reading.h"

namespace fernhollow::import_config_json {

namespace {
std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }
}  // namespace

nlohmann::ordered_json parseConfigObject(const std::string& text, const std::string& kind) {
    // Malformed text throws nlohmann's own parse_error here; valid JSON such as "[]" gets past
    // this and fails the object check.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(text);
    if (!json.is_object()) throw JsonTypeError(kind + " import configuration is not a JSON object");
    return json;
}

// An empty array returns an empty list, not nullopt, so a caller's value_or default does not
// replace it.
std::optional<std::vector<std::string>> optionalStringList(const nlohmann::ordered_json& object, std::string_view key) {
    const auto found = object.find(std::string(key));
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_array()) throw JsonTypeError(quoted(key) + " is not a list of texts");
    std::vector<std::string> out;
    for (const auto& element : *found) {
        if (!element.is_string()) throw JsonTypeError(quoted(key) + " holds a value that is not a text");
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::vector<std::string> requireStringList(const nlohmann::ordered_json& object, std::string_view key) {
    auto list = optionalStringList(object, key);
    // An explicit null is reported as missing too; an empty list passes.
    if (!list) throw JsonTypeError(quoted(key) + " is missing");
    return *list;
}

std::optional<int> truncatedInt(const nlohmann::ordered_json& object, std::string_view key) {
    const auto found = object.find(std::string(key));
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_number()) throw JsonTypeError(quoted(key) + " is not a number");
    const double value = std::trunc(found->get<double>());
    // Checked before the cast, since converting an out-of-range double to int is undefined. The
    // negated form also rejects NaN.
    if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()))
        throw JsonTypeError(quoted(key) + " is out of range");
    return static_cast<int>(value);
}

std::vector<std::string> formatIdsOrBlank(const nlohmann::ordered_json& object, std::string_view key, std::size_t count) {
    const auto found = object.find(std::string(key));
    if (found == object.end() || found->is_null()) return std::vector<std::string>(count);
    // The stored length may differ from `count`, so readers must check the index.
    return storedFormatIds(*found);
}

std::vector<int> defaultColumnDecimals(const std::vector<std::string>& columnNames,
                                       const std::vector<std::string>& columnTypes) {
    std::vector<int> out;
    for (std::size_t i = 0; i < columnNames.size(); ++i) {
        // A column without a type counts as not numeric and gets 0.
        out.push_back(i < columnTypes.size() && columnTypes[i] == "numeric" ? 2 : 0);
    }
    return out;
}

std::vector<int> storedColumnDecimals(const nlohmann::ordered_json& array, const std::vector<std::string>& columnNames,
                                      const std::vector<std::string>& columnTypes) {
    if (!array.is_array()) throw JsonTypeError("\"columnDecimals\" is not a list");
    std::vector<int> out;
    // Going over the names gives one entry per column: [5] for numeric, string, numeric becomes 5,
    // 0, 2.
    for (std::size_t i = 0; i < columnNames.size(); ++i) {
        if (i >= array.size()) {
            out.push_back(i < columnTypes.size() && columnTypes[i] == "numeric" ? 2 : 0);
        } else if (array[i].is_null()) {
            // Null gives 2 whatever the column's type, unlike a missing position.
            out.push_back(2);
        } else if (array[i].is_number()) {
            const double value = std::trunc(array[i].get<double>());
            // Clamped while still a double, so a huge number cannot overflow the cast; 2.9 gives 2
            // and -3 gives 0.
            out.push_back(static_cast<int>(std::clamp(value, 0.0, static_cast<double>(kMostCsvDecimals))));
        } else {
            throw JsonTypeError("\"columnDecimals\" holds a value that is not a number");
        }
    }
    return out;
}

std::vector<std::string> storedFormatIds(const nlohmann::ordered_json& array) {
    if (!array.is_array()) throw JsonTypeError("a format list is not a list");
    std::vector<std::string> out;
    for (const auto& element : array) {
        if (element.is_null()) {
            // A blank holds the place, so later formats stay with their columns.
            out.emplace_back();
        } else if (element.is_string()) {
            out.push_back(element.get<std::string>());
        } else {
            // Other kinds are kept as their JSON text, so the number 5 becomes "5" instead of
            // failing the load.
            out.push_back(element.dump());
        }
    }
    return out;
}

void writeColumnSourceNames(nlohmann::ordered_json& json, const std::vector<std::string>& sourceNames) {
    // One non-empty name stores the whole list, blanks included, which keeps positions matched to
    // columns.
    if (std::any_of(sourceNames.begin(), sourceNames.end(), [](const std::string& name) { return !name.empty(); }))
        json["columnSourceNames"] = sourceNames;
}

std::vector<std::string> readColumnSourceNames(const nlohmann::ordered_json& object) {
    return optionalStringList(object, "columnSourceNames").value_or(std::vector<std::string>{});
}

}  // namespace fernhollow::import_config_json
