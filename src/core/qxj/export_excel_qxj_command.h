#pragma once

#include <string>

#include "core/qxj/export_excel_options.h"

namespace fernhollow {

// The EXPORT TO EXCEL block of KEY = value lines.
std::string buildExportExcelCommand(const ExportExcelOptions& options);
// Throws QxjCommandFormatException for a text that is not a complete EXPORT TO EXCEL command.
ExportExcelOptions parseExportExcelCommand(const std::string& text);

}  // namespace fernhollow
