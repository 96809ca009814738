/*
 * Converts the text of a Duplicates task to a configuration and back, and derives the rule list,
 * field names and score column names from it. Older texts carry just key and additional fields;
 * the newer form adds a JSON tail after the marker DR. effectiveRules joins the two forms by
 * turning plain key fields into exact rules, and the writer and the name lists are built on it.
 */
#include "core/models/duplicates_config.h"

#include <algorithm>
#include <set>

#include "core/sql_utils/duckdb_type_map.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

}  // namespace

DuplicatesConfig DuplicatesConfig::parse(std::string_view text) {
    DuplicatesConfig config;
    if (config_text::isBlank(text)) return config;
    const auto parts = config_text::split(text, '|');
    std::size_t mainCount = parts.size();
    // The marker follows the key and additional parts, so a field list "DR" is not one.
    const auto marker = std::find(parts.begin() + std::min<std::ptrdiff_t>(2, parts.size()), parts.end(), "DR");
    const auto markerIndex = static_cast<std::size_t>(marker - parts.begin());
    // The marker counts only with a part after it: "A|B|DR" has no rule section, while "A|B|DR|{}"
    // has one with markerIndex 2.
    if (marker != parts.end() && markerIndex >= 2 && markerIndex + 1 < parts.size()) {
        // Set before the JSON is read, so it stays true even when the tail cannot be parsed.
        config.hasRuleSection = true;
        mainCount = markerIndex;
        // The split also cut any "|" inside the JSON, such as one in a field name, so the
        // remaining parts are joined again with the same character.
        const std::string json =
            config_text::join(std::vector<std::string>(parts.begin() + static_cast<long>(markerIndex) + 1, parts.end()), "|");
        const auto decoded = config_text::tryParseJson(json);
        if (decoded && decoded->is_object()) {
            const Json& object = *decoded;
            const auto flag = object.find("includeFieldMatchScores");
            // A flag that is present but not a boolean makes the whole tail ignored, rules
            // included. An absent flag means false and the rules are still read.
            if (flag == object.end() || flag->is_boolean()) {
                config.includeFieldMatchScores = flag != object.end() && flag->get<bool>();
                try {
                    // Rules are collected in a local list and stored only once all are read. One
                    // rule with a wrongly typed value throws, so the result holds no rules at all,
                    // though the score flag read above is kept.
                    std::vector<DuplicateFieldRule> rules;
                    if (const auto list = object.find("rules"); list != object.end() && list->is_array()) {
                        for (const auto& element : *list) {
                            if (!element.is_object()) continue;
                            DuplicateFieldRule rule = DuplicateFieldRule::fromJson(element);
                            if (!rule.field.empty()) rules.push_back(std::move(rule));
                        }
                    }
                    config.rules = std::move(rules);
                } catch (const std::exception&) {
                    config.rules.clear();
                }
            }
        }
    }
    if (mainCount >= 1) config.duplicateDetectionFields = config_text::trimmedParts(parts[0]);
    if (mainCount >= 2) config.additionalFields = config_text::trimmedParts(parts[1]);
    // The rules win over the key part, which may lack names containing "|" because serialize
    // leaves them out. Without usable rules the fields from the key part stay.
    if (config.hasRuleSection && !config.rules.empty()) {
        config.duplicateDetectionFields.clear();
        for (const auto& r : config.rules) config.duplicateDetectionFields.push_back(r.field);
    }
    return config;
}

std::string DuplicatesConfig::serialize() const {
    std::vector<std::string> additional;
    for (const auto& f : additionalFields) {
        if (!f.empty()) additional.push_back(f);
    }
    Json tail = Json::object();
    Json list = Json::array();
    // Going through effectiveRules turns a plain configuration into the rule form: "A,B|C" is
    // written with two exact rules, for A and B.
    for (const auto& r : effectiveRules()) list.push_back(r.toJson());
    tail["rules"] = std::move(list);
    tail["includeFieldMatchScores"] = includeFieldMatchScores;
    // The key part only lists the rule fields for a glance; the rules hold them. A name with
    // "|" would split the text, so it is left out of the list (and kept in its rule).
    std::vector<std::string> keys;
    for (const auto& name : ruleFieldNames()) {
        if (name.find('|') == std::string::npos) keys.push_back(name);
    }
    return config_text::join(keys, ",") + "|" + config_text::join(additional, ",") + "|DR|" +
           config_text::dumpCompact(tail);
}

std::vector<DuplicateFieldRule> DuplicatesConfig::effectiveRules() const {
    // Stored rules are returned as they are; the trimming and skipping of empty names below
    // applies only to plain key fields.
    if (!rules.empty()) return rules;
    std::vector<DuplicateFieldRule> out;
    for (const auto& f : duplicateDetectionFields) {
        const std::string name = config_text::trim(f);
        if (name.empty()) continue;
        DuplicateFieldRule rule;
        rule.field = name;
        rule.compareType = "exact";
        out.push_back(std::move(rule));
    }
    return out;
}

std::vector<std::string> DuplicatesConfig::ruleFieldNames() const {
    std::vector<std::string> out;
    for (const auto& r : effectiveRules()) {
        if (!r.field.empty()) out.push_back(r.field);
    }
    return out;
}

std::vector<std::string> DuplicatesConfig::fieldScoreColumnNames() const {
    std::vector<std::string> out;
    if (!includeFieldMatchScores) return out;
    for (const auto& r : effectiveRules()) {
        const bool noMatch = DuplicateCompareType::normalize(r.compareType) == "no_match";
        // There is one column for each effective rule, in the same order: "Amount" gives
        // "Amount_Result" for a no_match rule and "Amount_Score" for the others.
        out.push_back(r.field + (noMatch ? "_Result" : "_Score"));
    }
    return out;
}

bool isDuplicateDateFieldType(std::string_view type) {
    const std::string t = config_text::toLower(config_text::trim(type));
    if (t.empty()) return false;
    static const std::set<std::string> names = {"date", "datetime", "timestamp", "timestamptz",
                                                "timestamp with time zone", "timestamp without time zone"};
    // The prefix test also accepts forms not in the set, such as "timestamp(3)" or "timestamp_ns".
    return names.count(t) > 0 || config_text::startsWith(t, "timestamp");
}

bool isDuplicateNumericFieldType(std::string_view type) {
    return DuckDbTypeMap::isNumericType(type);
}

}  // namespace fernhollow
