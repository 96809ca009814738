#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/join_table_config.h"

namespace fernhollow {

// One editable join condition: the two sides, the operator and, once it was Fuzzy, its fuzzy
// options (kept when the operator changes, so they come back with Fuzzy).
struct JoinConditionRow {
    std::string left;
    std::string op = "=";
    std::string right;
    std::optional<FuzzyMatchConfig> fuzzy;
    std::string thresholdText = "0.90";

    static JoinConditionRow fromCondition(const JoinCondition& condition);
    JoinCondition toCondition() const;
};

// The join conditions of the own mode: basic field equalities or free conditions (formulas and
// an operator, Fuzzy included). Never without a row.
class JoinKeysSectionState {
public:
    static const std::vector<std::string>& operators();

    JoinKeysSectionState(JoinConditionMode mode, const std::vector<JoinCondition>& conditions);

    JoinConditionMode mode() const { return mode_; }
    const std::vector<JoinConditionRow>& rows() const { return rows_; }
    JoinConditionRow& row(std::size_t index) { return rows_.at(index); }

    // The complete rows (both sides filled), in order.
    std::vector<JoinCondition> currentConditions() const;
    bool fuzzyWithoutEquality() const { return joinHasFuzzyWithoutEquality(currentConditions()); }

    void addRow();
    // The last row is emptied instead.
    void removeRow(std::size_t index);
    void setOperator(std::size_t index, const std::string& op);
    // The complete conditions that basic mode cannot hold.
    int unsupportedInBasic() const;
    void setMode(JoinConditionMode mode);
    // The inputs changed places: each side's text follows its input, and an ordering operator
    // turns round so the condition keeps its meaning (A > B becomes B < A).
    void swapSides();

    // Fuzzy options of a row (given the defaults first when it has none).
    void setFuzzy(std::size_t index, const FuzzyMatchConfig::Changes& changes);
    // A typed custom threshold: a number makes the strength custom (clamped to 0..1); other text
    // changes nothing but the text.
    void setThresholdText(std::size_t index, const std::string& text);

private:
    JoinConditionMode mode_;
    std::vector<JoinConditionRow> rows_;
};

}  // namespace fernhollow
