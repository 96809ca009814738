/*
 * Connects the importer to the command registry and to the registry of import tasks. Each adapter
 * turns saved text into a configuration and runs the same import with `requireSaved`, so a secret
 * goes only to a host already saved for it. They differ in who writes the command log and in where
 * conversion losses are reported.
 */
#include "core/importers/rest_api/rest_api_importer_registration.h"

#include <iostream>

#include "core/importers/rest_api/rest_api_duckdb_importer.h"
#include "core/qxj/import_rest_api_qxj_command.h"
#include "core/sql_executor/app_command_registry.h"
#include "core/sql_executor/app_side_import_registry.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace {

// The executor logs the statement itself, so the importer writes no command-log row here.
int64_t runImportRestApiCommand(const std::string& command, const AppCommandContext& context) {
    auto config = tryParseRestApiImportConfigFromCommand<RestApiImportConfig>(command);
    if (!config) throw FernhollowException("Expected IMPORT REST API INTO \"<table>\" FROM CONFIG '<json>'.");
    ConversionCheck losses;
    const int64_t rows = importRestApiConfigToDuckDb(context.manager, *config, context.source, false,
                                                     context.originFlowId, SecretHostPolicy::requireSaved, &losses);
    // This path writes no command-log row that could carry the losses, so they go to standard
    // error.
    if (!losses.empty())
        std::cerr << "Table \"" << config->tableName << "\" from REST API: " << conversionCheckSummary(losses) << '\n';
    return rows;
}

// The task's output table wins over the saved one.
int64_t runRestApiImportTask(const AppSideImportRequest& request) {
    RestApiImportConfig config = RestApiImportConfig::fromJsonString(request.savedConfigText);
    // With "orders" saved and "stage" as target, the rows go to "stage"; a blank target keeps
    // "orders".
    if (!config_text::isBlank(request.targetTable)) config = config.copyWith(request.targetTable);
    // Here the importer does write the command-log row, and the losses go to the request's own
    // object.
    return importRestApiConfigToDuckDb(request.manager, config, request.source, true, request.flowId,
                                       SecretHostPolicy::requireSaved, request.conversionCheck);
}

}  // namespace

// Must run before commands or tasks of this kind are dispatched, since both registries find the
// importer through these entries.
void registerRestApiImporter() {
    AppCommandRegistry::registerHandler(AppCommand::importRestApi, runImportRestApiCommand);
    AppSideImportRegistry::registerImporter("REST_API", runRestApiImportTask);
}

}  // namespace fernhollow
