#pragma once

class QMessageBox;

namespace fernhollow::ui {

// A message box whose informative text (a list of columns, one a line) can be taller than the
// screen: the text goes in a scroll area no taller than half the screen, so the box fits and its
// buttons stay reachable. The text is the box's informative text still. Call after the text and
// the buttons are set.
void scrollInformativeText(QMessageBox* box);

}  // namespace fernhollow::ui
