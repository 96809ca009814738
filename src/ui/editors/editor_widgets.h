#pragma once

#include <QString>

#include <optional>
#include <string>

class QColor;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace fernhollow::ui {

// Small building blocks the editors share, so every editor reads the same.
// The line under an automatic output name: the table the task writes, by its real name. A task of
// a stored flow writes Task002_F<flow>, which stays in the project; only a flow not stored yet
// writes Task002, which is cleared at session end.
QString autoNamedOutputNote(const std::string& taskName, const std::optional<std::string>& flowId);

QLabel* boldLabel(const QString& text);
// Small grey italic text (the "Note: ..." lines).
QLabel* noteLabel(const QString& text);
// Small grey text under a section title.
QLabel* helpLine(const QString& text);
// A red inline error line, hidden until it has a text.
QLabel* errorLabel(const char* objectName);
// A flat tool button showing one icon of the icon font.
QToolButton* iconButton(const char* objectName, const QString& icon, const QColor& color, const QString& tooltip);
// A framed box headed by its bold title (none when empty), added to `into`; returns the box's column.
QVBoxLayout* framedBox(QVBoxLayout* into, const QString& title, const char* objectName);

}  // namespace fernhollow::ui
