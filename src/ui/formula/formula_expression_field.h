#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "ui/formula/field_variable_context.h"

class QLabel;
class QPlainTextEdit;

namespace fernhollow::ui {

class FormulaRichField;

// The one entry for formulas and filters: the formula rich field (pills, suggestions, F2), or a
// plain text field with F2 and the "{{" trigger. Holds no state of its own; the owner reads text().
class FormulaExpressionField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool richEditor = false;
        QString hint;       // the plain field's hint
        QString richHint;   // the rich field's hint (empty: its default)
        int maxLines = 1;
        int richMaxLines = 3;
        bool placeholderPills = true;
    };
    FormulaExpressionField(const QString& text, FieldVariableContext context, Options options, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isRich() const { return rich_ != nullptr; }
    FormulaRichField* richField() const { return rich_; }
    // The text widget that has the keyboard (the rich field's editor or the plain field).
    QPlainTextEdit* textWidget() const;

signals:
    void textChanged(const QString& text);

private:
    FormulaRichField* rich_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
};

// The labelled filter block of the Count, Statistics and Total editors: the rich field when a
// project database path is known, else a plain three-line field whose hint tells about F2.
// problem() refuses a filter that is not one expression, in the words the generator uses.
class TaskFilterExpressionSection : public QWidget {
    Q_OBJECT
public:
    TaskFilterExpressionSection(const QString& label, const QString& text, FieldVariableContext context,
                                QWidget* parent = nullptr);
    FormulaExpressionField* field() const { return field_; }
    QString text() const;
    // None when the filter may be saved.
    std::optional<std::string> problem() const;

private:
    FormulaExpressionField* field_;
};

}  // namespace fernhollow::ui
