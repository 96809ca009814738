#include <filesystem>
#include <iostream>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>

#include "core/cli/qxj_cli_args.h"
#include "core/cli/startup_sequence.h"
#include "core/flow_canvas/flow_model.h"
#include "core/importers/file_importer_registration.h"
#include "core/print_report/print_report_registration.h"
#include "core/scheduler/scheduler_service.h"
#include "core/interchange/qxj_table_import_command.h"
#include "core/exports/export_registration.h"
#include "core/visualization/flow_visualization_chart_service.h"
#include "core/duckdb/startup_logger.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/utils/build_info.h"
#include "ui/acl/acl_mode.h"
#include "ui/alteryx_import/alteryx_import_command.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/editors/task_editor_opener.h"
#include "ui/interchange/arbutus_import_command.h"
#include "ui/interchange/project_interchange_commands.h"
#include "ui/page/flow_page.h"
#include "ui/page/flow_page_controller.h"
#include "ui/runs/command_log_inline_view.h"
#include "ui/runs/flow_model_run_host.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/scheduler/scheduler_entry_points.h"
#include "ui/secrets/secrets_manager_command.h"
#include "ui/shell/application_fonts.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_controller.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_page_link.h"
#include "ui/tour/ftx_integration.h"
#include "ui/viewer/ai_explorer_view.h"
#include "ui/viewer/live_data_view_host.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/view_tables_adhoc_runner.h"
#include "ui/visualization/visualization_workspace_view.h"

namespace {

std::filesystem::path executablePath(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self;
    return std::filesystem::absolute(argv0, ec);
}

void reportLogFile(fernhollow::StartupLogger& log) {
    const auto path = log.logFilePath();
    if (!path) {
        log.log("WARNING: Log file path is null - logging may not be working");
        std::cout << "WARNING: Startup logger file path is null\n";
        return;
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(*path, ec);
    log.log("Log file location: " + path->string());
    log.log(std::string("Log file exists: ") + (exists ? "true" : "false"));
    const auto size = exists ? std::filesystem::file_size(*path, ec) : 0;
    if (exists) log.log("Log file size: " + std::to_string(size) + " bytes");
    std::cout << "=== STARTUP LOG FILE LOCATION ===\nLog file: " << path->string()
              << "\nFile exists: " << (exists ? "true" : "false") << "\n";
    if (exists) std::cout << "File size: " << size << " bytes\n";
    std::cout << std::string(34, '=') << std::endl;
}

// Qt aborts the process when it finds no display; tell the user instead.
bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

// The command line is read before any window toolkit is touched: batch jobs run headless
// (cron, CI) and end the process with the runner's exit code.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    fernhollow::registerFileImporters();  // before any run, batch runs included
    fernhollow::registerPrintReportImporter();
    fernhollow::registerInterchangeCommands();
    fernhollow::registerFileExports();
    fernhollow::registerVisualizationCharts();
    auto& log = fernhollow::StartupLogger::instance();
    const auto exe = executablePath(argv[0]);
    if (auto code = fernhollow::StartupSequence::runUntilWindow(arguments, exe, log, std::cerr)) return *code;

    const auto args = fernhollow::QxjCliArgs::parse(arguments);
    fernhollow::StartupSequence::logProjectPath(arguments, args.projectPath(), log);
    if (auto error = args.validationError()) {
        std::cout << "ERROR: " << *error << "\n\n" << fernhollow::QxjCliArgs::usageText();
        return 2;
    }
    // The window toolkit starts only now, so batch runs above never need a display.
    if (!hasDisplay()) {
        log.log("ERROR: No display to open the window on");
        std::cout << "ERROR: No display to open the window on (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are "
                     "unset). Saved SQL scripts and flows run without one:\n\n"
                  << fernhollow::QxjCliArgs::usageText();
        return 1;
    }
    log.log("Step 1: Initializing Qt Widgets " + std::string(qVersion()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fernhollow"));
    fernhollow::ui::installApplicationFonts();
    log.log("Step 1: \u2713 Qt Widgets initialized");
    log.log("Step 2: Initializing window manager...");
    // The open flow outlives the window that shows it.
    fernhollow::FlowModel flow;
    fernhollow::ui::MainWindow window(fernhollow::DuckDbManager::instance());
    auto* workspace = fernhollow::ui::FlowWorkspaceView::install(window, flow);
    auto* editors = fernhollow::ui::TaskEditorOpener::install(window, flow, *workspace);
    fernhollow::ui::FlowModelRunHost runHost(flow);
    fernhollow::ui::FlowRunController runs(window, runHost);
    fernhollow::ui::installSecretsManagerCommand(window);
    fernhollow::ui::installSchedulerCommand(window, std::make_shared<fernhollow::SystemCrontabProcess>(), exe.string());
    auto* sidebar = fernhollow::ui::SidebarController::install(window);
    fernhollow::ui::ProjectInterchangeCommands::install(window, [sidebar] { sidebar->reload(); });
    fernhollow::ui::ArbutusImportCommand::install(window, [sidebar] { sidebar->reload(); });
    auto* dataView = fernhollow::ui::TableDataView::install(window);
    auto* adhoc = fernhollow::ui::ViewTablesAdhocRunner::install(window, *dataView, *sidebar);
    auto* charts = fernhollow::ui::VisualizationWorkspaceView::install(window, *sidebar);
    adhoc->setVisualizationCreator([charts](const std::string& table) { charts->openCreator(table); });
    fernhollow::ui::AiExplorerView::install(window, *sidebar);
    fernhollow::ui::CommandLogInlineView::install(
        window, {[&runHost] { runHost.reloadAfterRun(); }, [&runHost] { runHost.reloadAfterRun(); }, {}});
    log.log("Step 2: \u2713 Window manager initialized");
    log.log("Step 3: Setting window properties...");
    window.setWindowTitle(QStringLiteral("Fernhollow"));
    window.setMinimumSize(900, 600);
    log.log("Step 3: \u2713 Window properties set");
    log.log("Step 6: Starting the application window");
    fernhollow::ui::ShellController controller(window, args.projectPath());
    auto* page = fernhollow::ui::FlowPage::install(window, controller, flow, runs);
    page->setTaskOpener([editors](const std::string& taskId) { editors->open(taskId); });
    auto* live = fernhollow::ui::LiveDataViewHost::install(window, *workspace, *page, flow, &runs);
    editors->page().setAfterTaskSave([live](const std::string& taskId) { live->taskSaved(taskId); });
    editors->page().setUpdateFieldFlow([page](const std::string& taskId, std::function<void()> onFieldsUpdated) {
        page->operations().showUpdateFieldFlow(taskId, std::move(onFieldsUpdated));
    });
    fernhollow::ui::linkSidebarToFlowPage(*sidebar, *page, runs);
    fernhollow::ui::AlteryxImportCommand::install(window, *page);
    fernhollow::ui::FtxIntegration::install(window, controller, flow, page->files(), runs);
    fernhollow::ui::installAclMode({window, controller, flow, *page, *sidebar, runs});
    page->files().setVisualizationGuard(charts->guard());
    window.show();
    controller.start();
    log.log("Step 6: \u2713 Application window started");
    log.log("=== STARTUP COMPLETE ===");
    reportLogFile(log);
    return app.exec();
}
