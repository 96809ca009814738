/*
 * Keeps the editing state of two duplicate-search editors and the helpers their panels use. Both
 * follow one scheme: text is parsed into two lists, adding a field to one list takes it out of the
 * other, available offers the inputs found in neither, and serialize writes the text back. The
 * first editor holds a rule per field, which the duplicate_rules functions change by returning a
 * new list; the second holds plain names. The fuzzy_panel functions choose the method to show and
 * convert between typed text and numbers.
 */
#include "core/task_editors/duplicates_editor_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/models/join_table_config.h"
#include "core/task_editors/chosen_list.h"
#include "core/utils/config_text.h"

namespace fernhollow {

DuplicatesEditorState DuplicatesEditorState::parse(const std::string& config) {
    const DuplicatesConfig parsed = DuplicatesConfig::parse(config);
    DuplicatesEditorState state;
    state.rules = parsed.effectiveRules();
    state.references = parsed.additionalFields;
    state.includeFieldMatchScores = parsed.includeFieldMatchScores;
    return state;
}

std::string DuplicatesEditorState::serialize() const {
    DuplicatesConfig config;
    // The plain field list is rebuilt from the rules in their order, so the two cannot disagree in
    // the saved text.
    for (const auto& rule : rules) config.duplicateDetectionFields.push_back(rule.field);
    config.additionalFields = references;
    config.rules = rules;
    config.includeFieldMatchScores = includeFieldMatchScores;
    // Set even when there are no rules.
    config.hasRuleSection = true;
    return config.serialize();
}

std::vector<AclField> DuplicatesEditorState::available(const std::vector<AclField>& inputs) const {
    std::vector<AclField> out;
    for (const AclField& field : inputs) {
        const bool inRule = std::any_of(rules.begin(), rules.end(), [&](const auto& r) { return r.field == field.name; });
        if (!inRule && !chosen_list::contains(references, field.name)) out.push_back(field);
    }
    return out;
}

// The new rule starts with default settings. Nothing here stops a second rule for the same field;
// offering only what available returns does.
void DuplicatesEditorState::addRule(const std::string& field) {
    DuplicateFieldRule rule;
    rule.field = field;
    rules.push_back(rule);
    std::erase(references, field);
}

// The field's rule goes with all its settings, so moving it back with addRule starts from the
// defaults.
void DuplicatesEditorState::addReference(const std::string& field) {
    references.push_back(field);
    std::erase_if(rules, [&](const DuplicateFieldRule& rule) { return rule.field == field; });
}

void DuplicatesEditorState::selectAllReferences(const std::vector<AclField>& inputs) {
    // available returns its own vector, so adding to references does not disturb the loop. The
    // second test matters when the inputs repeat a name: both copies count as available, but only
    // the first is added.
    for (const AclField& field : available(inputs))
        if (!chosen_list::contains(references, field.name)) references.push_back(field.name);
}

bool DuplicatesEditorState::warnsNoMatchOnly() const {
    // The emptiness test is needed because all_of is true for an empty list, which would raise the
    // warning before a rule exists.
    return !rules.empty() && std::all_of(rules.begin(), rules.end(), [](const DuplicateFieldRule& rule) {
        return DuplicateCompareType::normalize(rule.compareType) == "no_match";
    });
}

namespace duplicate_rules {

std::vector<DuplicateFieldRule> moved(std::vector<DuplicateFieldRule> rules, std::size_t from, std::size_t slot) {
    chosen_list::move(rules, from, slot);
    return rules;
}

std::vector<DuplicateFieldRule> removed(std::vector<DuplicateFieldRule> rules, std::size_t at) {
    chosen_list::removeAt(rules, at);
    return rules;
}

// An index past the end returns the list unchanged. Choosing fuzzy again keeps the options the
// rule already has, while any other type asks for them to be cleared.
std::vector<DuplicateFieldRule> withCompareType(std::vector<DuplicateFieldRule> rules, std::size_t at,
                                                const std::string& compareType) {
    if (at >= rules.size()) return rules;
    const std::string type = DuplicateCompareType::normalize(compareType);
    DuplicateFieldRule::Changes changes;
    changes.compareType = type;
    if (type == "fuzzy") {
        changes.fuzzy = rules[at].fuzzyOrDefault();
    } else {
        changes.clearFuzzy = true;
    }
    rules[at] = rules[at].copyWith(changes);
    return rules;
}

std::vector<DuplicateFieldRule> withOptions(std::vector<DuplicateFieldRule> rules, std::size_t at,
                                            const DuplicateFuzzyOptions& options) {
    if (at >= rules.size()) return rules;
    DuplicateFieldRule::Changes changes;
    // The type is set along with the options, so they cannot end up on an exact or no-match rule.
    changes.compareType = "fuzzy";
    changes.fuzzy = options;
    rules[at] = rules[at].copyWith(changes);
    return rules;
}

const std::vector<std::pair<std::string, std::string>>& compareTypeChoices() {
    static const std::vector<std::pair<std::string, std::string>> choices = {
        {"exact", "Exact Match"}, {"no_match", "No Match"}, {"fuzzy", "Fuzzy Match"}};
    return choices;
}

}  // namespace duplicate_rules

namespace fuzzy_panel {

std::vector<std::string> methodChoices(const std::string& method, bool numericAllowed, bool dateAllowed) {
    std::vector<std::string> choices = FuzzyMatchMethod::dropdownMethods(method);
    if (numericAllowed) {
        choices.push_back("numeric_abs");
        choices.push_back("numeric_pct");
    }
    if (dateAllowed) choices.push_back("date_within_days");
    return choices;
}

// Picks a method the dropdown really contains. A stored "numeric_pct" on a field that is not
// numeric first becomes "jaro_winkler"; if the result is missing from the choices, the first
// choice is taken, which requires the dropdown list to hold at least one entry.
std::string shownMethod(const std::string& method, bool numericAllowed, bool dateAllowed) {
    std::string shown = DuplicateFuzzyMethod::normalize(method);
    if ((DuplicateFuzzyMethod::isNumericMethod(shown) && !numericAllowed) ||
        (DuplicateFuzzyMethod::isDateMethod(shown) && !dateAllowed)) {
        shown = "jaro_winkler";
    }
    const auto choices = methodChoices(method, numericAllowed, dateAllowed);
    if (std::find(choices.begin(), choices.end(), shown) == choices.end()) shown = choices.front();
    return shown;
}

std::string methodLabel(const std::string& method) {
    if (method == "numeric_abs") return "Within absolute value";
    if (method == "numeric_pct") return "Within percent variance";
    if (method == "date_within_days") return "Within days";
    return FuzzyMatchMethod::displayLabel(method);
}

NumberInput inputFor(const std::string& shownMethod) {
    if (shownMethod == "numeric_abs") return NumberInput::withinAbs;
    if (shownMethod == "numeric_pct") return NumberInput::withinPercent;
    if (shownMethod == "date_within_days") return NumberInput::withinDays;
    return NumberInput::minMatch;
}

bool showsTextOptions(const std::string& shownMethod) {
    return !DuplicateFuzzyMethod::isNonStringMethod(shownMethod);
}

// The whole trimmed text must be a number that fits: "12" gives 12, while "12a", "+5", an empty
// text and a value beyond 64 bits give none.
std::optional<std::int64_t> typedWhole(const std::string& text) {
    const std::string t = config_text::trim(text);
    std::int64_t value = 0;
    const char* end = t.data() + t.size();
    auto [ptr, ec] = std::from_chars(t.data(), end, value);
    if (t.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<double> typedReal(const std::string& text) {
    const std::string t = config_text::trim(text);
    double value = 0;
    const char* end = t.data() + t.size();
    auto [ptr, ec] = std::from_chars(t.data(), end, value);
    // from_chars also reads "inf" and "nan" as numbers, so the finite test is what rejects them.
    // "1e3" is accepted as 1000.
    if (t.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::int64_t finishedWhole(const std::string& text, std::int64_t fallback) {
    return typedWhole(text).value_or(fallback);
}

// Text that is not a number becomes 1 and a negative number becomes 0: "abc" gives 1, "-2" gives
// 0, "2.5" stays.
double finishedReal(const std::string& text) { return std::max(0.0, typedReal(text).value_or(1.0)); }

std::string formatReal(double value) {
    // Whole values lose their decimal point, so 5.0 shows as "5". The limit keeps the cast within
    // range and avoids long digit strings; larger values take the path below.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    char buffer[64];
    // Writes the shortest digits that read back as the same double, so typedReal returns exactly
    // the value that was formatted.
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::to_string(value);
}

bool textMatchesWhole(const std::string& text, std::int64_t value) {
    const auto typed = typedWhole(text);
    return typed && *typed == value;
}

// Compares values, not spelling: "2.50" matches 2.5. Text that is not a number matches nothing.
bool textMatchesReal(const std::string& text, double value) {
    const auto typed = typedReal(text);
    return typed && *typed == value;
}

}  // namespace fuzzy_panel

// "A,B|C" gives on = A, B and other = C. An empty side stays an empty list, and parts after the
// second are ignored.
DuplicatesAclLists DuplicatesAclLists::parse(const std::string& config) {
    DuplicatesAclLists lists;
    if (config.empty()) return lists;
    const auto parts = config_text::split(config, '|');
    if (!parts[0].empty()) lists.on = config_text::split(parts[0], ',');
    if (parts.size() >= 2 && !parts[1].empty()) lists.other = config_text::split(parts[1], ',');
    return lists;
}

std::string DuplicatesAclLists::serialize() const {
    // The bar is written even when both lists are empty, and parse reads that "|" back as two
    // empty lists.
    return config_text::join(on, ",") + "|" + config_text::join(other, ",");
}

void DuplicatesAclLists::addOn(const std::string& field) {
    on.push_back(field);
    std::erase(other, field);
}

void DuplicatesAclLists::addOther(const std::string& field) {
    other.push_back(field);
    std::erase(on, field);
}

std::vector<AclField> DuplicatesAclLists::available(const std::vector<AclField>& inputs) const {
    std::vector<AclField> out;
    for (const AclField& field : inputs)
        if (!chosen_list::contains(on, field.name) && !chosen_list::contains(other, field.name)) out.push_back(field);
    return out;
}

void DuplicatesAclLists::selectAllOther(const std::vector<AclField>& inputs) {
    for (const AclField& field : available(inputs))
        if (!chosen_list::contains(other, field.name)) other.push_back(field.name);
}

void DuplicatesAclLists::clearOther() {
    // A name that also stands in the first list is kept. The add methods keep the lists apart, but
    // parse takes the text as it is, so an overlap can come from there.
    std::erase_if(other, [this](const std::string& name) { return !chosen_list::contains(on, name); });
}

}  // namespace fernhollow
