#pragma once

#include <QString>

#include "core/shell/theme_palette.h"

class QLabel;
class QWidget;

namespace fernhollow::ui {

// The data views' states without a grid (loading, no data, an error): a mark over a text, centred.
QWidget* centredState(QWidget* top, QLabel* text, QWidget* parent);
// A large glyph of the icon font for such a state.
QLabel* stateGlyph(const QString& name, ColorRole role, QWidget* parent);

}  // namespace fernhollow::ui
