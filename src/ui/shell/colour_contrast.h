#pragma once

#include <QColor>

namespace fernhollow::ui {

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// `over` laid on `under` at `share` (0 to 1) of its strength: what a tint shows.
QColor blended(const QColor& under, const QColor& over, double share);

// Dark ink (#212121) or white, whichever reads better on `ground`.
QColor inkFor(const QColor& ground);

// Below 3:1 a mark or a text can hardly be seen.
inline constexpr double kLegibleContrast = 3.0;

// `ink` itself where it reads on `ground` at `ratio` or better; otherwise ink mixed towards white
// (on a dark ground) or black (on a light one) just far enough, so a fixed colour keeps its hue
// in either theme.
QColor legibleOn(const QColor& ink, const QColor& ground, double ratio = kLegibleContrast);

}  // namespace fernhollow::ui
