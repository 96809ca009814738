#pragma once

namespace fernhollow {

// IMPORT GOOGLE SHEETS commands and Import Data tasks of Google Sheets kind run through the importer.
void registerGoogleSheetsImporter();

}  // namespace fernhollow
