/*
 * Asks for a condition and a value and hands them back as one pair through a signal. Both entries
 * come from the same local builder and differ only in label, text and hints. OK does not close the
 * dialog by itself: it runs confirm, which emits the pair and accepts only when both texts hold
 * something.
 */
#include "ui/formula/define_field_condition_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/formula/formula_expression_field.h"

namespace fernhollow::ui {

DefineFieldConditionDialog::DefineFieldConditionDialog(const std::optional<FieldCondition>& initial,
                                                       FieldVariableContext context, bool richEditor, QWidget* parent)
    : QDialog(parent) {
    setObjectName("defineFieldCondition");
    setWindowTitle(initial ? "Edit Condition and Value" : "Add a Condition and Value");
    // The dialog deletes itself once closed, so pointers from conditionField() and valueField()
    // must not be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedWidth(richEditor ? 560 : 420);
    auto* layout = new QVBoxLayout(this);
    // Adds a label and its entry to the layout in call order, so the condition must be built
    // before the value to stand above it.
    auto field = [&](const QString& label, const std::string& text, const QString& hint, const QString& richHint) {
        layout->addWidget(new QLabel(label));
        FormulaExpressionField::Options options;
        options.richEditor = richEditor;
        options.hint = hint;
        options.richHint = richHint;
        options.maxLines = 1;
        options.richMaxLines = 2;
        auto* entry = new FormulaExpressionField(QString::fromStdString(text), context, options);
        layout->addWidget(entry);
        return entry;
    };
    condition_ = field("Condition", initial ? initial->condition : "",
                       "Enter a filter expression (e.g., AMOUNT > 1000). Press F2 to insert fields or variables.",
                       "Type a condition (e.g. AMOUNT > 1000). Tab to insert, F2 for fields/variables.");
    condition_->setObjectName("conditionField");
    layout->addSpacing(16);
    value_ = field("Value", initial ? initial->value : "", "Press F2 to insert fields or variables.",
                   "Type the result value or expression. Tab to insert, F2 for fields/variables.");
    value_->setObjectName("valueField");
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("conditionCancel");
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("conditionOk");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { confirm(); });
    layout->addWidget(buttons);
}

bool DefineFieldConditionDialog::confirm() {
    const QString condition = condition_->text().trimmed();
    const QString value = value_->text().trimmed();
    // Tested after trimming, so spaces alone count as blank. For example " AMOUNT > 1000 " with
    // the value " 5 " is emitted as "AMOUNT > 1000" and "5", while a value of "  " emits nothing.
    if (condition.isEmpty() || value.isEmpty()) return false;
    emit confirmed(FieldCondition{condition.toStdString(), value.toStdString()});
    accept();
    return true;
}

}  // namespace fernhollow::ui
