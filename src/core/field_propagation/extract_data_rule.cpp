// Extract Data and the kinds that pass their input through unchanged (Sort Data, Python).
#include <unordered_map>

#include "core/field_propagation/output_field_rules.h"
#include "core/models/config_text.h"

namespace fernhollow {

using namespace output_rule_support;

// The generated SELECT lists the selected names, trimmed, in selection order; so the fields come
// out in that order (not in input order). Names the input lacks are left out: the statement would
// fail on them, and no such column can exist.
FieldList calculateExtractDataOutputFields(const AnalyticsTask& task, const FieldList& input) {
    const auto configuration = task.getTaskConfiguration();
    const auto flag = configuration.contains("selectSpecificFields") ? configuration["selectSpecificFields"]
                                                                      : nlohmann::ordered_json();
    const bool selectSpecific = (flag.is_boolean() && flag.get<bool>()) || (flag.is_string() && flag == "true");
    const auto selection = listValue(configuration, "selectedFields");
    if (!selectSpecific || selection.empty()) return input;

    std::unordered_map<std::string, const AclField*> byName;
    byName.reserve(input.size() * 2);
    for (const auto& field : input) byName.try_emplace(field.name, &field);
    FieldList output;
    for (const auto& selected : selection) {
        auto it = byName.find(config_text::trim(selected));
        if (it != byName.end()) output.push_back(*it->second);
    }
    return output;
}

FieldList calculatePassThroughOutputFields(const AnalyticsTask&, const FieldList& input) {
    return input;
}

}  // namespace fernhollow
