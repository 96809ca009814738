#pragma once

#include <QString>

class QDialog;
class QVBoxLayout;

namespace fernhollow::ui {

// The common frame of the shell's dialogs: modal, the window title, a heading in the title style,
// the standard margins. Returns the column to fill. `width` > 0 fixes the width.
QVBoxLayout* beginDialog(QDialog* dialog, const QString& objectName, const QString& title, int width = 0);

}  // namespace fernhollow::ui
