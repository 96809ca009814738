/*
 * Ties the Google Sheets kind to the shared FROM CONFIG builder and parser, so both directions
 * take the comment line and keywords from the same descriptor.
 */
#include "core/qxj/import_google_sheets_qxj_command.h"

namespace fernhollow {

std::string buildImportGoogleSheetsSqlCommand(const std::string& tableName, const std::string& payloadJson) {
    return buildConfigImportCommand(config_import_kinds::googleSheets, tableName, payloadJson);
}

std::optional<ConfigImportCommand> tryParseGoogleSheetsImportCommand(const std::string& command) {
    return tryParseConfigImportCommand(config_import_kinds::googleSheets, command);
}

}  // namespace fernhollow
