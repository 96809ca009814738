#pragma once

#include <QWidget>

#include "ui/formula/field_variable_context.h"

class QLineEdit;

namespace fernhollow::ui {

// A file name field with its extension shown after the text (".xlsx", ".del", ".png"). Typing
// the extension itself removes it again, in any letter case. F2 inserts fields or variables and
// "{{" opens the variable picker.
class SuffixedNameField : public QWidget {
    Q_OBJECT
public:
    SuffixedNameField(const QString& text, const QString& extension, const QString& hint,
                      FieldVariableContext context, bool f2VariablesOnly, QWidget* parent = nullptr);
    QLineEdit* lineEdit() const { return edit_; }
    QString text() const;

signals:
    void textChanged(const QString& text);

private:
    QLineEdit* edit_;
};

// The hint of an export name field: session variables are listed only with a project path.
QString exportNameHint(const QString& what, const FieldVariableContext& context, const QString& withoutSession);

}  // namespace fernhollow::ui
