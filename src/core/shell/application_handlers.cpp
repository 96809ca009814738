/*
 * Calls the registration functions one after another and keeps no state of its own; an exception
 * from one leaves those after it uncalled.
 */
#include "core/shell/application_handlers.h"

#include "core/exports/export_registration.h"
#include "core/importers/file_importer_registration.h"
#include "core/interchange/qxj_table_import_command.h"
#include "core/print_report/print_report_registration.h"
#include "core/visualization/flow_visualization_chart_service.h"

namespace fernhollow {

void registerApplicationHandlers() {
    registerFileImporters();
    registerPrintReportImporter();
    registerInterchangeCommands();
    registerFileExports();
    registerVisualizationCharts();
}

}  // namespace fernhollow
