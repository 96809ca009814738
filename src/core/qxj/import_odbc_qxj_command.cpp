/*
 * Ties the ODBC kind to the shared FROM CONFIG grammar, so the builder and the parser cannot drift
 * apart in their keywords.
 */
#include "core/qxj/import_odbc_qxj_command.h"

namespace fernhollow {

std::string buildImportOdbcSqlCommand(const std::string& tableName, const std::string& payloadJson) {
    return buildConfigImportCommand(config_import_kinds::odbc, tableName, payloadJson);
}

std::optional<ConfigImportCommand> tryParseOdbcImportCommand(const std::string& command) {
    return tryParseConfigImportCommand(config_import_kinds::odbc, command);
}

}  // namespace fernhollow
