#pragma once

#include <QDialog>

#include "core/formula/formula_autocomplete_source.h"
#include "ui/formula/field_variable_context.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace fernhollow::ui {

// "Insert field or variable" (or "Insert variable" when limited to variables): a search box over
// the Fields, Variables and Session variables sections; clicking a row closes the dialog with its
// insert text (`picked`). Session variables load on the database worker when the dialog opens.
class FieldVariablePickerDialog : public QDialog {
    Q_OBJECT
public:
    FieldVariablePickerDialog(FieldVariableContext context, bool variablesOnly, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    // The insert texts of the rows shown, section by section (for tests and keyboard use).
    QStringList shownInsertTexts() const;
    void pickShown(int index);

signals:
    void picked(const QString& insertText);

private:
    void loadSession();
    void rebuild();

    FieldVariableContext context_;
    bool variablesOnly_;
    bool loading_ = false;
    QString sessionError_;
    SessionVariableRows session_;
    QLineEdit* search_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QStringList shown_;
};

// The scope of a text field that accepts fields and variables: F2 opens the picker (limited to
// variables when `f2VariablesOnly`), and, with `doubleBraceTrigger`, typing "{{" opens it limited
// to variables; the chosen text is inserted at the caret. Install on any QLineEdit,
// QPlainTextEdit or QTextEdit; it lives as the field's child.
class FieldVariableF2Scope : public QObject {
    Q_OBJECT
public:
    FieldVariableF2Scope(QWidget* field, FieldVariableContext context, bool f2VariablesOnly,
                         bool doubleBraceTrigger);
    void setContext(FieldVariableContext context) { context_ = std::move(context); }
    // Opens the picker as F2 would.
    FieldVariablePickerDialog* openPicker(bool variablesOnly);

signals:
    void inserted(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* field_;
    FieldVariableContext context_;
    bool f2VariablesOnly_;
    bool doubleBraceTrigger_;
};

}  // namespace fernhollow::ui
