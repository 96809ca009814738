/*
 * Gives three unrelated Qt text widgets one way to read and write text, caret and selection, and
 * builds two editing helpers on it. Each method tries the widget types in turn; the two multi-line
 * kinds share a path through QTextCursor. TextFieldAccess holds just a pointer, so passing it by
 * value still edits the same widget, which must outlive the call.
 */
#include "ui/formula/text_field_access.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace fernhollow::ui {

namespace {

QTextCursor textCursorOf(QWidget* field) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return plain->textCursor();
    if (auto* rich = qobject_cast<QTextEdit*>(field)) return rich->textCursor();
    // Another kind of widget gets a null cursor, whose position and anchor read as -1;
    // insertAtCursor tests for that.
    return {};
}

// textCursor() returns a copy, so a moved cursor has no effect on the widget until it is set back
// here.
void setTextCursorOf(QWidget* field, const QTextCursor& cursor) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) plain->setTextCursor(cursor);
    if (auto* rich = qobject_cast<QTextEdit*>(field)) rich->setTextCursor(cursor);
}

}  // namespace

QString TextFieldAccess::text() const {
    if (auto* line = qobject_cast<QLineEdit*>(field_)) return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field_)) return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(field_)) return rich->toPlainText();
    return {};
}

int TextFieldAccess::anchor() const {
    if (auto* line = qobject_cast<QLineEdit*>(field_)) {
        if (!line->hasSelectedText()) return line->cursorPosition();
        const int start = line->selectionStart();
        const int end = start + line->selectedText().size();
        // QLineEdit reports no anchor, so it is taken as the end of the selection opposite the
        // caret. With 2 to 5 selected, a caret at 2 gives anchor 5 and a caret at 5 gives anchor
        // 2.
        return line->cursorPosition() == start ? end : start;
    }
    return textCursorOf(field_).anchor();
}

int TextFieldAccess::cursor() const {
    if (auto* line = qobject_cast<QLineEdit*>(field_)) return line->cursorPosition();
    return textCursorOf(field_).position();
}

void TextFieldAccess::setText(const QString& text, int cursor) {
    if (auto* line = qobject_cast<QLineEdit*>(field_)) {
        line->setText(text);
        line->setCursorPosition(cursor);
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field_)) {
        plain->setPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(field_)) {
        rich->setPlainText(text);
    }
    // Fetched after setPlainText, which resets the caret. The clamp matters because QTextCursor
    // ignores a position outside the document.
    QTextCursor caret = textCursorOf(field_);
    caret.setPosition(std::clamp(cursor, 0, static_cast<int>(text.size())));
    setTextCursorOf(field_, caret);
}

void TextFieldAccess::select(int start, int end) {
    if (auto* line = qobject_cast<QLineEdit*>(field_)) {
        line->setSelection(start, end - start);
        return;
    }
    QTextCursor caret = textCursorOf(field_);
    // The first move sets anchor and caret together; the second leaves the anchor at start and
    // takes the caret to end.
    caret.setPosition(start);
    caret.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursorOf(field_, caret);
}

bool consumeOpeningVariableBraceTrigger(TextFieldAccess field, const QKeyEvent* event) {
    if (event->text() != "{" && event->key() != Qt::Key_BraceLeft) return false;
    const int caret = field.cursor();
    if (field.anchor() != caret) return false;
    const QString text = field.text();
    if (caret <= 0 || caret > text.size() || text.at(caret - 1) != '{') return false;
    // For "ab{" with the caret at 3, the brace at index 2 goes, leaving "ab" and the caret at 2.
    field.setText(text.left(caret - 1) + text.mid(caret), caret - 1);
    return true;
}

void insertAtCursor(TextFieldAccess field, const QString& inserted) {
    const QString text = field.text();
    // A selection made backwards has its caret before its anchor, hence min and max. In "abcde"
    // with anchor 4 and caret 2, inserting "XY" gives "abXYe" with the caret at 4.
    const int start = std::min(field.anchor(), field.cursor());
    const int end = std::max(field.anchor(), field.cursor());
    // Without a usable position the text is appended at the end.
    if (start < 0 || end > text.size()) {
        field.setText(text + inserted, static_cast<int>(text.size() + inserted.size()));
        return;
    }
    field.setText(text.left(start) + inserted + text.mid(end), static_cast<int>(start + inserted.size()));
}

}  // namespace fernhollow::ui
