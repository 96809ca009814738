/*
 * Opens the variable picker from a key press in one text field and puts the chosen text in at the
 * cursor. The scope is a child of the field and filters its events, so it lives as long as the
 * field. The picker answers later, through a callback, not inside the key press.
 */
#include "ui/secrets/secret_aware_variable_f2_scope.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "ui/secrets/secret_variable_picker_dialog.h"

namespace fernhollow::ui {

SecretAwareVariableF2Scope::SecretAwareVariableF2Scope(QLineEdit* field, DatabaseWorker& worker,
                                                       const QString& projectPath)
    : QObject(field), field_(field), worker_(worker), projectPath_(projectPath.trimmed()) {
    field->installEventFilter(this);
}

bool SecretAwareVariableF2Scope::consumeOpeningVariableBraceTrigger(QLineEdit* field, const QKeyEvent* event) {
    if (event->text() != QStringLiteral("{") || field->hasSelectedText()) return false;
    const int cursor = field->cursorPosition();
    // With "a{" and the cursor at 2, index 1 holds the brace, so the text becomes "a" and the new
    // brace never arrives. At cursor 0 there is no character to look at.
    if (cursor < 1 || field->text().at(cursor - 1) != QLatin1Char('{')) return false;
    field->setSelection(cursor - 1, 1);
    field->del();
    return true;
}

bool SecretAwareVariableF2Scope::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress || projectPath_.isEmpty()) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) return QObject::eventFilter(watched, event);
    if (key->key() == Qt::Key_F2 || consumeOpeningVariableBraceTrigger(field_, key)) {
        openPicker();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SecretAwareVariableF2Scope::openPicker() {
    // The callback may run after the field is destroyed; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<QLineEdit> field = field_;
    showSecretAwareVariablePickerDialog(field_->window(), worker_, projectPath_, [field](std::optional<QString> text) {
        if (!field || !text || text->isEmpty()) return;
        field->insert(*text);
        field->setFocus();
    });
    emit pickerOpened();
}

}  // namespace fernhollow::ui
