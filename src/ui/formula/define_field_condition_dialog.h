#pragma once

#include <optional>

#include <QDialog>

#include "core/models/define_field_config.h"
#include "ui/formula/field_variable_context.h"

namespace fernhollow::ui {

class FormulaExpressionField;

// Adds or edits one branch of a conditional Define Field: a condition and a value, each in a
// formula expression field. OK is refused while either is blank; `confirmed` carries the
// trimmed pair.
class DefineFieldConditionDialog : public QDialog {
    Q_OBJECT
public:
    DefineFieldConditionDialog(const std::optional<FieldCondition>& initial, FieldVariableContext context,
                               bool richEditor, QWidget* parent = nullptr);
    FormulaExpressionField* conditionField() const { return condition_; }
    FormulaExpressionField* valueField() const { return value_; }
    // Checks and closes with the pair; false (and stays open) while either text is blank.
    bool confirm();

signals:
    void confirmed(const fernhollow::FieldCondition& condition);

private:
    FormulaExpressionField* condition_;
    FormulaExpressionField* value_;
};

}  // namespace fernhollow::ui
