/*
 * Converts Unpivot settings between their "|"-separated text and a struct, and derives the fields
 * that the task puts out. unpivotOutputFields starts from the parsed text, lets separate
 * configuration keys override it, then lists the detail fields, the attribute column and the value
 * column in that order. The value column's type comes from resolveValueField, which groups the
 * source types with unpivotTypeCategory.
 */
#include "core/models/unpivot_config.h"

#include <set>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// Only "0" and "false" switch a flag off. Any other text, even an empty part, counts as on.
bool readFlag(std::string_view part) {
    const std::string t = config_text::toLower(config_text::trim(part));
    return !(t == "0" || t == "false");
}

// Names must match exactly, including letter case, and the first match wins. The pointer refers
// into the given vector, so it is valid only while that vector stays unchanged.
const AclField* findField(const std::vector<AclField>& fields, const std::string& name) {
    for (const auto& f : fields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

// A value that is not an array gives an empty list, and elements that are not strings are skipped
// without an error.
std::vector<std::string> stringList(const nlohmann::ordered_json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const auto& v : value) {
        if (v.is_string()) out.push_back(v.get<std::string>());
    }
    return out;
}

}  // namespace

// Parts missing at the end keep the struct's defaults, so a text with only four parts leaves
// skipNulls and presort true.
UnpivotConfig UnpivotConfig::parse(std::string_view text) {
    UnpivotConfig config;
    if (text.empty()) return config;
    const auto parts = config_text::split(text, '|');
    if (!parts[0].empty()) config.detailFields = config_text::trimmedParts(parts[0]);
    if (parts.size() > 1 && !parts[1].empty()) config.unpivotFields = config_text::trimmedParts(parts[1]);
    if (parts.size() > 2) config.attributeColumn = config_text::trim(parts[2]);
    if (parts.size() > 3) config.valueColumn = config_text::trim(parts[3]);
    if (parts.size() > 4) config.skipNulls = readFlag(parts[4]);
    if (parts.size() > 5) config.presort = readFlag(parts[5]);
    return config;
}

std::string UnpivotConfig::encode() const {
    return config_text::join(detailFields, ",") + "|" + config_text::join(unpivotFields, ",") + "|" +
           config_text::trim(attributeColumn) + "|" + config_text::trim(valueColumn) + "|" + (skipNulls ? "1" : "0") +
           "|" + (presort ? "1" : "0");
}

bool UnpivotConfig::isComplete() const {
    const std::string a = config_text::trim(attributeColumn);
    const std::string v = config_text::trim(valueColumn);
    // DuckDB does not tell column names apart by letter case.
    return !detailFields.empty() && !unpivotFields.empty() && !a.empty() && !v.empty() &&
           !config_text::equalsIgnoreCase(a, v);
}

// The unpivoted columns end up in one column, so they need a common type. If the fields found fall
// into at most one known category, the first of them supplies type, length and decimals; otherwise
// the result is Character with length 50. For example, "Numeric" and "Integer" share the category
// Numeric and keep the first field's type, while "Numeric" and "Text" give Character.
AclField UnpivotConfig::resolveValueField(const std::vector<AclField>& inputFields) const {
    std::string name = config_text::trim(valueColumn);
    if (name.empty()) name = "Value";
    std::vector<const AclField*> found;
    for (const auto& u : unpivotFields) {
        if (const AclField* f = findField(inputFields, u)) found.push_back(f);
    }
    if (!found.empty()) {
        std::set<std::string> categories;
        for (const AclField* f : found) {
            const std::string c = unpivotTypeCategory(f->type);
            // Untyped fields do not count as a category of their own, so they cannot force the
            // Character fallback.
            if (c != "Unknown") categories.insert(c);
        }
        if (categories.size() <= 1) {
            const AclField& first = *found.front();
            return AclField(name, first.type.empty() ? "Character" : first.type, 0,
                            first.length > 0 ? first.length : 50, first.decimals);
        }
    }
    return AclField(name, "Character", 0, 50);
}

std::string unpivotTypeCategory(std::string_view type) {
    const std::string trimmed = config_text::trim(type);
    const std::string t = config_text::toLower(trimmed);
    auto has = [&t](const char* part) { return t.find(part) != std::string::npos; };
    if (t.empty()) return "Unknown";
    // The order of these tests matters. "Datetime" also contains "date", so it must be caught
    // before the plain date test, while "timestamp" lacks "date" and needs the exact comparison
    // below.
    if (has("date") && has("time")) return "Datetime";
    if (t == "datetime" || t == "timestamp") return "Datetime";
    if (has("date")) return "Date";
    if (has("logic") || t == "boolean" || t == "bool") return "Logical";
    if (has("num") || t == "print" || has("int") || has("double") || has("float") || has("decimal") || has("dec") ||
        t == "money" || t == "real" || t == "number") {
        return "Numeric";
    }
    if (has("char") || has("string") || has("text") || has("varchar") || t == "ascii") return "Character";
    // An unrecognised type is its own category, with its letter case kept.
    return trimmed;
}

std::optional<std::vector<AclField>> unpivotOutputFields(const std::vector<std::vector<AclField>>& inputFieldLists,
                                                         const nlohmann::ordered_json& configuration) {
    // No result means there is no input to work from, whereas the empty list returned further down
    // means the settings are incomplete.
    if (inputFieldLists.empty() || inputFieldLists.front().empty()) return std::nullopt;
    const auto& input = inputFieldLists.front();
    const std::string inputData =
        configuration.contains("inputData") && configuration["inputData"].is_string()
            ? configuration["inputData"].get<std::string>()
            : std::string();
    UnpivotConfig config = UnpivotConfig::parse(inputData);
    // A list key that is present replaces the parsed list even if it is not an array, which then
    // leaves the list empty. The two column names below are replaced only by strings.
    if (configuration.contains("detailFields")) config.detailFields = stringList(configuration["detailFields"]);
    if (configuration.contains("unpivotFields")) config.unpivotFields = stringList(configuration["unpivotFields"]);
    if (configuration.contains("attributeColumn") && configuration["attributeColumn"].is_string()) {
        config.attributeColumn = configuration["attributeColumn"].get<std::string>();
    }
    if (configuration.contains("valueColumn") && configuration["valueColumn"].is_string()) {
        config.valueColumn = configuration["valueColumn"].get<std::string>();
    }
    config.attributeColumn = config_text::trim(config.attributeColumn);
    config.valueColumn = config_text::trim(config.valueColumn);
    std::vector<AclField> out;
    if (config.detailFields.empty() || config.unpivotFields.empty() || config.attributeColumn.empty() ||
        config.valueColumn.empty()) {
        return out;
    }
    std::set<std::string> used;
    // The first field of a name wins. A detail field therefore takes precedence over an attribute
    // or value column with the same name.
    auto add = [&](AclField field) {
        if (used.insert(field.name).second) out.push_back(std::move(field));
    };
    for (const auto& d : config.detailFields) {
        if (const AclField* f = findField(input, d)) {
            add(AclField(f->name, f->type, f->startPosition, f->length, f->decimals));
        } else {
            // A detail field that the input lacks is still listed, with an empty type and zero
            // length, so the configured column does not vanish from the output.
            add(AclField(d, "", 0, 0));
        }
    }
    add(AclField(config.attributeColumn, "Character", 0, 50));
    add(config.resolveValueField(input));
    return out;
}

}  // namespace fernhollow
