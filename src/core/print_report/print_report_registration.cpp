/*
 * Connects two callers to importPrintReportToDuckDb: a command text, parsed here into its
 * definition and table name, and an Import Data task, whose saved config text already is the
 * definition. Both handlers are local to this code, so the registries reach them only after
 * registerPrintReportImporter has run.
 */
#include "core/print_report/print_report_registration.h"

#include "core/print_report/print_report_import.h"
#include "core/qxj/import_print_report_qxj_command.h"
#include "core/sql_executor/app_command_registry.h"
#include "core/sql_executor/app_side_import_registry.h"

namespace fernhollow {

namespace {

// The replay of a logged command: the executor writes its command-log rows itself.
int64_t runImportPrintReportCommand(const std::string& command, const AppCommandContext& context) {
    const ImportPrintReportOptions options = parseImportPrintReportCommand(command);
    ConversionCheck check;
    const int64_t rows = importPrintReportToDuckDb(context.manager, options.configJson, options.tableName,
                                                   context.source, context.originFlowId, context.originScriptId, &check);
    // The rows are committed by now, so lost or changed values only add a warning and the row
    // count is still returned.
    if (!check.empty() && context.warnings) {
        context.warnings->push_back("WARNING: Print report import of table \"" + options.tableName +
                                    "\": " + conversionCheckSummary(check));
    }
    return rows;
}

int64_t runPrintReportImportTask(const AppSideImportRequest& request) {
    // No script id is passed for a task, and a null conversionCheck just means the caller gets no
    // tally.
    return importPrintReportToDuckDb(request.manager, request.savedConfigText, request.targetTable, request.source,
                                     request.flowId, std::nullopt, request.conversionCheck);
}

}  // namespace

void registerPrintReportImporter() {
    AppCommandRegistry::registerHandler(AppCommand::importPrintReport, runImportPrintReportCommand);
    AppSideImportRegistry::registerImporter("PRINT_REPORT", runPrintReportImportTask);
}

}  // namespace fernhollow
