#include "core/field_propagation/output_field_rules.h"
#include "core/models/text_to_columns_config.h"

namespace fernhollow {

using namespace output_rule_support;

// SELECT src.* and the split columns; an incomplete configuration writes no statement.
FieldList calculateTextToColumnsOutputFields(const AnalyticsTask& task, const FieldList& input) {
    const TextToColumnsConfig config = TextToColumnsConfig::parse(task.inputData);
    if (!config.isComplete()) return {};
    FieldList output = input;
    if (config.splitToRows) {
        // The pieces take the source's place as text.
        for (auto& field : output) {
            if (field.name == config.sourceField) field = madeField(field.name, "Character", 255, std::nullopt);
        }
        return output;
    }
    for (const auto& name : config.outputColumnNames()) output.push_back(madeField(name, "Character", 255, std::nullopt));
    return output;
}

}  // namespace fernhollow
