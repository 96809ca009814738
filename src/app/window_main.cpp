#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "core/shell/application_handlers.h"
#include "core/cli/qxj_cli_args.h"
#include "core/cli/startup_sequence.h"
#include "core/scheduler/scheduler_service.h"
#include "core/duckdb/startup_logger.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/utils/console_log.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/application_fonts.h"

namespace {

void reportLogFile(fernhollow::StartupLogger& log) {
    const auto path = log.logFilePath();
    if (!path) {
        log.log("WARNING: Log file path is null - logging may not be working");
        fernhollow::logWarning("WARNING: Startup logger file path is null");
        return;
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(*path, ec);
    log.log("Log file location: " + path->string());
    log.log(std::string("Log file exists: ") + (exists ? "true" : "false"));
    const auto size = exists ? std::filesystem::file_size(*path, ec) : 0;
    if (exists) log.log("Log file size: " + std::to_string(size) + " bytes");
    fernhollow::logInfo("=== STARTUP LOG FILE LOCATION ===\nLog file: " + path->string() +
                        "\nFile exists: " + (exists ? "true" : "false"));
    if (exists) fernhollow::logInfo("File size: " + std::to_string(size) + " bytes");
    fernhollow::logInfo(std::string(34, '='));
}

}  // namespace

// The window program, started by the `fernhollow` entry beside it with the user's command line
// once that entry has found it is neither a batch job nor a scheduled run, and a display exists.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The console shows warnings and errors; --verbose adds what each step did. The command line's
    // reader passes over the option like any other it does not know.
    if (std::find(arguments.begin(), arguments.end(), "--verbose") != arguments.end()) fernhollow::setVerboseConsole(true);
    fernhollow::registerApplicationHandlers();  // before any run the window starts
    auto& log = fernhollow::StartupLogger::instance();
    // Cron lines and the start-up check name the entry, which lives beside this program.
    const auto exe = fernhollow::StartupSequence::executablePath(argv[0]).parent_path() / "fernhollow";
    // What start-up tells of its log file is information: on the console with --verbose only.
    std::ostream quiet(nullptr);
    std::ostream& startupConsole = fernhollow::verboseConsole() ? std::cerr : quiet;
    if (auto code = fernhollow::StartupSequence::runUntilWindow(arguments, exe, log, startupConsole)) return *code;

    const auto args = fernhollow::QxjCliArgs::parse(arguments);
    fernhollow::StartupSequence::logProjectPath(arguments, args.projectPath(), log);
    // Only a batch job ends here; any other command line opens the window (with its project, if any).
    if (auto error = args.validationError()) log.log("Command line is not a batch job (" + *error + "); opening the window");
    log.log("Step 1: Initializing Qt Widgets " + std::string(qVersion()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fernhollow"));
    fernhollow::ui::installApplicationFonts();
    log.log("Step 1: \u2713 Qt Widgets initialized");
    log.log("Step 2: Initializing window manager...");
    fernhollow::ui::ApplicationAssembly application(
        {fernhollow::DuckDbManager::instance(), args.projectPath(), exe.string(),
         std::make_shared<fernhollow::SystemCrontabProcess>()});
    log.log("Step 2: \u2713 Window manager initialized");
    log.log("Step 6: Starting the application window");
    application.start();
    log.log("Step 6: \u2713 Application window started");
    log.log("=== STARTUP COMPLETE ===");
    reportLogFile(log);
    return app.exec();
}
