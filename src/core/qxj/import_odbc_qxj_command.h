/*
 * Converts an ODBC import configuration to an app-interpreted command and back, carrying the table
 * name outside the payload as the INTO name.
 */
#pragma once

#include <optional>
#include <string>

#include "core/qxj/qxj_command_grammar.h"

namespace fernhollow {

// IMPORT ODBC INTO "<table>" FROM CONFIG '<payload>';
std::string buildImportOdbcSqlCommand(const std::string& tableName, const std::string& payloadJson);
template <class Config>
std::string buildImportOdbcSqlCommand(const Config& config) {
    return buildImportOdbcSqlCommand(config.tableName, config.toJsonString());
}
std::optional<ConfigImportCommand> tryParseOdbcImportCommand(const std::string& command);
template <class Config>
std::optional<Config> tryParseOdbcImportConfigFromCommand(const std::string& command) {
    auto parts = tryParseOdbcImportCommand(command);
    if (!parts) return std::nullopt;
    // When the payload names another table, the INTO name is the one the returned configuration
    // bears.
    return configWithTableName<Config>(*parts);
}

}  // namespace fernhollow
