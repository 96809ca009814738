#pragma once

#include <QString>

class QDialog;
class QPushButton;
class QVBoxLayout;

namespace fernhollow::ui {

// The common frame of the shell's dialogs: modal, the window title, a heading in the title style,
// the standard margins. Returns the column to fill. `width` > 0 fixes the width.
QVBoxLayout* beginDialog(QDialog* dialog, const QString& objectName, const QString& title, int width = 0);

// A flat "Close" button at the right end of a last row of `column`; the caller connects it.
QPushButton* addCloseFooter(QDialog* dialog, QVBoxLayout* column);

// Keeps a shown dialog inside the window it opens over (the screen without one): at most
// `preferredHeight` tall and no taller than that room less a margin, moved to lie wholly inside it.
void fitDialogIntoWindow(QDialog* dialog, int preferredHeight);

}  // namespace fernhollow::ui
