#pragma once

#include <QFont>
#include <QString>

namespace fernhollow::ui {

// `text` wrapped into at most `lines` lines of `width` pixels in `font` (at word boundaries, or
// anywhere in a word longer than a line), the last line cut with an ellipsis when text is left.
QString elidedLines(const QString& text, const QFont& font, int width, int lines);

}  // namespace fernhollow::ui
