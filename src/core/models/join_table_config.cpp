/*
 * Holds the rules for a table join's settings: its text form, its conditions and the fuzzy-match
 * options. Parsing splits the text at "|", reads an optional JSON tail into the mode and
 * conditions, and derives conditions from the key lists when the tail gave none. Serialising does
 * the reverse and leaves the tail out when the keys alone say the same. The normalising functions
 * map unknown names to a default, so stored settings pass through them before use. The free
 * functions at the end answer questions about a finished condition list or expression.
 */
#include "core/models/join_table_config.h"

#include <algorithm>
#include <array>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/json_reading.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

struct FuzzyMethodRow {
    const char* id;
    const char* label;
    const char* hint;
};

// The ids in this table are what FuzzyMatchMethod::normalize accepts directly, and the first row
// is the fallback of methodRow, so the order of the rows matters.
const std::vector<FuzzyMethodRow>& fuzzyMethodRows() {
    // Some literals are split after "\x93" because a hex escape takes in every hex digit that
    // follows, and the "1" would become part of it.
    static const std::vector<FuzzyMethodRow> rows = {
        {"jaro_winkler", "Name / short text (Jaro\xE2\x80\x93Winkler) (most commonly used)",
         "Best default for names, companies, cities, and short addresses. Favours matching prefixes (common in people "
         "and vendor names). Most commonly used fuzzy method for audit analytics."},
        {"levenshtein", "Typos / edit distance (Levenshtein)",
         "Counts insert/delete/substitute edits (typos). Score is normalized to 0\xE2\x80\x93" "1 for thresholds. Good "
         "for invoice numbers, SKUs, and free text with misspellings."},
        {"hamming", "Codes / same length (Hamming)",
         "Counts position mismatches for equal-length strings (codes, fixed IDs). Unequal lengths score 0; normalized "
         "to 0\xE2\x80\x93" "1 when lengths match."},
        {"jaro", "Jaro (legacy)",
         "Jaro similarity (0\xE2\x80\x93" "1). General short-string matching without the Jaro\xE2\x80\x93Winkler prefix "
         "boost. Prefer Jaro\xE2\x80\x93Winkler for most audit name matching."},
        {"jaccard", "Shared characters \xE2\x80\x94 Jaccard (legacy)",
         "Character-set overlap (0\xE2\x80\x93" "1). Shared characters matter more than order. Rarely needed for "
         "typical vendor/name matching."},
        {"damerau_levenshtein", "Typing + swaps \xE2\x80\x94 Damerau\xE2\x80\x93Levenshtein (legacy)",
         "Like Levenshtein, but also counts adjacent letter swaps (e.g. \"teh\" \xE2\x86\x94 \"the\"). Prefer "
         "Levenshtein unless you specifically need transposition handling."},
    };
    return rows;
}

// Because the method is normalised first, aliases and unknown names find a row too. A new alias
// must point to an id in the table, or the label and hint of the first row would be shown for it.
const FuzzyMethodRow& methodRow(const std::optional<std::string>& method) {
    const std::string id = FuzzyMatchMethod::normalize(method);
    for (const auto& row : fuzzyMethodRows()) {
        if (id == row.id) return row;
    }
    return fuzzyMethodRows().front();
}

const std::array<const char*, 5> kJoinTypes = {"INNER", "LEFT", "RIGHT", "OUTER", "FULL"};

// The comparison is exact, so callers upper-case the text first.
bool isJoinType(const std::string& upper) {
    return std::find(kJoinTypes.begin(), kJoinTypes.end(), upper) != kJoinTypes.end();
}

// A missing key and a null are the same here, but a value of another type throws. In readTail that
// throw ends the reading of the tail.
std::optional<std::string> optionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw JsonTypeError(std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
}

// Reads the JSON tail into mode and conditions; a failure loses the conditions only.
void readTail(const std::string& tail, JoinTableConfig& config) {
    const auto decoded = config_text::tryParseJson(tail);
    // A tail that is not a JSON object changes nothing, and parse then falls back on the key
    // lists.
    if (!decoded || !decoded->is_object()) return;
    const Json& object = *decoded;
    try {
        // The mode is stored before the conditions are read, so it survives a failure in them. A
        // text other than "advanced" means basic.
        if (const auto mode = optionalText(object, "mode")) {
            config.mode = config_text::toLower(*mode) == "advanced" ? JoinConditionMode::advanced : JoinConditionMode::basic;
        }
        std::vector<JoinCondition> conditions;
        if (const auto it = object.find("conditions"); it != object.end() && it->is_array()) {
            for (const auto& element : *it) {
                if (!element.is_object()) continue;
                JoinCondition c = JoinCondition::fromJson(element);
                // A condition needs both sides; one with a blank side is dropped without affecting
                // its neighbours.
                if (config_text::isBlank(c.left) || config_text::isBlank(c.right)) continue;
                conditions.push_back(std::move(c));
            }
        }
        // Conditions are collected apart and moved in only after the last one was read, so one
        // that throws loses the whole list and not just itself.
        config.conditions = std::move(conditions);
    } catch (const std::exception&) {
        config.conditions.clear();
    }
}

}  // namespace

// --- normalisations ---------------------------------------------------------------------------

std::string FuzzyMatchMethod::normalize(const std::optional<std::string>& value) {
    // Tries the table's ids, then the aliases, then falls back on "jaro_winkler". " OSA " is
    // trimmed and lower-cased to "osa", which the alias list turns into "damerau_levenshtein". An
    // alias must therefore be written in lower case.
    const std::string v = config_text::toLower(config_text::trim(value.value_or("jaro_winkler")));
    for (const auto& row : fuzzyMethodRows()) {
        if (v == row.id) return v;
    }
    static const std::vector<std::pair<const char*, const char*>> aliases = {
        {"name", "jaro_winkler"},       {"short_text", "jaro_winkler"}, {"jaro_winkler_similarity", "jaro_winkler"},
        {"jaro_similarity", "jaro"},    {"edit_distance", "levenshtein"}, {"editdist3", "levenshtein"},
        {"damerau", "damerau_levenshtein"}, {"osa", "damerau_levenshtein"}, {"mismatches", "hamming"},
    };
    for (const auto& [alias, id] : aliases) {
        if (v == alias) return id;
    }
    return "jaro_winkler";
}

std::string FuzzyMatchMethod::displayLabel(const std::optional<std::string>& method) { return methodRow(method).label; }

std::string FuzzyMatchMethod::displayHint(const std::optional<std::string>& method) { return methodRow(method).hint; }

std::vector<std::string> FuzzyMatchMethod::dropdownMethods(const std::optional<std::string>& currentMethod) {
    std::vector<std::string> out = {"jaro_winkler", "levenshtein", "hamming"};
    const std::string current = normalize(currentMethod);
    // A legacy method is offered only when it is the current one, so that an older setting stays
    // visible and selectable.
    if (current == "jaro" || current == "jaccard" || current == "damerau_levenshtein") out.push_back(current);
    return out;
}

std::string FuzzyMatchStrength::normalize(const std::optional<std::string>& value) {
    const std::string v = config_text::toLower(config_text::trim(value.value_or("recommended")));
    if (v == "strict" || v == "recommended" || v == "broad" || v == "custom") return v;
    return "recommended";
}

double FuzzyMatchStrength::thresholdFor(const std::optional<std::string>& strength, std::optional<double> customThreshold) {
    // The custom threshold counts only for "custom", where it is held within 0 to 1 (1.4 becomes
    // 1.0) and is 0.9 when absent. The named strengths ignore it.
    const std::string s = normalize(strength);
    if (s == "strict") return 0.95;
    if (s == "broad") return 0.85;
    if (s == "custom") return std::clamp(customThreshold.value_or(0.9), 0.0, 1.0);
    return 0.90;
}

std::string JoinConditionOperator::normalize(const std::optional<std::string>& value) {
    const std::string v = config_text::trim(value.value_or("="));
    // Only "fuzzy" is matched in any case, and it is returned as "Fuzzy", the exact spelling that
    // the other functions compare with. An unknown operator such as "==" becomes "=".
    if (config_text::toLower(v) == "fuzzy") return "Fuzzy";
    static const std::array<const char*, 6> ops = {"=", "<>", ">", ">=", "<", "<="};
    if (std::find(ops.begin(), ops.end(), v) != ops.end()) return v;
    return "=";
}

// --- fuzzy settings ---------------------------------------------------------------------------

FuzzyMatchConfig FuzzyMatchConfig::fromJson(const std::optional<Json>& object) {
    FuzzyMatchConfig config;
    if (!object || !object->is_object() || object->empty()) return config;
    const Json& o = *object;
    config.strength = FuzzyMatchStrength::normalize(json_reading::optionalString(o, "strength"));
    const auto stored = json_reading::optionalNumber(o, "threshold");
    // A stored threshold is used only with "custom". For {"strength": "strict", "threshold": 0.5}
    // the result is 0.95, so threshold and strength cannot disagree after reading.
    config.threshold = config.strength == "custom" ? FuzzyMatchStrength::thresholdFor(config.strength, stored)
                                                   : FuzzyMatchStrength::thresholdFor(config.strength);
    config.method = FuzzyMatchMethod::normalize(json_reading::optionalString(o, "method"));
    config.ignoreCase = json_reading::optionalBool(o, "ignoreCase").value_or(true);
    config.trimSpaces = json_reading::optionalBool(o, "trimSpaces").value_or(true);
    config.includeMatchScore = json_reading::optionalBool(o, "includeMatchScore").value_or(false);
    return config;
}

Json FuzzyMatchConfig::toJson() const {
    Json json = Json::object();
    json["method"] = method;
    json["strength"] = strength;
    json["threshold"] = threshold;
    json["ignoreCase"] = ignoreCase;
    json["trimSpaces"] = trimSpaces;
    json["includeMatchScore"] = includeMatchScore;
    return json;
}

FuzzyMatchConfig FuzzyMatchConfig::copyWith(const Changes& changes) const {
    FuzzyMatchConfig copy = *this;
    copy.strength = FuzzyMatchStrength::normalize(changes.strength.value_or(strength));
    // The threshold is worked out from the new strength, so a change of strength moves it too.
    // Going from strict at 0.95 to custom without a new number starts at 0.95; going back to a
    // named strength drops the custom number.
    copy.threshold = copy.strength == "custom"
                         ? FuzzyMatchStrength::thresholdFor(copy.strength, changes.threshold.value_or(threshold))
                         : FuzzyMatchStrength::thresholdFor(copy.strength);
    copy.method = FuzzyMatchMethod::normalize(changes.method.value_or(method));
    if (changes.ignoreCase) copy.ignoreCase = *changes.ignoreCase;
    if (changes.trimSpaces) copy.trimSpaces = *changes.trimSpaces;
    if (changes.includeMatchScore) copy.includeMatchScore = *changes.includeMatchScore;
    return copy;
}

// --- conditions -------------------------------------------------------------------------------

JoinCondition JoinCondition::fromJson(const Json& object) {
    JoinCondition c;
    // The operator is read first because it decides whether fuzzy settings are looked at; under
    // another operator a "fuzzy" object is ignored.
    c.op = JoinConditionOperator::normalize(optionalText(object, "op"));
    if (c.op == "Fuzzy") {
        const auto it = object.find("fuzzy");
        // A fuzzy condition without a usable "fuzzy" object gets the default settings, so after
        // reading a "Fuzzy" operator always comes with settings.
        c.fuzzy = FuzzyMatchConfig::fromJson(it != object.end() && it->is_object() ? std::optional<Json>(*it)
                                                                                   : std::nullopt);
    }
    c.left = config_text::trim(optionalText(object, "left").value_or(""));
    c.right = config_text::trim(optionalText(object, "right").value_or(""));
    return c;
}

Json JoinCondition::toJson() const {
    Json json = Json::object();
    json["left"] = left;
    json["op"] = op;
    json["right"] = right;
    // A condition built in code may have no settings; the defaults are then written out.
    if (op == "Fuzzy") json["fuzzy"] = fuzzy.value_or(FuzzyMatchConfig{}).toJson();
    return json;
}

bool JoinCondition::isBasicFieldEquality() const {
    // Accepts plain identifiers only. "p.id", "Order ID" or an expression like "a + b" does not
    // pass, so keysFromConditions leaves such conditions out.
    static const ConfigRegex simpleIdent(R"(^[A-Za-z_][A-Za-z0-9_]*$)");
    return op == "=" && simpleIdent.matches(config_text::trim(left)) && simpleIdent.matches(config_text::trim(right));
}

// --- the text form ----------------------------------------------------------------------------

std::optional<JoinTableConfig> JoinTableConfig::parse(std::string_view raw) {
    const std::string text = config_text::trim(raw);
    if (text.empty()) return std::nullopt;
    const auto rawParts = config_text::split(text, '|');
    // The trimmed parts serve for comparing and storing; the raw ones are kept because their
    // lengths are needed to find where the tail starts.
    std::vector<std::string> parts;
    for (const auto& p : rawParts) parts.push_back(config_text::trim(p));

    JoinTableConfig config;
    std::size_t mainCount = parts.size();
    const auto marker = std::find(parts.begin(), parts.end(), "JC1");
    const auto markerIndex = static_cast<std::size_t>(marker - parts.begin());
    // The marker counts only behind the seven main parts and with something after it.
    if (marker != parts.end() && markerIndex >= 7 && markerIndex + 1 < parts.size()) {
        // The tail is taken from the raw text after the marker, so blanks inside JSON texts
        // (a literal ' | ' in a condition) survive.
        std::size_t offset = 0;
        // Each part adds its length and one for its "|". For "a|b|INNER|1|2|x|y|JC1|{}" the eight
        // parts up to the marker give 22, the position of the "{".
        for (std::size_t i = 0; i <= markerIndex; ++i) offset += rawParts[i].size() + 1;
        readTail(text.substr(offset), config);
        // Any "|" inside the JSON has split it into further parts, and this keeps them out of the
        // count.
        mainCount = markerIndex;
    }

    if (mainCount >= 7) {
        config.primaryKeys = parts[0];
        config.secondaryKeys = parts[1];
        const std::string type = config_text::toUpper(parts[2]);
        // With seven parts the form is certain, so an unknown join type becomes INNER instead of
        // failing the parse.
        config.joinType = isJoinType(type) ? type : "INNER";
        config.primaryTaskId = parts[3];
        config.secondaryTaskId = parts[4];
        config.primaryFields = parts[5];
        config.secondaryFields = parts[6];
        // Runs when the tail is absent, unreadable or without a usable condition. The mode goes
        // back to basic even if the tail said advanced, since the conditions now come from the
        // keys.
        if (config.conditions.empty() && !config_text::isBlank(config.primaryKeys) &&
            !config_text::isBlank(config.secondaryKeys)) {
            config.conditions = config.basicEqualityPairs();
            config.mode = JoinConditionMode::basic;
        }
        return config;
    }

    JoinTableConfig legacy;
    // Two shorter forms are read. "id|LEFT|t1|t2" uses one key list for both sides and may have
    // one or two field lists after it; "id|cust_id|LEFT" names the keys of each side but no tasks.
    // Here the join type is what identifies the form, so an unknown one gives nullopt, not INNER.
    if (mainCount >= 4 && isJoinType(config_text::toUpper(parts[1]))) {
        legacy.primaryKeys = parts[0];
        legacy.secondaryKeys = parts[0];
        legacy.joinType = config_text::toUpper(parts[1]);
        legacy.primaryTaskId = parts[2];
        legacy.secondaryTaskId = parts[3];
        legacy.primaryFields = mainCount > 4 ? parts[4] : "";
        legacy.secondaryFields = mainCount > 5 ? parts[5] : "";
    } else if (mainCount >= 3 && isJoinType(config_text::toUpper(parts[2]))) {
        legacy.primaryKeys = parts[0];
        legacy.secondaryKeys = parts[1];
        legacy.joinType = config_text::toUpper(parts[2]);
    } else {
        return std::nullopt;
    }
    legacy.conditions = legacy.basicEqualityPairs();
    return legacy;
}

std::string JoinTableConfig::serialize() const {
    std::string text = config_text::join(
        {primaryKeys, secondaryKeys, joinType, primaryTaskId, secondaryTaskId, primaryFields, secondaryFields}, "|");
    if (mode == JoinConditionMode::basic) {
        // Basic conditions that are just the key pairs come back from the keys on reading, so
        // the text ends after the seven parts, as a basic text always was.
        JoinTableConfig keysOnly = *this;
        // Without this, basicEqualityPairs would return the conditions themselves, the comparison
        // would always hold, and a basic condition such as "amount > limit" would be lost on
        // saving.
        keysOnly.conditions.clear();
        if (conditions.empty() || conditions == keysOnly.basicEqualityPairs()) return text;
    }
    Json tail = Json::object();
    tail["mode"] = mode == JoinConditionMode::advanced ? "advanced" : "basic";
    Json list = Json::array();
    for (const auto& c : conditions) list.push_back(c.toJson());
    tail["conditions"] = std::move(list);
    // The marker lands at index 7, the first place where parse accepts it. An advanced
    // configuration gets the tail even with no conditions.
    return text + "|JC1|" + config_text::dumpCompact(tail);
}

std::vector<JoinCondition> JoinTableConfig::basicEqualityPairs() const {
    // Basic conditions that already exist win over the keys; in advanced mode the pairs are still
    // built from the key lists.
    if (!conditions.empty() && mode == JoinConditionMode::basic) return conditions;
    const auto left = config_text::trimmedParts(primaryKeys);
    const auto right = config_text::trimmedParts(secondaryKeys);
    std::vector<JoinCondition> pairs;
    // Keys are paired by position and the surplus of the longer list is dropped: "id,year" with
    // "cust_id" gives the one pair id and cust_id.
    for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        JoinCondition c;
        c.left = left[i];
        c.right = right[i];
        pairs.push_back(std::move(c));
    }
    return pairs;
}

std::pair<std::string, std::string> JoinTableConfig::keysFromConditions(const std::vector<JoinCondition>& conditions) {
    std::vector<std::string> left;
    std::vector<std::string> right;
    for (const auto& c : conditions) {
        // A skipped condition is left out on both sides, so the two lists stay equally long and
        // their positions still match.
        if (!c.isBasicFieldEquality()) continue;
        left.push_back(config_text::trim(c.left));
        right.push_back(config_text::trim(c.right));
    }
    return {config_text::join(left, ","), config_text::join(right, ",")};
}

bool joinHasFuzzyWithoutEquality(const std::vector<JoinCondition>& conditions) {
    bool fuzzy = false;
    for (const auto& c : conditions) {
        // One equality anywhere in the list settles the answer, whatever else is there. An empty
        // list, or one with neither "=" nor "Fuzzy", also gives false.
        if (c.op == "=") return false;
        if (c.op == "Fuzzy") fuzzy = true;
    }
    return fuzzy;
}

std::vector<std::string> fuzzyMatchScoreFieldNames(const std::vector<JoinCondition>& conditions) {
    std::vector<std::string> names;
    for (const auto& c : conditions) {
        if (c.op != "Fuzzy" || !c.fuzzy.value_or(FuzzyMatchConfig{}).includeMatchScore) continue;
        // The number counts the scores handed out so far, not the place of the condition. Three
        // scored conditions give "MatchScore", "MatchScore2" and "MatchScore3"; a fuzzy condition
        // without a score uses up no number.
        names.push_back(names.empty() ? "MatchScore" : "MatchScore" + std::to_string(names.size() + 1));
    }
    return names;
}

std::string withoutJoinSidePrefixes(const std::string& expression) {
    // "Primary.Amount > s.Limit" becomes "Amount > Limit". The word boundary keeps longer names
    // whole: in "maps.x" the "s." is not preceded by one and stays.
    static const ConfigRegex prefixes(R"(\b(Primary|Secondary|p|s)\.)", true);
    return prefixes.replaceAll(expression, "");
}

}  // namespace fernhollow
