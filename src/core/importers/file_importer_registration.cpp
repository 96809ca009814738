/*
 * Connects the Excel and JSON importers to the two places imports are started from: the executor's
 * command registry and the app-side import registry used by tasks. Each importer has a pair of
 * adapters, one that reads its settings out of command text and one that reads a task's saved
 * settings and redirects them to the task's table. Both adapters of a pair end in the same
 * importer class. The REST API, Google Sheets and ODBC importers bring their own registration
 * functions, which are called from here.
 */
#include "core/importers/file_importer_registration.h"

#include "core/field_propagation/field_propagation_manager.h"
#include "core/importers/excel/excel_duckdb_importer.h"
#include "core/importers/google_sheets/google_sheets_importer_registration.h"
#include "core/importers/import_data_output_fields.h"
#include "core/importers/json/json_duckdb_importer.h"
#include "core/importers/odbc/odbc_command_replay.h"
#include "core/importers/rest_api/rest_api_importer_registration.h"
#include "core/qxj/import_excel_qxj_command.h"
#include "core/qxj/import_json_qxj_command.h"
#include "core/utils/fernhollow_exception.h"
#include "core/sql_executor/app_command_registry.h"
#include "core/sql_executor/app_side_import_registry.h"

namespace fernhollow {

namespace {

// IMPORT EXCEL ... FROM CONFIG replays without a new command-log row (the executor writes its
// own); the older ... SHEET form derives its columns from the sheet and is logged.
int64_t runImportExcelCommand(const std::string& command, const AppCommandContext& context) {
    // The config form is tried first; only a command that yields no config is parsed as the older
    // form.
    if (auto config = tryParseExcelImportConfigFromCommand<ExcelImportConfig>(command)) {
        return ExcelDuckDbImporter::importExcelConfigToDuckDb(context.manager, *config, context.source,
                                                              context.originFlowId, context.originScriptId, false);
    }
    const ImportExcelOptions options = parseImportExcelCommand(command);
    return ExcelDuckDbImporter::importExcelPseudoSqlToDuckDb(context.manager, options.filePath, options.ignoreRows,
                                                             context.source, context.originFlowId,
                                                             context.originScriptId, options.sheetName,
                                                             options.tableName, options.header);
}

int64_t runExcelImportTask(const AppSideImportRequest& request) {
    // The task's table takes the place of the one in the saved text, so the import follows the
    // task even when the saved settings name another table.
    const ExcelImportConfig config = ExcelImportConfig::fromJsonString(request.savedConfigText).copyWith(request.targetTable);
    return ExcelDuckDbImporter::importExcelConfigToDuckDb(request.manager, config, request.source, request.flowId,
                                                          std::nullopt, true, request.conversionCheck,
                                                          request.columnsReadPast);
}

int64_t runImportJsonCommand(const std::string& command, const AppCommandContext& context) {
    auto config = tryParseJsonImportConfigFromCommand<JsonImportConfig>(command);
    // JSON has no older form to fall back on, so a command without a config ends here.
    if (!config) throw FernhollowException("Expected IMPORT JSON INTO \"<table>\" FROM CONFIG '<json>'.");
    // The flag that is false for commands and true for tasks stands before the flow id here, but
    // after both ids in the Excel call, so the argument lists cannot be copied from one to the
    // other.
    return JsonDuckDbImporter::importJsonConfigToDuckDb(context.manager, *config, context.source, false,
                                                        context.originFlowId);
}

int64_t runJsonImportTask(const AppSideImportRequest& request) {
    const JsonImportConfig config = JsonImportConfig::fromJsonString(request.savedConfigText).copyWith(request.targetTable);
    return JsonDuckDbImporter::importJsonConfigToDuckDb(request.manager, config, request.source, true, request.flowId,
                                                        request.conversionCheck);
}

}  // namespace

void registerFileImporters() {
    AppCommandRegistry::registerHandler(AppCommand::importExcel, runImportExcelCommand);
    AppSideImportRegistry::registerImporter("EXCEL", runExcelImportTask);
    AppCommandRegistry::registerHandler(AppCommand::importJson, runImportJsonCommand);
    AppSideImportRegistry::registerImporter("JSON", runJsonImportTask);
    registerRestApiImporter();
    registerGoogleSheetsImporter();
    registerOdbcImporter();
    // Only hands the function over; nothing is restored at this point.
    FieldPropagationManager::setDefaultImportDataOutputRestorer(restoreImportDataOutputFieldsIfNeeded);
}

}  // namespace fernhollow
