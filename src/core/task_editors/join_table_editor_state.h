#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/join_table_config.h"

namespace fernhollow {

// One connected input of a Join Table task as the editor shows it.
struct JoinInput {
    std::string id;
    std::string displayName;  // "Sales (sales)" for an Open Table of a table, else the task name
    FieldList fields;
};

// What the Join Table editor changes: which input is primary (left), the join type, the keys
// (ACL mode) or the conditions (own mode), and the fields each input gives the output. Read from
// and written to the configuration text only through JoinTableConfig.
class JoinTableEditorState {
public:
    enum Side { primary = 0, secondary = 1 };

    JoinTableEditorState(const std::string& config, const std::vector<std::string>& inputConnections,
                         const std::vector<AnalyticsTask>& tasks, bool ownMode);

    bool ownMode() const { return ownMode_; }
    // The inputs shown, primary first; at most two.
    const std::vector<JoinInput>& inputs() const { return inputs_; }
    bool hasBothInputs() const { return inputs_.size() >= 2; }

    std::string joinType = "INNER";
    std::string primaryKeys;
    std::string secondaryKeys;
    JoinConditionMode mode = JoinConditionMode::basic;
    std::vector<JoinCondition> conditions;  // the own mode's, as last reported

    bool isSelected(Side side, const std::string& name) const;
    void toggleField(Side side, const std::string& name);
    void selectAll(Side side);
    void clearAll(Side side);

    // ACL keys, in the order they were ticked.
    void toggleKey(Side side, const std::string& name);
    std::vector<std::string> keys(Side side) const;
    int keyCount(Side side) const;
    bool keyCountMismatch() const;

    // The own mode's conditions changed: the keys follow the basic equalities among them.
    void setConditions(JoinConditionMode newMode, const std::vector<JoinCondition>& newConditions);
    // The conditions the editor opens with: the stored ones, else one empty "=" row.
    std::vector<JoinCondition> initialConditions() const;

    void swapInputs();
    // Two tables picked by hand replace the inputs, every field of each selected; keys, join type
    // and conditions stay. Clearing leaves no inputs (a failed load).
    void useManualInputs(JoinInput left, JoinInput right);
    void clearInputs() { inputs_.clear(); }

    struct Problem {
        std::string message;
        bool red = false;
    };
    // Why Save is refused; an empty message when it may go on.
    Problem saveProblem() const;
    std::string config() const;

private:
    const std::string& keyText(Side side) const { return side == primary ? primaryKeys : secondaryKeys; }
    std::string& keyText(Side side) { return side == primary ? primaryKeys : secondaryKeys; }
    std::string sideName(Side side) const;

    bool ownMode_;
    std::vector<JoinInput> inputs_;
    std::map<std::string, std::vector<std::string>> selected_;
};

}  // namespace fernhollow
