#include <unordered_set>

#include "core/field_propagation/output_field_rules.h"
#include "core/models/crosstab_config.h"

namespace fernhollow {

using namespace output_rule_support;

// The input fields named as row, column or value fields, in input order. The pivoted columns
// themselves come from the data's values and cannot be known before the statement runs.
FieldList calculateCrossTabOutputFields(const AnalyticsTask& task, const FieldList& input) {
    if (task.inputData.empty()) return {};
    const CrosstabConfig config = CrosstabConfig::parse(task.inputData);
    std::unordered_set<std::string> named(config.rowFields.begin(), config.rowFields.end());
    named.insert(config.columnFields.begin(), config.columnFields.end());
    for (auto& name : config.valueFieldNames()) named.insert(std::move(name));
    if (named.empty()) return {};
    FieldList output;
    for (const auto& field : input) {
        if (named.count(field.name) != 0) output.push_back(field);
    }
    return output;
}

}  // namespace fernhollow
