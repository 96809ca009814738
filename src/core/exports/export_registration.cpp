/*
 * Connects the two file-export commands with the code that runs them. Both handlers work in the
 * same order: the paths parsed from the command as written go to checkWrittenExportPaths, and only
 * when that returns does the resolved command run. A failure in the check or the parser therefore
 * stops the export before it starts.
 */
#include "core/exports/export_registration.h"

#include "core/exports/excel_export_service.h"
#include "core/exports/export_path_variables.h"
#include "core/exports/export_png_command.h"
#include "core/qxj/export_excel_qxj_command.h"
#include "core/sql_executor/app_command_registry.h"

namespace fernhollow {
namespace {

// The lambda uses the same parser as the run below, so a change to the command's syntax reaches
// the check and the export together.
int64_t runExportExcelCommand(const std::string& command, const AppCommandContext& context) {
    checkWrittenExportPaths(context.writtenText, command, context.manager, [](const std::string& written) {
        const ExportExcelOptions options = parseExportExcelCommand(written);
        return std::vector<std::string>{options.outputFolder, options.fileName};
    });
    ExcelExportService::execute(parseExportExcelCommand(command), context.manager);
    return 0;
}

int64_t runExportPngCommand(const std::string& command, const AppCommandContext& context) {
    checkWrittenExportPaths(context.writtenText, command, context.manager, [](const std::string& written) {
        return std::vector<std::string>{exportToPngPath(parseExportToPngPayload(written))};
    });
    executeExportToPngCommand(command, context.manager);
    return 0;
}

}  // namespace

void registerFileExports() {
    AppCommandRegistry::registerHandler(AppCommand::exportToExcel, runExportExcelCommand);
    AppCommandRegistry::registerHandler(AppCommand::exportToPng, runExportPngCommand);
}

}  // namespace fernhollow
