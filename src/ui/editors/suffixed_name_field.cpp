/*
 * Shows a file name input with its extension as a grey label beside it. An extension the user
 * types is cut off during editing, and the field then reports the remaining text through its own
 * textChanged signal. Text set from code, including the constructor's, does not pass through that
 * cut.
 */
#include "ui/editors/suffixed_name_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/task_editors/export_path.h"
#include "ui/formula/field_variable_picker_dialog.h"

namespace fernhollow::ui {

// A project path that is absent, empty or only whitespace counts as no session, and withoutSession
// is then returned unchanged.
QString exportNameHint(const QString& what, const FieldVariableContext& context, const QString& withoutSession) {
    const bool session = context.projectPath && !QString::fromStdString(*context.projectPath).trimmed().isEmpty();
    return session ? what + " \u2014 F2 for variables (same as Display variables)" : withoutSession;
}

SuffixedNameField::SuffixedNameField(const QString& text, const QString& extension, const QString& hint,
                                     FieldVariableContext context, bool f2VariablesOnly, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(text);
    edit_->setPlaceholderText(hint);
    edit_->setMinimumWidth(320);
    row->addWidget(edit_, 1);
    auto* suffix = new QLabel(extension);
    suffix->setStyleSheet("color: gray;");
    row->addWidget(suffix);
    new FieldVariableF2Scope(edit_, std::move(context), f2VariablesOnly, true);
    const std::string ext = extension.toStdString();
    connect(edit_, &QLineEdit::textEdited, this, [this, ext](const QString& typed) {
        const std::string current = typed.toStdString();
        // With ".xlsx", typing "report.xlsx" leaves "report". setText does not emit textEdited, so
        // this handler is not entered again; it does move the cursor, which is then put at the
        // end.
        if (export_path::endsWithExtension(current, ext)) {
            edit_->setText(QString::fromStdString(export_path::stripExtension(current, ext)));
            edit_->setCursorPosition(edit_->text().size());
        }
    });
    // The line edit's own text: a typed extension is removed inside textEdited, which Qt emits
    // before textChanged with the text as typed.
    connect(edit_, &QLineEdit::textChanged, this, [this] { emit textChanged(edit_->text()); });
}

QString SuffixedNameField::text() const {
    return edit_->text();
}

}  // namespace fernhollow::ui
