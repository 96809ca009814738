#include <unordered_set>

#include "core/field_propagation/output_field_rules.h"

namespace fernhollow {

using namespace output_rule_support;

// The input fields named as row, column or value fields, in input order. The pivoted columns
// themselves come from the data's values and cannot be known before the statement runs.
FieldList calculateCrossTabOutputFields(const AnalyticsTask& task, const FieldList& input) {
    const auto configuration = task.getTaskConfiguration();
    std::unordered_set<std::string> named;
    for (const char* key : {"rowFields", "columnFields", "subtotalFields"}) {
        for (auto& name : listValue(configuration, key)) named.insert(std::move(name));
    }
    if (named.empty()) return {};
    FieldList output;
    for (const auto& field : input) {
        if (named.count(field.name) != 0) output.push_back(field);
    }
    return output;
}

}  // namespace fernhollow
