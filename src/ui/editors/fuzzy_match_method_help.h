#pragma once

class QDialog;
class QWidget;

namespace fernhollow::ui {

// "Fuzzy match methods": which method suits which field, opened without blocking; one "Close".
QDialog* showFuzzyMatchMethodHelpDialog(QWidget* parent);

}  // namespace fernhollow::ui
