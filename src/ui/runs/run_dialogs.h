#pragma once

#include <functional>

#include <QDialog>
#include <QString>

namespace fernhollow::ui {

// A plain modal dialog over `parent`: the title, a scrollable selectable text (a bold heading
// first when given) and "OK". Opened without blocking; `closed` runs when it is dismissed.
QDialog* openTextDialog(QWidget* parent, const QString& objectName, const QString& title, const QString& heading,
                        const QString& text, std::function<void()> closed = {});

// "SQL Script Failed": "Script failed at statement <n>" (or "Script execution failed"), then
// "Error:" and the cleaned error text.
QDialog* openScriptFailedDialog(QWidget* parent, const QString& heading, const QString& errorText,
                                std::function<void()> closed = {});

}  // namespace fernhollow::ui
