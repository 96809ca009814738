/*
 * Ties the JSON kind to the shared FROM CONFIG grammar, so what the builder writes is matched by
 * the same keywords on reading.
 */
#include "core/qxj/import_json_qxj_command.h"

namespace fernhollow {

std::string buildImportJsonSqlCommand(const std::string& tableName, const std::string& payloadJson) {
    return buildConfigImportCommand(config_import_kinds::json, tableName, payloadJson);
}

std::optional<ConfigImportCommand> tryParseJsonImportCommand(const std::string& command) {
    return tryParseConfigImportCommand(config_import_kinds::json, command);
}

}  // namespace fernhollow
