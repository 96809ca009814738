/*
 * Reads, writes and edits the settings that tell how one field of two records is compared. Compare
 * types and methods arrive as free text and are reduced to a fixed set of names by the normalize
 * functions, which the JSON readers and copyWith both use. A rule takes fuzzy options from its
 * JSON only when its normalised compare type is "fuzzy". Absent options are replaced by one shared
 * set of defaults.
 */
#include "core/models/duplicate_field_rule.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "core/models/join_table_config.h"
#include "core/utils/json_reading.h"

namespace fernhollow {

namespace {

// A text of blanks gives an empty string, since end stops at start. The casts to unsigned char are
// needed because isspace and tolower are undefined for negative char values.
std::string trimLower(const std::string& text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    std::string out = text.substr(start, end - start);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Same trimming as trimLower but with the case kept, as field names need it.
std::string trimmed(const std::string& text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(start, end - start);
}

// 89.5 becomes 90 and -2.5 becomes -3.
std::int64_t roundHalfAwayFromZero(double value) { return static_cast<std::int64_t>(std::llround(value)); }

std::int64_t clampPercent(std::int64_t value) { return std::clamp<std::int64_t>(value, 1, 100); }

// A JSON null counts as an absent key. The pointer refers into the given object, so it must not
// outlive it.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

bool boolOr(const nlohmann::ordered_json& object, const char* key, bool fallback) {
    return json_reading::optionalBool(object, key).value_or(fallback);
}

}  // namespace

std::string DuplicateCompareType::normalize(const std::optional<std::string>& value) {
    // A missing value counts as "exact", and so does an unknown word further down, so the result
    // is one of three names whatever the input. " Different " becomes "no_match".
    const std::string v = trimLower(value.value_or("exact"));
    if (v == "nomatch" || v == "different" || v == "not_equal") return "no_match";
    if (v == "exact" || v == "no_match" || v == "fuzzy") return v;
    return "exact";
}

std::string DuplicateFuzzyMethod::normalize(const std::optional<std::string>& value) {
    // A missing value becomes "", which is not in the table, so it is left to the string methods
    // to choose a name for it.
    const std::string v = trimLower(value.value_or(""));
    static const std::map<std::string, std::string> nonString = {
        {"numeric_abs", "numeric_abs"},       {"within_abs", "numeric_abs"},
        {"absolute", "numeric_abs"},          {"abs", "numeric_abs"},
        {"numeric_pct", "numeric_pct"},       {"within_pct", "numeric_pct"},
        {"percent", "numeric_pct"},           {"variance", "numeric_pct"},
        {"variance_pct", "numeric_pct"},      {"date_within_days", "date_within_days"},
        {"within_days", "date_within_days"},  {"date_days", "date_within_days"},
        {"days", "date_within_days"},
    };
    auto it = nonString.find(v);
    if (it != nonString.end()) return it->second;
    // The original value is passed on, neither trimmed nor lower-cased here.
    return FuzzyMatchMethod::normalize(value);
}

bool DuplicateFuzzyMethod::isDateMethod(const std::optional<std::string>& value) {
    // Normalising first lets aliases count too: "days" is a date method just like
    // "date_within_days".
    return normalize(value) == "date_within_days";
}

bool DuplicateFuzzyMethod::isNumericMethod(const std::optional<std::string>& value) {
    const std::string m = normalize(value);
    return m == "numeric_abs" || m == "numeric_pct";
}

bool DuplicateFuzzyMethod::isNonStringMethod(const std::optional<std::string>& value) {
    return isDateMethod(value) || isNumericMethod(value);
}

const DuplicateFuzzyOptions& DuplicateFuzzyOptions::defaults() {
    // Created on first use and kept until the program ends, so callers may hold the reference.
    static const DuplicateFuzzyOptions instance;
    return instance;
}

DuplicateFuzzyOptions DuplicateFuzzyOptions::fromJson(const std::optional<nlohmann::ordered_json>& object) {
    // None, JSON null and {} are all treated alike; an array or a string goes on to the throw
    // below.
    if (!object || object->is_null() || (object->is_object() && object->empty())) return defaults();
    if (!object->is_object()) throw JsonTypeError("Duplicate fuzzy options must be a JSON object");
    const auto& o = *object;
    DuplicateFuzzyOptions options;
    if (auto percent = json_reading::optionalNumber(o, "minMatchPercent")) {
        // Rounding comes before clamping: 0.4 rounds to 0 and is raised to 1, while 250 is cut to
        // 100. Without the key the default of 90 stays.
        options.minMatchPercent = clampPercent(roundHalfAwayFromZero(*percent));
    }
    // A missing tolerance becomes 1.0 and a negative one 0.0, which leaves no room for a
    // difference.
    options.withinAbs = std::max(0.0, json_reading::optionalNumber(o, "withinAbs").value_or(1.0));
    options.withinPercent = std::max(0.0, json_reading::optionalNumber(o, "withinPercent").value_or(1.0));
    if (auto days = json_reading::optionalNumber(o, "withinDays")) {
        options.withinDays = std::max<std::int64_t>(0, roundHalfAwayFromZero(*days));
    }
    // Without a "method" key the name comes from normalize, not from the default in the struct.
    options.method = DuplicateFuzzyMethod::normalize(json_reading::optionalString(o, "method"));
    options.ignoreCase = boolOr(o, "ignoreCase", true);
    options.trimSpaces = boolOr(o, "trimSpaces", true);
    options.ignoreRepeatedSpaces = boolOr(o, "ignoreRepeatedSpaces", true);
    options.ignorePunctuation = boolOr(o, "ignorePunctuation", true);
    options.ignoreCompanySuffixes = boolOr(o, "ignoreCompanySuffixes", false);
    return options;
}

nlohmann::ordered_json DuplicateFuzzyOptions::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // ordered_json keeps the order of insertion, so reordering these lines changes the written
    // text.
    out["method"] = method;
    out["minMatchPercent"] = minMatchPercent;
    out["withinAbs"] = withinAbs;
    out["withinPercent"] = withinPercent;
    out["withinDays"] = withinDays;
    out["ignoreCase"] = ignoreCase;
    out["trimSpaces"] = trimSpaces;
    out["ignoreRepeatedSpaces"] = ignoreRepeatedSpaces;
    out["ignorePunctuation"] = ignorePunctuation;
    out["ignoreCompanySuffixes"] = ignoreCompanySuffixes;
    return out;
}

DuplicateFuzzyOptions DuplicateFuzzyOptions::copyWith(const Changes& c) const {
    DuplicateFuzzyOptions out = *this;
    if (c.method) out.method = *c.method;
    if (c.minMatchPercent) out.minMatchPercent = *c.minMatchPercent;
    if (c.withinAbs) out.withinAbs = *c.withinAbs;
    if (c.withinPercent) out.withinPercent = *c.withinPercent;
    if (c.withinDays) out.withinDays = *c.withinDays;
    if (c.ignoreCase) out.ignoreCase = *c.ignoreCase;
    if (c.trimSpaces) out.trimSpaces = *c.trimSpaces;
    if (c.ignoreRepeatedSpaces) out.ignoreRepeatedSpaces = *c.ignoreRepeatedSpaces;
    if (c.ignorePunctuation) out.ignorePunctuation = *c.ignorePunctuation;
    if (c.ignoreCompanySuffixes) out.ignoreCompanySuffixes = *c.ignoreCompanySuffixes;
    // The limits are applied after the replacements and to the unchanged values as well, so an
    // out-of-range number set directly on the struct is also brought back into range in the copy.
    out.method = DuplicateFuzzyMethod::normalize(out.method);
    out.minMatchPercent = clampPercent(out.minMatchPercent);
    out.withinAbs = std::max(0.0, out.withinAbs);
    out.withinPercent = std::max(0.0, out.withinPercent);
    out.withinDays = std::max<std::int64_t>(0, out.withinDays);
    return out;
}

DuplicateFieldRule DuplicateFieldRule::fromJson(const nlohmann::ordered_json& object) {
    DuplicateFieldRule rule;
    // The compare type is read first because it decides whether "fuzzy" is looked at. An exact
    // rule with a "fuzzy" value of the wrong type is therefore read without an error.
    rule.compareType = DuplicateCompareType::normalize(json_reading::optionalString(object, "compareType"));
    rule.field = trimmed(json_reading::optionalString(object, "field").value_or(""));
    if (rule.compareType == "fuzzy") {
        const nlohmann::ordered_json* options = member(object, "fuzzy");
        // member() has already turned null into an absent key, so "fuzzy": null gives the
        // defaults, while "fuzzy": 5 throws.
        if (options && !options->is_object()) throw JsonTypeError("\"fuzzy\" must be a JSON object");
        rule.fuzzy = DuplicateFuzzyOptions::fromJson(options ? std::optional<nlohmann::ordered_json>(*options)
                                                             : std::nullopt);
    }
    return rule;
}

nlohmann::ordered_json DuplicateFieldRule::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["field"] = field;
    out["compareType"] = compareType;
    // The compare type is a public member and may hold an alias or odd case, hence the normalising
    // before the test. A fuzzy rule without options is written with the full defaults, so its JSON
    // is complete.
    if (DuplicateCompareType::normalize(compareType) == "fuzzy") out["fuzzy"] = fuzzyOrDefault().toJson();
    return out;
}

DuplicateFieldRule DuplicateFieldRule::copyWith(const Changes& c) const {
    DuplicateFieldRule out;
    out.field = field;
    out.compareType = DuplicateCompareType::normalize(c.compareType ? *c.compareType : compareType);
    // clearFuzzy wins over options given in the same change. The copy starts without options, so
    // switching a rule to "exact" or "no_match" drops them as well.
    if (c.clearFuzzy) {
        out.fuzzy.reset();
    } else if (out.compareType == "fuzzy") {
        // Options come from the change first, then from this rule, then from the defaults.
        out.fuzzy = c.fuzzy ? *c.fuzzy : fuzzy ? *fuzzy : DuplicateFuzzyOptions::defaults();
    }
    return out;
}

const DuplicateFuzzyOptions& DuplicateFieldRule::fuzzyOrDefault() const {
    // The reference may point into this rule, so it holds only while the rule lives and its
    // options are not reset.
    return fuzzy ? *fuzzy : DuplicateFuzzyOptions::defaults();
}

}  // namespace fernhollow
