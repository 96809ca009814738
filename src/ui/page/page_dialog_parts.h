#pragma once

#include <functional>

#include <QColor>
#include <QString>
#include <QStringList>

#include "core/shell/theme_palette.h"

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace fernhollow::ui {

// Small building blocks the page's dialogs share, so each dialog only arranges them.
namespace page_parts {

QColor roleColor(ColorRole role);
// A Material Icons glyph as a label, `pixelSize` square.
QLabel* iconLabel(const QString& glyph, const QColor& color, int pixelSize, QWidget* parent = nullptr);
QLabel* textLabel(const QString& text, TextStyle style, bool bold = false, QWidget* parent = nullptr);
// A titled block: an icon and "<title>" in `color`, then one line per entry (rich text allowed).
QWidget* fieldCategory(const QString& glyph, const QString& title, const QColor& color, const QStringList& lines,
                       QWidget* parent = nullptr);
// A tinted box with an information icon and the text.
QWidget* infoBox(const QString& text, QWidget* parent = nullptr);
QWidget* divider(QWidget* parent = nullptr);
// A flat text button whose text (and icon, when given) is drawn in `color`.
QPushButton* tintedButton(const QString& text, const QColor& color, const QString& glyph = {},
                          QWidget* parent = nullptr);
// "Cancel" / "<confirm>" question, opened without blocking; `confirmed` runs only for the
// confirming button. Returns the dialog (it deletes itself when closed).
QDialog* confirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
                 bool destructive, const QString& objectName, std::function<void()> confirmed);
// Opens a dialog window-modal without blocking (open()); it deletes itself once closed.
void openDialog(QWidget* dialog);

}  // namespace page_parts
}  // namespace fernhollow::ui
