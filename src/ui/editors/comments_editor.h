#pragma once

#include <functional>

#include <QWidget>

#include "ui/formula/field_variable_context.h"

class QPlainTextEdit;

namespace fernhollow::ui {



// The Comments editor's view: the comment text exactly as typed, with F2 and "{{" for fields
// and variables. Embedded without buttons, the text is read through captureForViewTables.
class CommentsEditor : public QWidget {
    Q_OBJECT
public:
    CommentsEditor(const QString& text, FieldVariableContext context, QWidget* parent = nullptr);
    QString text() const;
    QPlainTextEdit* textField() const { return text_; }
    // {"commentText": the current text, untrimmed}
    std::string captureForViewTables() const;

private:
    QPlainTextEdit* text_;
};


}  // namespace fernhollow::ui
