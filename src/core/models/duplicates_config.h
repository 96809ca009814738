#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/duplicate_field_rule.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// Configuration of a Duplicates task: key fields | additional fields [| DR | rules JSON].
struct DuplicatesConfig {
    std::vector<std::string> duplicateDetectionFields;
    std::vector<std::string> additionalFields;
    std::vector<DuplicateFieldRule> rules;
    bool includeFieldMatchScores = false;
    bool hasRuleSection = false;

    // Never fails; what cannot be read degrades to empty lists and false flags.
    static DuplicatesConfig parse(std::string_view text);
    // Always the rule form.
    std::string serialize() const;

    std::vector<DuplicateFieldRule> effectiveRules() const;
    std::vector<std::string> ruleFieldNames() const;
    std::vector<std::string> fieldScoreColumnNames() const;
};

bool isDuplicateDateFieldType(std::string_view type);
bool isDuplicateNumericFieldType(std::string_view type);

}  // namespace fernhollow
