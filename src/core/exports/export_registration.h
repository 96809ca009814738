#pragma once

namespace fernhollow {

// Registers the handlers of the export commands the interpreter runs in the application
// (EXPORT TO EXCEL, EXPORT TO PNG). Call once at start-up, before any run.
void registerFileExports();

}  // namespace fernhollow
