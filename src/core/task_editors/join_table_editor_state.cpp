/*
 * Loads a stored join configuration into editable state, matches it to the connected tasks, and
 * writes it back as text. Field selections are stored by task id, while keys are stored by side as
 * comma-separated text, so a change of sides has to move the keys but not the selections. In own
 * mode the conditions are the source and the keys are derived from them; otherwise the keys are
 * edited directly. config() does not consult saveProblem(), so a caller has to ask that first.
 */
#include "core/task_editors/join_table_editor_state.h"

#include <algorithm>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

std::vector<std::string> nonEmptyItems(const std::string& text) { return config_text::nonEmptyParts(text, ','); }

}  // namespace

// When the configuration cannot be parsed, the members keep their defaults and the inputs follow
// the connection order.
JoinTableEditorState::JoinTableEditorState(const std::string& config, const std::vector<std::string>& inputConnections,
                                           const std::vector<AnalyticsTask>& tasks, bool ownMode)
    : ownMode_(ownMode) {
    std::string primaryId, secondaryId;
    if (auto parsed = JoinTableConfig::parse(config)) {
        primaryKeys = parsed->primaryKeys;
        secondaryKeys = parsed->secondaryKeys;
        joinType = parsed->joinType;
        primaryId = parsed->primaryTaskId;
        secondaryId = parsed->secondaryTaskId;
        mode = parsed->mode;
        // A configuration with no stored conditions gets them from basicEqualityPairs(), so own
        // mode can open it too.
        conditions = parsed->conditions.empty() ? parsed->basicEqualityPairs() : parsed->conditions;
        // Without a stored list no entry is made, and isSelected then reports each field of that
        // input as not selected.
        if (!primaryId.empty() && !parsed->primaryFields.empty()) selected_[primaryId] = nonEmptyItems(parsed->primaryFields);
        if (!secondaryId.empty() && !parsed->secondaryFields.empty()) {
            selected_[secondaryId] = nonEmptyItems(parsed->secondaryFields);
        }
    }
    for (const std::string& id : inputConnections) {
        if (id.empty()) continue;
        auto task = std::find_if(tasks.begin(), tasks.end(), [&](const AnalyticsTask& t) { return t.id == id; });
        // A connection whose task is not in the list yields no input, so fewer than two may
        // remain.
        if (task == tasks.end()) continue;
        JoinInput input{task->id, task->name, task->getOutputFields()};
        if (task->type == "Open Table" && !task->inputData.empty()) input.displayName += " (" + task->inputData + ")";
        inputs_.push_back(std::move(input));
    }
    auto byId = [this](const std::string& id) {
        return std::find_if(inputs_.begin(), inputs_.end(), [&](const JoinInput& i) { return i.id == id; });
    };
    // The stored sides win over the connection order only if both tasks are still connected. With
    // connections A, B, C and stored primary C, secondary A, the inputs become C, A; if C is gone,
    // they are A, B.
    if (inputs_.size() >= 2 && !primaryId.empty() && !secondaryId.empty() && byId(primaryId) != inputs_.end() &&
        byId(secondaryId) != inputs_.end()) {
        // The braces copy both inputs before the assignment replaces the vector, so the iterators
        // from byId are still valid when read.
        inputs_ = {*byId(primaryId), *byId(secondaryId)};
    } else if (inputs_.size() > 2) {
        inputs_.resize(2);
    }
}

// Looks up with find rather than [], which would add an entry and is not possible in a const
// method.
bool JoinTableEditorState::isSelected(Side side, const std::string& name) const {
    if (name.empty() || std::size_t(side) >= inputs_.size() || inputs_[side].id.empty()) return false;
    const auto it = selected_.find(inputs_[side].id);
    return it != selected_.end() && std::find(it->second.begin(), it->second.end(), name) != it->second.end();
}

// The first toggle for an input creates its list. The order of ticking does not reach the output,
// since config() goes by the input's field order.
void JoinTableEditorState::toggleField(Side side, const std::string& name) {
    if (name.empty() || std::size_t(side) >= inputs_.size() || inputs_[side].id.empty()) return;
    auto& list = selected_[inputs_[side].id];
    if (auto it = std::find(list.begin(), list.end(), name); it != list.end()) {
        list.erase(it);
    } else {
        list.push_back(name);
    }
}

void JoinTableEditorState::selectAll(Side side) {
    if (std::size_t(side) >= inputs_.size()) return;
    auto& list = selected_[inputs_[side].id];
    // Starting afresh also drops selected names that the input no longer has.
    list.clear();
    for (const AclField& field : inputs_[side].fields) {
        if (!field.name.empty()) list.push_back(field.name);
    }
}

void JoinTableEditorState::clearAll(Side side) {
    if (std::size_t(side) < inputs_.size()) selected_[inputs_[side].id].clear();
}

// The key text is split, changed and joined again. From "id,date", toggling id gives "date", and
// toggling it once more gives "date,id", as a new key goes to the end.
void JoinTableEditorState::toggleKey(Side side, const std::string& name) {
    std::vector<std::string> list = nonEmptyItems(keyText(side));
    if (auto it = std::find(list.begin(), list.end(), name); it != list.end()) {
        list.erase(it);
    } else {
        list.push_back(name);
    }
    keyText(side) = config_text::join(list, ",");
}

std::vector<std::string> JoinTableEditorState::keys(Side side) const { return nonEmptyItems(keyText(side)); }

int JoinTableEditorState::keyCount(Side side) const {
    return int(config_text::nonBlankParts(keyText(side), ',').size());
}

// Own mode is exempt because its keys are derived from conditions. Counts of 2 and 1 are a
// mismatch, 0 and 0 are not.
bool JoinTableEditorState::keyCountMismatch() const {
    const int p = keyCount(primary), s = keyCount(secondary);
    return !ownMode_ && p != s && (p > 0 || s > 0);
}

void JoinTableEditorState::setConditions(JoinConditionMode newMode, const std::vector<JoinCondition>& newConditions) {
    mode = newMode;
    conditions = newConditions;
    // Overwrites both key texts, so keys set by toggleKey do not survive this call.
    std::tie(primaryKeys, secondaryKeys) = JoinTableConfig::keysFromConditions(conditions);
}

// The empty starting row is only returned, not stored, so saveProblem() still sees no conditions
// until setConditions is called.
std::vector<JoinCondition> JoinTableEditorState::initialConditions() const {
    return conditions.empty() ? std::vector<JoinCondition>{JoinCondition{}} : conditions;
}

// The conditions are not turned here; JoinKeysSectionState::swapSides does the matching turn on
// its own rows.
void JoinTableEditorState::swapInputs() {
    if (inputs_.size() < 2) return;
    std::swap(inputs_[0], inputs_[1]);
    std::swap(primaryKeys, secondaryKeys);
    // Selections need no swap, being stored by id; the copy drops those of tasks that are not
    // among the two inputs.
    std::map<std::string, std::vector<std::string>> kept;
    for (const JoinInput& input : inputs_) {
        if (auto it = selected_.find(input.id); it != selected_.end()) kept[input.id] = it->second;
    }
    selected_ = std::move(kept);
}

void JoinTableEditorState::useManualInputs(JoinInput left, JoinInput right) {
    inputs_ = {std::move(left), std::move(right)};
    // Old selections go first, and the inputs must already be in place because selectAll reads
    // their ids and fields.
    selected_.clear();
    selectAll(primary);
    selectAll(secondary);
}

std::string JoinTableEditorState::sideName(Side side) const {
    if (ownMode_) return side == primary ? "left" : "right";
    return side == primary ? "primary" : "secondary";
}

// Own mode is judged by its conditions alone, the other mode by its keys alone.
JoinTableEditorState::Problem JoinTableEditorState::saveProblem() const {
    if (ownMode_) {
        if (conditions.empty()) return {"Add at least one join condition with both sides filled", false};
        if (joinHasFuzzyWithoutEquality(conditions)) {
            return {"Fuzzy join requires at least one exact match (=) condition. Add an equality key, then add Fuzzy "
                    "conditions.",
                    true};
        }
        return {};
    }
    // Checked before the counts, so keys on one side only give this message; 2 against 1 reaches
    // the next one.
    if (config_text::isBlank(primaryKeys) || config_text::isBlank(secondaryKeys)) {
        return {"Select at least one " + sideName(primary) + " and one " + sideName(secondary) + " key field", false};
    }
    if (keyCountMismatch()) {
        return {"Select the same number of join keys on both tables (" + std::to_string(keyCount(primary)) + " " +
                    sideName(primary) + ", " + std::to_string(keyCount(secondary)) + " " + sideName(secondary) + ").",
                false};
    }
    return {};
}

// With a single input only its id is written, without field lists.
std::string JoinTableEditorState::config() const {
    JoinTableConfig out;
    out.joinType = joinType;
    if (!inputs_.empty()) out.primaryTaskId = inputs_[0].id;
    if (inputs_.size() >= 2) {
        out.secondaryTaskId = inputs_[1].id;
        for (Side side : {primary, secondary}) {
            std::vector<std::string> names;
            for (const AclField& field : inputs_[side].fields) {
                // Walking the input's fields keeps their order and leaves out selected names that
                // the input does not contain.
                if (isSelected(side, field.name)) names.push_back(field.name);
            }
            (side == primary ? out.primaryFields : out.secondaryFields) = config_text::join(names, ",");
        }
    }
    if (ownMode_) {
        // Derived again from the conditions, so whatever primaryKeys and secondaryKeys hold has no
        // effect in own mode.
        std::tie(out.primaryKeys, out.secondaryKeys) = JoinTableConfig::keysFromConditions(conditions);
        out.mode = mode;
        out.conditions = conditions;
    } else {
        out.primaryKeys = primaryKeys;
        out.secondaryKeys = secondaryKeys;
        // Conditions held in memory are not written in this mode; the keys alone describe the
        // join.
        out.mode = JoinConditionMode::basic;
    }
    return out.serialize();
}

}  // namespace fernhollow
