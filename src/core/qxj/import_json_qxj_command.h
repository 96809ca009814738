/*
 * Converts a JSON import configuration to an app-interpreted command and back, for any type with
 * the members that the templates call.
 */
#pragma once

#include <optional>
#include <string>

#include "core/qxj/qxj_command_grammar.h"

namespace fernhollow {

// IMPORT JSON INTO "<table>" FROM CONFIG '<payload>';
std::string buildImportJsonSqlCommand(const std::string& tableName, const std::string& payloadJson);
template <class Config>
std::string buildImportJsonSqlCommand(const Config& config) {
    return buildImportJsonSqlCommand(config.tableName, config.toJsonString());
}
std::optional<ConfigImportCommand> tryParseJsonImportCommand(const std::string& command);
template <class Config>
std::optional<Config> tryParseJsonImportConfigFromCommand(const std::string& command) {
    auto parts = tryParseJsonImportCommand(command);
    // None means the text is not a JSON import command; a command with a bad identifier throws
    // from the parser instead.
    if (!parts) return std::nullopt;
    return configWithTableName<Config>(*parts);
}

}  // namespace fernhollow
