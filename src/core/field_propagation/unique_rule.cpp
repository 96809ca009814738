#include "core/field_propagation/output_field_rules.h"
#include "core/models/unique_config.h"

namespace fernhollow {

using namespace output_rule_support;

// SELECT src.* plus the UniqueStatus tag; no key field, no statement.
FieldList calculateUniqueOutputFields(const AnalyticsTask& task, const FieldList& input) {
    if (!UniqueConfig::parse(task.inputData).isComplete()) return {};
    FieldList output = input;
    output.push_back(madeField("UniqueStatus", "Character", 20, std::nullopt));
    return output;
}

}  // namespace fernhollow
