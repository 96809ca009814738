#pragma once

namespace fernhollow {

// Registers the IMPORT PRINT REPORT command and the print-report Import Data tasks' import.
void registerPrintReportImporter();

}  // namespace fernhollow
