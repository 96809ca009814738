#include <algorithm>

#include "core/field_propagation/output_field_rules.h"
#include "core/models/find_replace_config.h"

namespace fernhollow {

// The task model's Find and Replace fields, laid out as the generated statement lays them out:
// in replace mode the rewritten field moves to the last column. While the rule cannot compute
// yet (an input without fields), the outputs stay as they are.
FieldList calculateFindReplaceOutputFields(const AnalyticsTask& task, const FieldList&) {
    auto output = findReplaceOutputFields(task.inputFieldLists, task.getTaskConfiguration());
    if (!output) return task.outputFieldList;
    const FindReplaceConfig config = FindReplaceConfig::parse(task.inputData);
    if (config.replaceMode == FindReplaceReplaceMode::replaceText) {
        std::stable_partition(output->begin(), output->end(),
                              [&](const AclField& field) { return field.name != config.findWithinField; });
    }
    return std::move(*output);
}

}  // namespace fernhollow
