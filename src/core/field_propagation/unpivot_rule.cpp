#include <unordered_set>

#include "core/field_propagation/output_field_rules.h"
#include "core/models/config_text.h"

namespace fernhollow {

using namespace output_rule_support;

namespace {

enum class ValueClass { numeric, date, character };

ValueClass classify(const std::string& type) {
    const std::string t = config_text::toLower(config_text::trim(type));
    for (const char* word : {"num", "int", "double", "float", "decimal"}) {
        if (t.find(word) != std::string::npos) return ValueClass::numeric;
    }
    if (t == "print") return ValueClass::numeric;
    if (t.find("date") != std::string::npos) return ValueClass::date;
    return ValueClass::character;
}

}  // namespace

// Detail fields, then the attribute column, then the value column typed from the unpivoted fields.
FieldList calculateUnpivotOutputFields(const AnalyticsTask& task, const FieldList& input) {
    const auto configuration = task.getTaskConfiguration();
    const auto details = listValue(configuration, "detailFields");
    const auto unpivoted = listValue(configuration, "unpivotFields");
    const std::string attribute = config_text::trim(textValue(configuration, "attributeColumn"));
    const std::string value = config_text::trim(textValue(configuration, "valueColumn"));
    if (details.empty() || unpivoted.empty() || attribute.empty() || value.empty()) return {};

    FieldList output;
    std::unordered_set<std::string> names;
    for (const auto& name : details) {
        if (!names.insert(name).second) continue;
        const AclField* field = findField(input, name);
        output.push_back(field != nullptr ? *field : AclField(name, "", 0, 0));
    }
    if (names.insert(attribute).second) output.push_back(madeField(attribute, "Character", 50, std::nullopt));

    std::vector<const AclField*> found;
    for (const auto& name : unpivoted) {
        if (const AclField* field = findField(input, name)) found.push_back(field);
    }
    bool oneClass = !found.empty();
    for (const AclField* field : found) oneClass = oneClass && classify(field->type) == classify(found[0]->type);
    if (names.insert(value).second) {
        if (oneClass) {
            const AclField& first = *found[0];
            output.push_back(madeField(value, first.type.empty() ? "Character" : first.type,
                                       first.length < 1 ? 50 : first.length, first.decimals));
        } else {
            output.push_back(madeField(value, "Character", 50, std::nullopt));
        }
    }
    return output;
}

}  // namespace fernhollow
