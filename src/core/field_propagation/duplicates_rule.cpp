#include <unordered_set>

#include "core/field_propagation/output_field_rules.h"
#include "core/models/duplicates_config.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using namespace output_rule_support;

namespace {

void addOnce(FieldList& output, std::unordered_set<std::string>& names, const FieldList& input, const std::string& name) {
    if (names.insert(name).second) output.push_back(fieldOrPlaceholder(input, name));
}

}  // namespace

// The columns of the generated statement. Legacy form: the key fields, then the other fields.
// Rules form: DuplicateGroup, MatchScore, the rule fields in rule order, then the other fields,
// each name once, then one score or result column per rule when asked for. A configuration the
// generator turns into a copy of the input (no key field, no rule, no exact rule without fuzzy
// ones) gives the input's fields.
FieldList calculateDuplicatesOutputFields(const AnalyticsTask& task, const FieldList& input) {
    if (config_text::isBlank(task.inputData)) return {};
    const DuplicatesConfig config = DuplicatesConfig::parse(task.inputData);
    FieldList output;
    std::unordered_set<std::string> names;

    if (!config.hasRuleSection) {
        if (config.duplicateDetectionFields.empty()) return input;
        for (const auto& name : config.duplicateDetectionFields) addOnce(output, names, input, name);
        for (const auto& name : config.additionalFields) addOnce(output, names, input, name);
        return output;
    }

    const auto rules = config.effectiveRules();
    bool anyExact = false;
    bool anyFuzzy = false;
    for (const auto& rule : rules) {
        const std::string type = DuplicateCompareType::normalize(rule.compareType);
        anyExact = anyExact || type == "exact";
        anyFuzzy = anyFuzzy || type == "fuzzy";
    }
    if (rules.empty() || (!anyExact && !anyFuzzy)) return input;

    output.push_back(madeField("DuplicateGroup", "Numeric", 10, 0));
    output.push_back(madeField("MatchScore", "Numeric", 12, 2));
    for (const auto& rule : rules) addOnce(output, names, input, rule.field);
    for (const auto& name : config.additionalFields) addOnce(output, names, input, name);
    for (const auto& column : config.fieldScoreColumnNames()) {
        if (config_text::endsWith(column, "_Result")) {
            output.push_back(madeField(column, "Character", 12, 0));
        } else {
            output.push_back(madeField(column, "Numeric", 12, 2));
        }
    }
    return output;
}

}  // namespace fernhollow
