#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>

#include "core/shell/application_handlers.h"
#include "core/cli/qxj_cli_args.h"
#include "core/cli/startup_sequence.h"
#include "core/scheduler/scheduled_run_wrapper.h"
#include "core/scheduler/scheduler_service.h"
#include "core/duckdb/startup_logger.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/utils/console_log.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/application_fonts.h"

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
    // The console shows warnings and errors; --verbose adds what each step did. The command line's
    // reader passes over the option like any other it does not know.
    if (std::find(arguments.begin(), arguments.end(), "--verbose") != arguments.end()) fernhollow::setVerboseConsole(true);
    // What cron and the log-on entry start: the wrapper decides, runs the batch job as a child, and records it.
    if (arguments.size() == 2 && arguments[0] == fernhollow::ScheduledRunWrapper::kOption) {
        fernhollow::SystemCrontabProcess crontab;
        fernhollow::ScheduledRunHistory history(fernhollow::SchedulerFiles::forUser().historyFile);
        fernhollow::ScheduledRunWrapper wrapper(crontab, history, executablePath(argv[0]).string());
        wrapper.setInteractive(::isatty(STDERR_FILENO) != 0);
        return wrapper.run(arguments[1], std::cerr);
    }
    fernhollow::registerApplicationHandlers();  // before any run, batch runs included
    auto& log = fernhollow::StartupLogger::instance();
    const auto exe = executablePath(argv[0]);
    // What start-up tells of its log file is information: on the console with --verbose only.
    std::ostream quiet(nullptr);
    std::ostream& startupConsole = fernhollow::verboseConsole() ? std::cerr : quiet;
    if (auto code = fernhollow::StartupSequence::runUntilWindow(arguments, exe, log, startupConsole)) return *code;

    const auto args = fernhollow::QxjCliArgs::parse(arguments);
    fernhollow::StartupSequence::logProjectPath(arguments, args.projectPath(), log);
    // Only a batch job ends here; any other command line opens the window (with its project, if any).
    if (auto error = args.validationError()) log.log("Command line is not a batch job (" + *error + "); opening the window");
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
