#pragma once

class QDialog;
class QWidget;

namespace fernhollow::ui {

// "Import Complete" with a line per kind that came over, or "Import Failed" when nothing did;
// opened with open(), "OK" closes it. Nothing waits for it.
QDialog* showImportCompleteDialog(QWidget* parent, int tables, int scripts, int flows);

}  // namespace fernhollow::ui
