#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

// How one field of two records is compared by a Duplicates rule: "exact", "no_match", "fuzzy".
struct DuplicateCompareType {
    static std::string normalize(const std::optional<std::string>& value);
};

// Fuzzy methods: six string methods, "numeric_abs", "numeric_pct" and "date_within_days".
struct DuplicateFuzzyMethod {
    static std::string normalize(const std::optional<std::string>& value);
    static bool isDateMethod(const std::optional<std::string>& value);
    static bool isNumericMethod(const std::optional<std::string>& value);
    static bool isNonStringMethod(const std::optional<std::string>& value);
};

// The fuzzy settings of a rule. Every field keeps its value whatever the method, so switching the
// method back and forth in the editor loses nothing.
struct DuplicateFuzzyOptions {
    std::string method = "jaro_winkler";
    std::int64_t minMatchPercent = 90;
    double withinAbs = 1.0;
    double withinPercent = 1.0;
    std::int64_t withinDays = 1;
    bool ignoreCase = true;
    bool trimSpaces = true;
    bool ignoreRepeatedSpaces = true;
    bool ignorePunctuation = true;
    bool ignoreCompanySuffixes = false;

    // The shared all-defaults value.
    static const DuplicateFuzzyOptions& defaults();

    // Absent or empty object: the defaults. Numbers are rounded/clamped, the method normalised.
    // A value of the wrong JSON type throws JsonTypeError.
    static DuplicateFuzzyOptions fromJson(const std::optional<nlohmann::ordered_json>& object);
    nlohmann::ordered_json toJson() const;

    struct Changes {
        std::optional<std::string> method{};
        std::optional<std::int64_t> minMatchPercent{};
        std::optional<double> withinAbs{};
        std::optional<double> withinPercent{};
        std::optional<std::int64_t> withinDays{};
        std::optional<bool> ignoreCase{};
        std::optional<bool> trimSpaces{};
        std::optional<bool> ignoreRepeatedSpaces{};
        std::optional<bool> ignorePunctuation{};
        std::optional<bool> ignoreCompanySuffixes{};
    };
    // The given fields replaced, then normalised and clamped.
    DuplicateFuzzyOptions copyWith(const Changes& changes) const;

    bool operator==(const DuplicateFuzzyOptions&) const = default;
};

// One per-field rule of a Duplicates task.
struct DuplicateFieldRule {
    std::string field{};
    std::string compareType = "exact";
    std::optional<DuplicateFuzzyOptions> fuzzy{};  // only for fuzzy rules

    // Throws JsonTypeError when "field", "compareType" or "fuzzy" has the wrong JSON type.
    static DuplicateFieldRule fromJson(const nlohmann::ordered_json& object);
    nlohmann::ordered_json toJson() const;

    struct Changes {
        std::optional<std::string> compareType{};
        std::optional<DuplicateFuzzyOptions> fuzzy{};
        bool clearFuzzy = false;
    };
    DuplicateFieldRule copyWith(const Changes& changes) const;
    const DuplicateFuzzyOptions& fuzzyOrDefault() const;
};

}  // namespace fernhollow
