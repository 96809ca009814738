/*
 * Reads the input text of a Python task into a plug-in name, parameters, field mappings and
 * required inputs, and answers whether the result is complete. Text that starts with a brace is
 * tried as a JSON object first; anything else, malformed JSON included, becomes the plug-in name
 * as a whole. Names are trimmed on both sides while reading, which lets mappingsComplete compare
 * them exactly.
 */
#include "core/models/python_task_config.h"

#include <initializer_list>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

// The value of the first key whose value is present and not null.
const Json* firstPresent(const Json& object, std::initializer_list<const char*> keys) {
    // The order of the keys is their priority. A null moves on to the next spelling, but a value
    // of an unexpected type ends the search: with {"parameters": 5, "params": {}} the caller gets
    // 5, rejects it and keeps the default object.
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

std::string asTrimmedText(const Json& value) { return config_text::trim(config_text::jsonValueAsText(value).value_or("")); }

// Nulls and blank texts are dropped, so ["a ", null, ""] gives just "a".
std::vector<std::string> trimmedTextList(const Json& list) {
    std::vector<std::string> out;
    for (const auto& element : list) {
        if (element.is_null()) continue;
        std::string t = asTrimmedText(element);
        if (!t.empty()) out.push_back(std::move(t));
    }
    return out;
}

}  // namespace

bool PythonTaskConfig::isConfigured() const { return !config_text::isBlank(plugin); }

bool PythonTaskConfig::mappingsComplete() const {
    for (const auto& name : requiredInputs) {
        const auto it = fieldMappings.find(name);
        // An array of blanks is stored as an empty list, so an empty list must count as unmapped
        // too. Without required inputs the answer is true.
        if (it == fieldMappings.end() || it->second.empty()) return false;
    }
    return true;
}

PythonTaskConfig PythonTaskConfig::fromInputData(std::string_view raw) {
    PythonTaskConfig config;
    const std::string text = config_text::trim(raw);
    if (text.empty()) return config;
    if (text.front() == '{') {
        const auto decoded = config_text::tryParseJson(text);
        if (decoded && decoded->is_object()) {
            const Json& object = *decoded;
            if (const Json* v = firstPresent(object, {"plugin", "pluginKey"})) config.plugin = asTrimmedText(*v);
            if (const Json* v = firstPresent(object, {"parameters", "params"}); v && v->is_object()) config.parameters = *v;
            if (const Json* v = firstPresent(object, {"field_mappings", "fieldMappings", "mappings"}); v && v->is_object()) {
                for (const auto& [key, value] : v->items()) {
                    const std::string name = config_text::trim(key);
                    if (name.empty() || value.is_null()) continue;
                    if (value.is_array()) {
                        config.fieldMappings[name] = trimmedTextList(value);
                    } else {
                        // A single value is accepted as a list of one; a blank one adds no
                        // mapping.
                        std::string single = asTrimmedText(value);
                        if (!single.empty()) config.fieldMappings[name] = {single};
                    }
                }
            }
            if (const Json* v = firstPresent(object, {"required_inputs", "requiredInputs"}); v && v->is_array()) {
                config.requiredInputs = trimmedTextList(*v);
            }
            return config;
        }
    }
    config.plugin = text;
    return config;
}

}  // namespace fernhollow
