#include "core/field_propagation/output_field_rules.h"
#include "core/models/flatten_file_config.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using namespace output_rule_support;

namespace {

AclField keptField(const FieldList& input, const std::string& name) {
    return fieldOrPlaceholder(input, name, "Character", 10, 0);
}

}  // namespace

// The kept fields, the flattened field, then "<field>_Flatten" with the flattened field's layout,
// as the generated SELECT lists them (a name listed twice is renamed by the column naming, as the
// table gets it). Input fields that are neither kept nor flattened are not in the output. A
// configuration without a field to flatten copies the input.
FieldList calculateFlattenFileOutputFields(const AnalyticsTask& task, const FieldList& input) {
    if (task.inputData.empty()) return {};
    const FlattenFileConfig config = FlattenFileConfig::parse(task.inputData);
    const std::string& field = config.field;
    if (field.empty()) return input;

    FieldList output;
    for (const auto& other : config.otherFields) {
        if (!other.empty()) output.push_back(keptField(input, other));
    }
    AclField flattened = keptField(input, field);
    output.push_back(flattened);
    output.push_back(renamedCopy(flattened, field + "_Flatten"));
    return output;
}

}  // namespace fernhollow
