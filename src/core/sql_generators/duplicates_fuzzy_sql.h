#pragma once

#include <string>
#include <vector>

#include "core/models/duplicate_field_rule.h"

namespace fernhollow {

// The rules of a Duplicates task split by compare type, with the names the statement uses.
struct DuplicatesSqlPlan {
    std::vector<DuplicateFieldRule> rules;  // effective rules, in rule order
    std::vector<DuplicateFieldRule> exact;
    std::vector<DuplicateFieldRule> fuzzy;
    std::vector<DuplicateFieldRule> noMatch;
    std::vector<std::string> outputColumns;  // rule fields, then other fields, each once
    bool includeFieldMatchScores = false;
    std::string outputTable;  // quoted
    std::string inputTable;   // quoted
    bool highDetail = false;
};

// The fuzzy form: blocked candidate pairs, per-rule scores, transitive groups.
std::string buildFuzzyDuplicatesSql(const DuplicatesSqlPlan& plan);

// Similarity of fuzzy rule i between the value columns of two record aliases, 0.0..1.0.
std::string fuzzyFieldScoreSql(const std::string& x, const std::string& y, size_t i, const DuplicateFuzzyOptions& options);

// The normalisation expression of a string rule over a quoted field.
std::string normalizeDuplicateValueSql(const std::string& quotedField, const DuplicateFuzzyOptions& options);

}  // namespace fernhollow
