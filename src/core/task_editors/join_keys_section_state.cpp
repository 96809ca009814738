/*
 * Holds the editable rows behind a list of join conditions and turns them into JoinCondition
 * values on request. Rows are built by fromCondition, edited in place by index, and read back
 * through toCondition, which trims both sides. Half-filled rows may stay in the list while
 * editing; currentConditions and unsupportedInBasic skip them. The constructor, removeRow and
 * setMode each see to it that one row remains.
 */
#include "core/task_editors/join_keys_section_state.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// to_chars ignores the locale, so the decimal mark is "." as setThresholdText expects. It writes
// no terminating zero, hence the string is built from the pointer range: 0.9 gives "0.90".
std::string twoDecimals(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

bool isComplete(const JoinCondition& c) { return !config_text::isBlank(c.left) && !config_text::isBlank(c.right); }

}  // namespace

// Fuzzy options are taken over only when the normalized operator is Fuzzy; any other row starts
// without them and shows "0.90".
JoinConditionRow JoinConditionRow::fromCondition(const JoinCondition& condition) {
    JoinConditionRow row;
    row.op = JoinConditionOperator::normalize(condition.op);
    if (row.op == "Fuzzy") row.fuzzy = condition.fuzzy.value_or(FuzzyMatchConfig{});
    row.left = condition.left;
    row.right = condition.right;
    row.thresholdText = twoDecimals(row.fuzzy ? row.fuzzy->threshold : 0.9);
    return row;
}

// Options left over from an earlier Fuzzy choice stay in the row but are not passed on under
// another operator.
JoinCondition JoinConditionRow::toCondition() const {
    JoinCondition c;
    c.left = config_text::trim(left);
    c.op = JoinConditionOperator::normalize(op);
    c.right = config_text::trim(right);
    if (c.op == "Fuzzy") c.fuzzy = fuzzy.value_or(FuzzyMatchConfig{});
    return c;
}

const std::vector<std::string>& JoinKeysSectionState::operators() {
    static const std::vector<std::string> list = {"=", "<>", ">", ">=", "<", "<=", "Fuzzy"};
    return list;
}

JoinKeysSectionState::JoinKeysSectionState(JoinConditionMode mode, const std::vector<JoinCondition>& conditions)
    : mode_(mode) {
    for (const JoinCondition& c : conditions) rows_.push_back(JoinConditionRow::fromCondition(c));
    if (rows_.empty()) rows_.push_back(JoinConditionRow::fromCondition(JoinCondition{}));
}

// Skipped rows leave no gap, so a position in the result need not be the row's index.
std::vector<JoinCondition> JoinKeysSectionState::currentConditions() const {
    std::vector<JoinCondition> conditions;
    for (const JoinConditionRow& row : rows_) {
        JoinCondition c = row.toCondition();
        if (isComplete(c)) conditions.push_back(std::move(c));
    }
    return conditions;
}

void JoinKeysSectionState::addRow() { rows_.push_back(JoinConditionRow::fromCondition(JoinCondition{})); }

// An index out of range is ignored here, whereas setOperator, setFuzzy and setThresholdText throw
// through at().
void JoinKeysSectionState::removeRow(std::size_t index) {
    if (index >= rows_.size()) return;
    if (rows_.size() > 1) {
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
        return;
    }
    rows_[0].left.clear();
    rows_[0].right.clear();
    rows_[0].op = "=";
}

void JoinKeysSectionState::setOperator(std::size_t index, const std::string& op) {
    JoinConditionRow& row = rows_.at(index);
    row.op = JoinConditionOperator::normalize(op);
    if (row.op == "Fuzzy" && !row.fuzzy) row.fuzzy = FuzzyMatchConfig{};
}

// With rows a = b, a > b and a half-filled one, the result is 1: the last is not counted, though
// setMode to basic drops it too.
int JoinKeysSectionState::unsupportedInBasic() const {
    int count = 0;
    for (const JoinConditionRow& row : rows_) {
        const JoinCondition c = row.toCondition();
        if (isComplete(c) && !c.isBasicFieldEquality()) ++count;
    }
    return count;
}

// Asking for the current mode returns early, so it does not discard half-filled rows.
void JoinKeysSectionState::setMode(JoinConditionMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    const auto& ops = operators();
    if (mode == JoinConditionMode::advanced) {
        for (JoinConditionRow& row : rows_) {
            if (std::find(ops.begin(), ops.end(), row.op) == ops.end()) row.op = "=";
        }
        return;
    }
    std::vector<JoinConditionRow> kept;
    for (const JoinConditionRow& row : rows_) {
        const JoinCondition c = row.toCondition();
        // Rebuilding the row from its condition trims the sides and drops Fuzzy options kept from
        // an earlier operator.
        if (isComplete(c) && c.isBasicFieldEquality()) kept.push_back(JoinConditionRow::fromCondition(c));
    }
    if (kept.empty()) kept.push_back(JoinConditionRow::fromCondition(JoinCondition{}));
    rows_ = std::move(kept);
}

void JoinKeysSectionState::swapSides() {
    // Operators not listed, such as "=", "<>" and Fuzzy, read the same both ways and stay.
    static const std::map<std::string, std::string> mirrored = {{">", "<"}, {"<", ">"}, {">=", "<="}, {"<=", ">="}};
    for (JoinConditionRow& row : rows_) {
        std::swap(row.left, row.right);
        if (auto it = mirrored.find(row.op); it != mirrored.end()) row.op = it->second;
    }
}

void JoinKeysSectionState::setFuzzy(std::size_t index, const FuzzyMatchConfig::Changes& changes) {
    JoinConditionRow& row = rows_.at(index);
    row.fuzzy = row.fuzzy.value_or(FuzzyMatchConfig{}).copyWith(changes);
    // The text is rewritten only when the strength changes, so changing another option leaves
    // typed text alone.
    if (changes.strength) row.thresholdText = twoDecimals(row.fuzzy->threshold);
}

void JoinKeysSectionState::setThresholdText(std::size_t index, const std::string& text) {
    JoinConditionRow& row = rows_.at(index);
    // Stored before parsing, and not reformatted afterwards: a typed "0.8" does not turn into
    // "0.80" under the cursor.
    row.thresholdText = text;
    const std::string trimmed = config_text::trim(text);
    if (trimmed.empty()) return;
    // Read without the locale: the field takes digits and "." only.
    double value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // The whole text must be a number: "0.8x" stops at the x and leaves the options as they were.
    if (error != std::errc() || end != trimmed.data() + trimmed.size()) return;
    FuzzyMatchConfig::Changes changes;
    changes.strength = "custom";
    changes.threshold = value;
    row.fuzzy = row.fuzzy.value_or(FuzzyMatchConfig{}).copyWith(changes);
}

}  // namespace fernhollow
