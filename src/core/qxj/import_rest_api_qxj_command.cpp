/*
 * Ties the REST API kind to the shared FROM CONFIG grammar; the two-word keyword may be split by
 * any white space on reading.
 */
#include "core/qxj/import_rest_api_qxj_command.h"

namespace fernhollow {

std::string buildImportRestApiSqlCommand(const std::string& tableName, const std::string& payloadJson) {
    return buildConfigImportCommand(config_import_kinds::restApi, tableName, payloadJson);
}

std::optional<ConfigImportCommand> tryParseRestApiImportCommand(const std::string& command) {
    return tryParseConfigImportCommand(config_import_kinds::restApi, command);
}

}  // namespace fernhollow
