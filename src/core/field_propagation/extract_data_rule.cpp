// Extract Data and the kinds that pass their input through unchanged (Sort Data, Python).
#include <unordered_map>

#include "core/field_propagation/output_field_rules.h"
#include "core/utils/config_text.h"

namespace fernhollow {

// The selection is the configuration text's names (blank items dropped); an empty text selects
// every field. The generated SELECT lists the selected names, trimmed, in selection order, so
// the fields come out in that order (not in input order). Names the input lacks are left out:
// no such column can exist.
FieldList calculateExtractDataOutputFields(const AnalyticsTask& task, const FieldList& input) {
    const auto selection = config_text::nonBlankParts(task.inputData);
    if (selection.empty()) return input;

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
