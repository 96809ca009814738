#pragma once

#include <QColor>

namespace fernhollow::ui {

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace fernhollow::ui
