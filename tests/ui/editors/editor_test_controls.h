#pragma once

// What the aggregate editor tests do with an editor's controls, as a user would.

#include <algorithm>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/models/analytics_task.h"
#include "ui/formula/formula_expression_field.h"

namespace fernhollow::ui::testing {

template <class T>
T* control(QWidget* dialog, const char* name) {
    T* found = dialog->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline void pressSave(QDialog* dialog) {
    QTest::mouseClick(control<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
}

// Clicks the button of a list row ("addField", "removeField", "sortDirection").
inline void clickRowButton(QListWidget* list, int row, const char* button) {
    ASSERT_NE(list, nullptr);
    ASSERT_LT(row, list->count());
    QWidget* cell = list->itemWidget(list->item(row));
    ASSERT_NE(cell, nullptr) << "row " << row << " has no buttons";
    auto* target = cell->findChild<QToolButton*>(button);
    ASSERT_NE(target, nullptr) << button;
    QTest::mouseClick(target, Qt::LeftButton);
}

inline QStringList rowTexts(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Picks an entry of a drop-down as a click on it does.
inline void choose(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

inline void typeOver(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Types into the filter section's field, replacing what it held.
inline void typeFilter(QDialog* dialog, const QString& text) {
    QPlainTextEdit* edit = control<FormulaExpressionField>(dialog, "filterExpression")->textWidget();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Whether a variable of that base name reaches the task.
inline bool hasVariable(const AnalyticsTask& task, const std::string& base) {
    return std::any_of(task.scalarVariables.begin(), task.scalarVariables.end(),
                       [&](const TaskScalarVariable& v) { return v.baseVariableName == base; });
}

}  // namespace fernhollow::ui::testing
