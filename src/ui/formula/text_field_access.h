#pragma once

#include <QString>

class QKeyEvent;
class QWidget;

namespace fernhollow::ui {

// The text, caret and selection of a QLineEdit, QPlainTextEdit or QTextEdit, read and written
// the same way, so the variable helpers below serve every kind of text field.
class TextFieldAccess {
public:
    explicit TextFieldAccess(QWidget* field) : field_(field) {}

    QWidget* widget() const { return field_; }
    QString text() const;
    // Selection anchor and caret positions (equal when nothing is selected).
    int anchor() const;
    int cursor() const;
    void setText(const QString& text, int cursor);
    void select(int start, int end);

private:
    QWidget* field_;
};

// A "{" typed right after another "{" with a collapsed caret: removes the first "{" and answers
// true, so the caller consumes the key and opens the variable picker (whose result brings its
// own braces). Any other key answers false and changes nothing.
bool consumeOpeningVariableBraceTrigger(TextFieldAccess field, const QKeyEvent* event);

// Replaces the selection with the text (at the caret when nothing is selected) and puts the
// caret right after it.
void insertAtCursor(TextFieldAccess field, const QString& text);

}  // namespace fernhollow::ui
