#include <unordered_set>

#include "core/field_propagation/output_field_rules.h"
#include "core/models/unpivot_config.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using namespace output_rule_support;

// Detail fields, then the attribute column, then the value column typed from the unpivoted
// fields (the configuration's own value-field rule, which the generator's type test shares).
FieldList calculateUnpivotOutputFields(const AnalyticsTask& task, const FieldList& input) {
    const UnpivotConfig config = UnpivotConfig::parse(task.inputData);
    if (!config.isComplete()) return {};

    FieldList output;
    std::unordered_set<std::string> names;
    for (const auto& name : config.detailFields) {
        if (!names.insert(name).second) continue;
        output.push_back(fieldOrPlaceholder(input, name));
    }
    const std::string attribute = config_text::trim(config.attributeColumn);
    if (names.insert(attribute).second) output.push_back(madeField(attribute, "Character", 50, std::nullopt));
    AclField value = config.resolveValueField(input);
    if (names.insert(value.name).second) output.push_back(std::move(value));
    return output;
}

}  // namespace fernhollow
