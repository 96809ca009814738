#pragma once

namespace fernhollow {

// Registers the file importers with the executor (IMPORT EXCEL, IMPORT JSON and IMPORT REST API commands replayed
// from the command log and in scripts) and with the flow runner (Import Data tasks with an Excel
// JSON or REST API configuration), and gives loaded flows' Import Data tasks their fields back from their
// saved settings. Called once at start, before any run; calling it again is harmless.
void registerFileImporters();

}  // namespace fernhollow
