#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QVBoxLayout;

namespace fernhollow::ui {

// A modal dialog over `parent`: the title, scrollable left-aligned content filled by `fill` and
// "OK". It opens as tall as its content, within the window, so nothing starts cut off; opened
// without blocking, `closed` runs when it is dismissed.
QDialog* openContentDialog(QWidget* parent, const QString& objectName, const QString& title,
                           const std::function<void(QVBoxLayout*, QWidget*)>& fill, std::function<void()> closed = {});

// The same with a scrollable selectable text (a bold heading first when given).
QDialog* openTextDialog(QWidget* parent, const QString& objectName, const QString& title, const QString& heading,
                        const QString& text, std::function<void()> closed = {});

// "SQL Script Failed": "Script failed at statement <n>" (or "Script execution failed"), then
// "Error:" and the cleaned error text.
QDialog* openScriptFailedDialog(QWidget* parent, const QString& heading, const QString& errorText,
                                std::function<void()> closed = {});

}  // namespace fernhollow::ui
