#include "core/field_propagation/output_field_rules.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using namespace output_rule_support;

// The gap test selects g.gap_id, the gap side, then the input record; without a sequence field
// it writes an empty copy of the input.
FieldList calculateSequenceOutputFields(const AnalyticsTask& task, const FieldList& input) {
    const auto parts = config_text::split(task.inputData, '|');
    const auto fields = config_text::split(parts.front(), ',');
    if (config_text::trim(fields.front()).empty()) return input;
    FieldList output;
    output.reserve(input.size() + 2);
    output.push_back(madeField("gap_id", "Numeric", 10, 0));
    output.push_back(madeField("gap_side", "Numeric", 10, 0));
    output.insert(output.end(), input.begin(), input.end());
    return output;
}

}  // namespace fernhollow
