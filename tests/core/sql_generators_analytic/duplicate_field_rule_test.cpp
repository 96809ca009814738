/*
 * Checks how one duplicate-matching rule is read from JSON, normalised, copied and written back,
 * without any SQL or database. Free-form words are first mapped to a fixed vocabulary of compare
 * types and methods, then the numeric options are rounded and clamped, and the rule combines both.
 * Words outside the vocabulary fall back to defaults, whereas values of the wrong JSON type throw.
 * Fuzzy options belong to fuzzy rules, so changing the compare type drops or recreates them.
 */
#include "core/models/duplicate_field_rule.h"

#include "core/utils/json_reading.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

using json = nlohmann::ordered_json;

// Each input goes through both vocabularies, so a word known to one shows the fallback of the
// other: "abs" is a method and leaves the compare type at exact, while "nomatch" is a compare type
// and leaves the method at jaro_winkler. Case and outer blanks do not count.
TEST(DuplicateRuleVocabulary, NormalisesEveryAcceptedVariant) {
    struct Case {
        std::optional<std::string> input;
        std::string compareType;
        std::string method;
    };
    const Case cases[] = {
        {std::nullopt, "exact", "jaro_winkler"}, {" Fuzzy ", "fuzzy", "jaro_winkler"},
        {"DIFFERENT", "no_match", "jaro_winkler"}, {"variance", "exact", "numeric_pct"},
        {"Days", "exact", "date_within_days"}, {"edit_distance", "exact", "levenshtein"},
        {"abs", "exact", "numeric_abs"}, {"osa", "exact", "damerau_levenshtein"},
        {"nomatch", "no_match", "jaro_winkler"}, {"whatever", "exact", "jaro_winkler"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateCompareType::normalize(c.input), c.compareType) << c.input.value_or("<none>");
        EXPECT_EQ(DuplicateFuzzyMethod::normalize(c.input), c.method) << c.input.value_or("<none>");
    }
    // These checks accept aliases as well as the normalised names, so callers need not normalise
    // first.
    EXPECT_TRUE(DuplicateFuzzyMethod::isNonStringMethod("within_days"));
    EXPECT_TRUE(DuplicateFuzzyMethod::isNumericMethod("percent"));
    EXPECT_FALSE(DuplicateFuzzyMethod::isNonStringMethod("jaccard"));
}

TEST(DuplicateFuzzyOptionsReading, RoundsClampsAndDefaults) {
    struct Case {
        const char* json;
        std::int64_t minMatchPercent;
        double withinAbs;
        std::int64_t withinDays;
    };
    // Percentages are rounded and kept within 1 to 100, with halves going up: 72.5 gives 73, where
    // rounding to even would give 72. Negative tolerances become 0. The other columns hold the
    // defaults, which shows that one bad option leaves the rest untouched.
    const Case cases[] = {
        {R"({"minMatchPercent":0})", 1, 1.0, 1},
        {R"({"minMatchPercent":250})", 100, 1.0, 1},
        {R"({"minMatchPercent":72.5})", 73, 1.0, 1},
        {R"({"minMatchPercent":89.5})", 90, 1.0, 1},
        {R"({"withinAbs":-5})", 90, 0.0, 1},
        {R"({"withinDays":-3})", 90, 1.0, 0},
    };
    for (const auto& c : cases) {
        auto options = DuplicateFuzzyOptions::fromJson(json::parse(c.json));
        EXPECT_EQ(options.minMatchPercent, c.minMatchPercent) << c.json;
        EXPECT_EQ(options.withinAbs, c.withinAbs) << c.json;
        EXPECT_EQ(options.withinDays, c.withinDays) << c.json;
    }
    EXPECT_EQ(DuplicateFuzzyOptions::fromJson(json::object()), DuplicateFuzzyOptions::defaults());
    EXPECT_EQ(DuplicateFuzzyOptions::fromJson(std::nullopt), DuplicateFuzzyOptions::defaults());
    auto caseOnly = DuplicateFuzzyOptions::fromJson(json::parse(R"({"ignoreCase":false})"));
    EXPECT_FALSE(caseOnly.ignoreCase);
    // Setting the one changed option back gives the defaults again, so copyWith keeps whatever is
    // not named.
    EXPECT_EQ(caseOnly.copyWith({.ignoreCase = true}), DuplicateFuzzyOptions::defaults());
    // A number in quotes is not converted; it is a type error.
    EXPECT_THROW(DuplicateFuzzyOptions::fromJson(json::parse(R"({"minMatchPercent":"90"})")), JsonTypeError);
}

TEST(DuplicateFieldRuleJson, ReadsTrimsAndWritesBack) {
    // An exact rule ignores a fuzzy block in its input, so the method given here is neither kept
    // nor written back.
    auto exact = DuplicateFieldRule::fromJson(
        json::parse(R"({"field":"  Vendor ","compareType":"exact","fuzzy":{"method":"jaro"}})"));
    EXPECT_EQ(exact.field, "Vendor");
    EXPECT_FALSE(exact.fuzzy.has_value());
    EXPECT_EQ(exact.toJson().dump(), R"({"field":"Vendor","compareType":"exact"})");

    auto fuzzy = DuplicateFieldRule::fromJson(json::parse(R"({"field":"Name","compareType":"Fuzzy"})"));
    // A fuzzy rule without options receives the defaults, and all of them are written out. The
    // comparison is on text, so key order matters as well.
    EXPECT_EQ(fuzzy.toJson().dump(),
              R"({"field":"Name","compareType":"fuzzy","fuzzy":{"method":"jaro_winkler","minMatchPercent":90,)"
              R"("withinAbs":1.0,"withinPercent":1.0,"withinDays":1,"ignoreCase":true,"trimSpaces":true,)"
              R"("ignoreRepeatedSpaces":true,"ignorePunctuation":true,"ignoreCompanySuffixes":false}})");
    EXPECT_THROW(DuplicateFieldRule::fromJson(json::parse(R"({"field":3})")), JsonTypeError);
    EXPECT_THROW(DuplicateFieldRule::fromJson(json::parse(R"({"field":"a","compareType":"fuzzy","fuzzy":[]})")),
                 JsonTypeError);
}

TEST(DuplicateFieldRuleCopy, DropsAndRestoresOptionsByCompareType) {
    DuplicateFieldRule rule{"Amount", "fuzzy", DuplicateFuzzyOptions::defaults().copyWith({.method = "abs"})};
    // Leaving fuzzy discards the options for good: going back below gives the defaults, not the
    // earlier numeric method.
    auto exact = rule.copyWith({.compareType = "exact"});
    EXPECT_FALSE(exact.fuzzy.has_value());
    auto back = exact.copyWith({.compareType = "fuzzy"});
    ASSERT_TRUE(back.fuzzy.has_value());
    EXPECT_EQ(*back.fuzzy, DuplicateFuzzyOptions::defaults());
    // This leaves a fuzzy rule without options, so code that needs them should use fuzzyOrDefault
    // and not dereference fuzzy.
    auto cleared = rule.copyWith({.clearFuzzy = true});
    EXPECT_EQ(cleared.compareType, "fuzzy");
    EXPECT_FALSE(cleared.fuzzy.has_value());
    EXPECT_EQ(cleared.fuzzyOrDefault(), DuplicateFuzzyOptions::defaults());
    EXPECT_EQ(rule.copyWith({}).fuzzy->method, "numeric_abs");
}

}  // namespace
}  // namespace fernhollow
