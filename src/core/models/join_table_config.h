#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// Fuzzy match method ids with labels and help texts, shared with the Duplicates rules editor.
struct FuzzyMatchMethod {
    static std::string normalize(const std::optional<std::string>& value);
    static std::string displayLabel(const std::optional<std::string>& method);
    static std::string displayHint(const std::optional<std::string>& method);
    static std::vector<std::string> dropdownMethods(const std::optional<std::string>& currentMethod);
};

struct FuzzyMatchStrength {
    static std::string normalize(const std::optional<std::string>& value);
    static double thresholdFor(const std::optional<std::string>& strength,
                               std::optional<double> customThreshold = std::nullopt);
};

struct JoinConditionOperator {
    static std::string normalize(const std::optional<std::string>& value);
};

struct FuzzyMatchConfig {
    std::string method = "jaro_winkler";
    std::string strength = "recommended";
    double threshold = 0.9;
    bool ignoreCase = true;
    bool trimSpaces = true;
    bool includeMatchScore = false;

    // Absent or empty object: the defaults. Throws JsonTypeError on a value of the wrong type.
    static FuzzyMatchConfig fromJson(const std::optional<nlohmann::ordered_json>& object);
    nlohmann::ordered_json toJson() const;

    struct Changes {
        std::optional<std::string> method{};
        std::optional<std::string> strength{};
        std::optional<double> threshold{};
        std::optional<bool> ignoreCase{};
        std::optional<bool> trimSpaces{};
        std::optional<bool> includeMatchScore{};
    };
    FuzzyMatchConfig copyWith(const Changes& changes) const;

    bool operator==(const FuzzyMatchConfig&) const = default;
};

struct JoinCondition {
    std::string left;
    std::string op = "=";
    std::string right;
    std::optional<FuzzyMatchConfig> fuzzy;

    // Throws JsonTypeError when "left", "op" or "right" is present but not a text.
    static JoinCondition fromJson(const nlohmann::ordered_json& object);
    nlohmann::ordered_json toJson() const;
    // op "=" and both sides simple identifiers.
    bool isBasicFieldEquality() const;

    bool operator==(const JoinCondition&) const = default;
};

enum class JoinConditionMode { basic, advanced };

// Configuration of a Join Table task: seven parts joined by "|", then optionally "JC1" and a
// compact JSON object with the mode and the conditions.
struct JoinTableConfig {
    std::string primaryKeys;
    std::string secondaryKeys;
    std::string joinType = "INNER";
    std::string primaryTaskId;
    std::string secondaryTaskId;
    std::string primaryFields;
    std::string secondaryFields;
    JoinConditionMode mode = JoinConditionMode::basic;
    std::vector<JoinCondition> conditions;

    // None for an empty text and for a short text that matches no legacy form. Never throws.
    static std::optional<JoinTableConfig> parse(std::string_view text);
    std::string serialize() const;

    std::vector<JoinCondition> basicEqualityPairs() const;
    bool hasExplicitConditions() const { return !conditions.empty(); }
    bool hasFieldSelection() const { return !primaryFields.empty() || !secondaryFields.empty(); }

    // (primary keys, secondary keys) from the conditions that are basic field equalities.
    static std::pair<std::string, std::string> keysFromConditions(const std::vector<JoinCondition>& conditions);
};

bool joinHasFuzzyWithoutEquality(const std::vector<JoinCondition>& conditions);
// "MatchScore", "MatchScore2", ... for each fuzzy condition that asks for a score.
std::vector<std::string> fuzzyMatchScoreFieldNames(const std::vector<JoinCondition>& conditions);
// The expression without its side prefixes ("Primary.", "Secondary.", "p.", "s.", any case).
std::string withoutJoinSidePrefixes(const std::string& expression);

}  // namespace fernhollow
