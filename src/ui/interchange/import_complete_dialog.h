#pragma once

#include <vector>

#include "core/interchange/imported_flow_tables.h"

class QDialog;
class QWidget;

namespace fernhollow::ui {

// "Import Complete" with a line per kind that came over and one per name that changed, or "Import
// Failed" when nothing did; opened with open(), "OK" closes it. Nothing waits for it.
QDialog* showImportCompleteDialog(QWidget* parent, int tables, int scripts, int flows,
                                  const std::vector<ImportRename>& renames = {});

}  // namespace fernhollow::ui
