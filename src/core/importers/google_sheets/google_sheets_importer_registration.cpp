/*
 * Makes Google Sheets imports reachable from commands and from tasks. Both adapters turn their
 * input into a config and call the same importer; they differ in where the settings come from, who
 * writes the command-log row and how conversion losses are reported.
 */
#include "core/importers/google_sheets/google_sheets_importer_registration.h"

#include <iostream>

#include "core/importers/google_sheets/google_sheets_duckdb_importer.h"
#include "core/qxj/import_google_sheets_qxj_command.h"
#include "core/sql_executor/app_command_registry.h"
#include "core/sql_executor/app_side_import_registry.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace google_sheets_registration_detail {

// The executor logs the statement itself, so the importer writes no command-log row here; what
// the casts lost is still said.
int64_t runImportGoogleSheetsCommand(const std::string& command, const AppCommandContext& context) {
    auto config = tryParseGoogleSheetsImportConfigFromCommand<GoogleSheetsImportConfig>(command);
    if (!config) throw FernhollowException("Expected IMPORT GOOGLE SHEETS INTO \"<table>\" FROM CONFIG '<json>'.");
    // With the log row turned off, the importer does not put the loss summary anywhere itself, so
    // the losses are collected here and printed to the error stream when there are some.
    ConversionCheck losses;
    const int64_t rows = importGoogleSheetsConfigToDuckDb(context.manager, *config, context.source, false,
                                                          context.originFlowId, context.originScriptId, &losses);
    if (!losses.empty())
        std::cerr << "Table \"" << config->tableName << "\" from Google Sheets: " << conversionCheckSummary(losses) << '\n';
    return rows;
}

// The task's output table wins over the saved one.
int64_t runGoogleSheetsImportTask(const AppSideImportRequest& request) {
    GoogleSheetsImportConfig config = GoogleSheetsImportConfig::fromJsonString(request.savedConfigText);
    // A blank target keeps the saved table name; without this test the copy would carry an empty
    // name into the import.
    if (!config_text::isBlank(request.targetTable)) config = config.copyWith(request.targetTable);
    // A task has a flow as its origin and no script, hence the nullopt. Losses go back through the
    // request instead of the error stream, and the log row is written by the importer.
    return importGoogleSheetsConfigToDuckDb(request.manager, config, request.source, true, request.flowId, std::nullopt,
                                            request.conversionCheck, request.columnsReadPast);
}

}  // namespace google_sheets_registration_detail

void registerGoogleSheetsImporter() {
    using namespace google_sheets_registration_detail;
    AppCommandRegistry::registerHandler(AppCommand::importGoogleSheets, runImportGoogleSheetsCommand);
    AppSideImportRegistry::registerImporter("GOOGLE_SHEETS", runGoogleSheetsImportTask);
}

}  // namespace fernhollow
