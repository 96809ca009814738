#include "core/exports/export_registration.h"

#include <optional>

#include "core/exports/excel_export_service.h"
#include "core/exports/export_path_variables.h"
#include "core/exports/export_png_command.h"
#include "core/qxj/export_excel_qxj_command.h"
#include "core/sql_executor/app_command_registry.h"

namespace fernhollow {
namespace {

int64_t runExportExcelCommand(const std::string& command, const AppCommandContext& context) {
    if (!context.writtenText.empty() && context.writtenText != command) {
        std::optional<ExportExcelOptions> written;
        try {
            written = parseExportExcelCommand(context.writtenText);
        } catch (const std::exception&) {
            // Placeholders where a key wants a fixed form: check every one of them.
        }
        if (written) {
            checkExportPathVariables(written->outputFolder, context.manager);
            checkExportPathVariables(written->fileName, context.manager);
        } else {
            checkExportPathVariables(context.writtenText, context.manager);
        }
    }
    ExcelExportService::execute(parseExportExcelCommand(command), context.manager);
    return 0;
}

int64_t runExportPngCommand(const std::string& command, const AppCommandContext& context) {
    executeExportToPngCommand(command, context.manager, context.writtenText);
    return 0;
}

}  // namespace

void registerFileExports() {
    AppCommandRegistry::registerHandler(AppCommand::exportToExcel, runExportExcelCommand);
    AppCommandRegistry::registerHandler(AppCommand::exportToPng, runExportPngCommand);
}

}  // namespace fernhollow
