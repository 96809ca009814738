#pragma once

class QLayout;

namespace fernhollow::ui {

// Empties a layout of rows that are about to be built again. The old rows are hidden at once and
// deleted later (one of them may be sending the signal that asked for the rebuild).
void clearLayoutRows(QLayout* layout);

}  // namespace fernhollow::ui
