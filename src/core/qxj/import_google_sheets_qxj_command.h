/*
 * Converts a Google Sheets import configuration to an app-interpreted command and back. The
 * templates keep this header free of any concrete configuration type.
 */
#pragma once

#include <optional>
#include <string>

#include "core/qxj/qxj_command_grammar.h"

namespace fernhollow {

// IMPORT GOOGLE SHEETS INTO "<table>" FROM CONFIG '<payload>';
std::string buildImportGoogleSheetsSqlCommand(const std::string& tableName, const std::string& payloadJson);
template <class Config>
std::string buildImportGoogleSheetsSqlCommand(const Config& config) {
    return buildImportGoogleSheetsSqlCommand(config.tableName, config.toJsonString());
}
std::optional<ConfigImportCommand> tryParseGoogleSheetsImportCommand(const std::string& command);
template <class Config>
std::optional<Config> tryParseGoogleSheetsImportConfigFromCommand(const std::string& command) {
    auto parts = tryParseGoogleSheetsImportCommand(command);
    if (!parts) return std::nullopt;
    // The INTO name replaces a different one inside the payload, so changing the table name in the
    // command text is enough to retarget the import.
    return configWithTableName<Config>(*parts);
}

}  // namespace fernhollow
