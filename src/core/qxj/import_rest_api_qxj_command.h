/*
 * Converts a REST API import configuration to an app-interpreted command and back. The payload
 * comes from toCommandPayloadJsonString, not from the toJsonString used for the JSON, ODBC and
 * Google Sheets kinds.
 */
#pragma once

#include <optional>
#include <string>

#include "core/qxj/qxj_command_grammar.h"

namespace fernhollow {

// IMPORT REST API INTO "<table>" FROM CONFIG '<payload>';
std::string buildImportRestApiSqlCommand(const std::string& tableName, const std::string& payloadJson);
template <class Config>
std::string buildImportRestApiSqlCommand(const Config& config) {
    return buildImportRestApiSqlCommand(config.tableName, config.toCommandPayloadJsonString());
}
std::optional<ConfigImportCommand> tryParseRestApiImportCommand(const std::string& command);
template <class Config>
std::optional<Config> tryParseRestApiImportConfigFromCommand(const std::string& command) {
    auto parts = tryParseRestApiImportCommand(command);
    if (!parts) return std::nullopt;
    // copyWith runs even when both names agree, whereas configWithTableName skips it in that case.
    return Config::fromJsonString(parts->payloadJson).copyWith(parts->tableName);
}

}  // namespace fernhollow
