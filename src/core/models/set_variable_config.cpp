/*
 * Turns the configuration text of a Set Variable task into entries and back. Parsing accepts a
 * JSON array or a single pair split at a bar, while serializing writes the array, so older text
 * changes form once it is saved again. Incomplete entries survive both directions, and isComplete
 * tells them apart.
 */
#include "core/models/set_variable_config.h"

#include <nlohmann/json.hpp>

#include "core/sql_utils/duckdb_literal_types.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

// A missing member and one without a text form both give "", so the entry is kept but counts as
// incomplete.
std::string memberText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return "";
    return config_text::jsonValueAsText(*it).value_or("");
}

}  // namespace

bool SetVariableEntry::isComplete() const { return !config_text::isBlank(name) && !config_text::isBlank(value); }

std::vector<SetVariableEntry> parseSetVariableConfig(std::string_view raw) {
    std::vector<SetVariableEntry> entries;
    const std::string text = config_text::trim(raw);
    if (text.empty()) return entries;
    if (text.front() == '[') {
        const auto decoded = config_text::tryParseJson(text);
        if (decoded && decoded->is_array()) {
            for (const auto& element : *decoded) {
                // Elements that are not objects are skipped without giving up the rest: [1,
                // {"name": "a"}] gives one entry with an empty value.
                if (!element.is_object()) continue;
                SetVariableEntry entry;
                entry.name = memberText(element, "name");
                entry.value = memberText(element, "value");
                const std::string type = config_text::trim(memberText(element, "dataType"));
                if (!type.empty()) entry.dataType = type;
                entries.push_back(std::move(entry));
            }
            return entries;
        }
    }
    SetVariableEntry entry;
    // Only the first bar separates, so "v|a|b" gives the name "v" and the value "a|b". Without a
    // bar, npos makes substr take the whole text as the name.
    const auto bar = text.find('|');
    entry.name = config_text::trim(text.substr(0, bar));
    if (bar != std::string::npos) entry.value = config_text::trim(text.substr(bar + 1));
    entries.push_back(std::move(entry));
    return entries;
}

std::string serializeSetVariableConfig(const std::vector<SetVariableEntry>& entries) {
    Json list = Json::array();
    for (const auto& e : entries) {
        Json object = Json::object();
        // Names and values read from JSON were not trimmed by the parser, so outer blanks
        // disappear here, on writing.
        object["name"] = config_text::trim(e.name);
        object["value"] = config_text::trim(e.value);
        const std::string type = config_text::trim(e.dataType.value_or(""));
        if (!type.empty()) object["dataType"] = type;
        list.push_back(std::move(object));
    }
    return config_text::dumpCompact(list);
}

std::optional<std::string> guessPropagatedDataTypeFromLiteral(std::string_view value) {
    // One rule for the whole program: the type inference of the variables owns it.
    return DuckDbLiteralTypes::guessPropagatedDataTypeFromLiteral(std::string(value));
}

}  // namespace fernhollow
