/*
 * Puts two kinds of editor behind one text(), setText() and textChanged, and builds the labelled
 * filter block on top of them. The constructor creates either rich_ or plain_ and leaves the other
 * null for the widget's life, so the accessors branch on rich_. The filter block chooses the kind
 * from the project path, then reads its text back through the field whenever it is asked for the
 * text or a problem.
 */
#include "ui/formula/formula_expression_field.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/sql_generators/task_filter.h"
#include "ui/formula/field_variable_picker_dialog.h"
#include "ui/formula/formula_rich_field.h"

namespace fernhollow::ui {

namespace {

// One line high at first, growing with the text up to `maxLines`.
void fitPlain(QPlainTextEdit* edit, int maxLines) {
    // The inner max keeps the upper bound at 1 or more, since clamp() is undefined when its bounds
    // cross. With maxLines 3, two blocks give 2 lines and five give 3.
    const int lines = std::clamp(edit->document()->blockCount(), 1, std::max(1, maxLines));
    // Below its last line the field grows instead of scrolling.
    edit->setVerticalScrollBarPolicy(edit->document()->blockCount() < maxLines ? Qt::ScrollBarAlwaysOff
                                                                               : Qt::ScrollBarAsNeeded);
    // 2 * 8 is the document margin set in the constructor, above and below the text, so change the
    // two together. At a line spacing of 17, three lines give 51 + 16 + 6 = 73 pixels.
    edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + 2 * 8 + 6);
}

}  // namespace

FormulaExpressionField::FormulaExpressionField(const QString& text, FieldVariableContext context, Options options,
                                               QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (options.richEditor) {
        rich_ = new FormulaRichField(std::move(context), {options.richHint, options.richMaxLines, options.placeholderPills, {}});
        rich_->setText(text);
        layout->addWidget(rich_);
        connect(rich_, &FormulaRichField::textChanged, this, &FormulaExpressionField::textChanged);
    } else {
        plain_ = new QPlainTextEdit(text);
        plain_->setObjectName("expressionText");
        plain_->setPlaceholderText(options.hint);
        plain_->document()->setDocumentMargin(8);
        // Tab moves on to the next widget instead of typing a tab character.
        plain_->setTabChangesFocus(true);
        if (options.maxLines == 1) plain_->setLineWrapMode(QPlainTextEdit::NoWrap);
        const int maxLines = options.maxLines;
        // The initial text was set before the connection below exists, so the first fit has to be
        // made by hand.
        fitPlain(plain_, maxLines);
        // setPlainText() triggers this too, so a setText() from code also refits the field and is
        // announced to listeners.
        connect(plain_, &QPlainTextEdit::textChanged, this, [this, maxLines] {
            fitPlain(plain_, maxLines);
            emit textChanged(plain_->toPlainText());
        });
        // The scope belongs to plain_, so no pointer is kept. F2 offers fields and variables, "{{"
        // variables only.
        new FieldVariableF2Scope(plain_, std::move(context), false, true);
        layout->addWidget(plain_);
    }
}

QString FormulaExpressionField::text() const {
    return rich_ ? rich_->text() : plain_->toPlainText();
}

void FormulaExpressionField::setText(const QString& text) {
    if (rich_) {
        rich_->setText(text);
    } else {
        plain_->setPlainText(text);
    }
}

QPlainTextEdit* FormulaExpressionField::textWidget() const {
    return rich_ ? static_cast<QPlainTextEdit*>(rich_->editor()) : plain_;
}

TaskFilterExpressionSection::TaskFilterExpressionSection(const QString& label, const QString& text,
                                                         FieldVariableContext context, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
    FormulaExpressionField::Options options;
    // Must be read before context is moved into the field below. A blank path counts as none; the
    // worker plays no part in the choice.
    options.richEditor = context.projectPath && !QString::fromStdString(*context.projectPath).trimmed().isEmpty();
    options.hint = "Enter a filter expression (e.g., AMOUNT > 1000). Press F2 to insert fields or variables.";
    options.richHint = "Type a filter (e.g. AMOUNT > 1000). Tab to insert, F2 for fields/variables.";
    options.maxLines = 3;
    options.richMaxLines = 3;
    field_ = new FormulaExpressionField(text, std::move(context), options);
    field_->setObjectName("filterExpression");
    layout->addWidget(field_);
}

QString TaskFilterExpressionSection::text() const {
    return field_->text();
}

// Checks the text as it stands at the call and keeps no result, so ask again after an edit.
std::optional<std::string> TaskFilterExpressionSection::problem() const {
    return taskFilterProblem(text().toStdString());
}

}  // namespace fernhollow::ui
