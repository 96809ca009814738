/*
 * Helpers that the output rules share: readers of a JSON configuration and builders of field
 * records. The readers turn an absent key or a value of the wrong type into an empty result, and
 * the builders return new records, leaving the input list unchanged.
 */
#include "core/field_propagation/output_field_rules.h"

namespace fernhollow::output_rule_support {

std::vector<std::string> listValue(const nlohmann::ordered_json& configuration, const char* key) {
    std::vector<std::string> values;
    if (!configuration.is_object()) return values;
    auto it = configuration.find(key);
    if (it == configuration.end() || !it->is_array()) return values;
    for (const auto& item : *it) {
        // Other items are skipped, since get<std::string> would throw on them: ["a", 3, "b"] gives
        // a and b.
        if (item.is_string()) values.push_back(item.get<std::string>());
    }
    return values;
}

std::string textValue(const nlohmann::ordered_json& configuration, const char* key) {
    if (!configuration.is_object()) return {};
    auto it = configuration.find(key);
    return it != configuration.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The pointer leads into the given list, so it must not outlive or survive a resize of that list.
const AclField* findField(const FieldList& fields, const std::string& name) {
    for (const auto& field : fields) {
        if (field.name == name) return &field;
    }
    return nullptr;
}

AclField fieldOrPlaceholder(const FieldList& fields, const std::string& name, const std::string& category, int length,
                            std::optional<int> decimals) {
    const AclField* field = findField(fields, name);
    // A field that is found keeps its own layout; the given one counts only for a missing name.
    return field != nullptr ? *field : AclField(name, category, 0, length, decimals);
}

AclField madeField(const std::string& name, const std::string& category, int length, std::optional<int> decimals) {
    return AclField(name, category, 0, length, decimals);
}

AclField renamedCopy(const AclField& source, const std::string& name) {
    return AclField(name, source.type, source.startPosition, source.length, source.decimals);
}

}  // namespace fernhollow::output_rule_support
