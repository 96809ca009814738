#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;

namespace fernhollow::ui {

// Small building blocks the editors share, so every editor reads the same.
QLabel* boldLabel(const QString& text);
// Small grey italic text (the "Note: ..." lines).
QLabel* noteLabel(const QString& text);
// A red inline error line, hidden until it has a text.
QLabel* errorLabel(const char* objectName);
// A framed box headed by its bold title, added to `into`; returns the box's column.
QVBoxLayout* framedBox(QVBoxLayout* into, const QString& title, const char* objectName);

}  // namespace fernhollow::ui
