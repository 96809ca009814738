#pragma once

#include <QWidget>

#include "core/task_editors/join_keys_section_state.h"
#include "ui/formula/field_variable_context.h"

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace fernhollow::ui {

// "Join Keys" of the own mode: basic rows (a left and a right field, "=") or advanced rows (two
// formulas and an operator, Fuzzy with its options). Keeps its rows; `changed` follows every
// edit, and the owner reads state().
class JoinKeysSqlSection : public QWidget {
    Q_OBJECT
public:
    JoinKeysSqlSection(JoinConditionMode mode, const std::vector<JoinCondition>& conditions, FieldVariableContext left,
                       FieldVariableContext right, QWidget* parent = nullptr);

    const JoinKeysSectionState& state() const { return state_; }
    // The inputs changed places: the field lists and the rows' sides follow.
    void swapSides();
    // Asks before basic mode drops conditions it cannot hold; false when the user kept them.
    void requestMode(JoinConditionMode mode);

signals:
    void changed();

private:
    void rebuild();
    QWidget* basicRow(std::size_t index);
    QWidget* advancedRow(std::size_t index);
    void report();

    JoinKeysSectionState state_;
    FieldVariableContext left_;
    FieldVariableContext right_;
    QCheckBox* modeSwitch_;
    QLabel* basicWord_;
    QLabel* advancedWord_;
    QLabel* explanation_;
    QWidget* headings_;
    QVBoxLayout* rows_;
    QWidget* fuzzyNotice_;
};

}  // namespace fernhollow::ui
