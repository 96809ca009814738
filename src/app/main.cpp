#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "core/cli/qxj_cli_args.h"
#include "core/cli/startup_sequence.h"
#include "core/duckdb/startup_logger.h"
#include "core/scheduler/scheduled_run_wrapper.h"
#include "core/scheduler/scheduler_service.h"
#include "core/shell/application_handlers.h"
#include "core/utils/console_log.h"

// The command every user, cron line and script starts. It links the core only: batch jobs and
// scheduled runs load no window toolkit. Any other command line is handed, unchanged, to the
// window program beside it.
namespace {

// Qt aborts the process when it finds no display; tell the user instead.
bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

int startWindow(const std::filesystem::path& exe, const std::vector<std::string>& arguments, char** argv,
                fernhollow::StartupLogger& log) {
    const auto args = fernhollow::QxjCliArgs::parse(arguments);
    if (!hasDisplay()) {
        // The same start-up log a window start writes, so the failure is found where the others are.
        std::ostream quiet(nullptr);
        fernhollow::StartupSequence::runUntilWindow(arguments, exe, log, quiet);
        fernhollow::StartupSequence::logProjectPath(arguments, args.projectPath(), log);
        if (auto error = args.validationError()) log.log("Command line is not a batch job (" + *error + "); opening the window");
        log.log("ERROR: No display to open the window on");
        std::cout << "ERROR: No display to open the window on (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are "
                     "unset). Saved SQL scripts and flows run without one:\n\n"
                  << fernhollow::QxjCliArgs::usageText();
        return 1;
    }
    const auto window = exe.parent_path() / "fernhollow-window";
    ::execv(window.c_str(), argv);
    std::cerr << "ERROR: Cannot start the window program " << window.string() << ": " << std::strerror(errno) << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The console shows warnings and errors; --verbose adds what each step did. The command line's
    // reader passes over the option like any other it does not know.
    if (std::find(arguments.begin(), arguments.end(), "--verbose") != arguments.end()) fernhollow::setVerboseConsole(true);
    const auto exe = fernhollow::StartupSequence::executablePath(argv[0]);
    // What cron and the log-on entry start: the wrapper decides, runs the batch job as a child, and records it.
    if (arguments.size() == 2 && arguments[0] == fernhollow::ScheduledRunWrapper::kOption) {
        fernhollow::SystemCrontabProcess crontab;
        fernhollow::ScheduledRunHistory history(fernhollow::SchedulerFiles::forUser().historyFile);
        fernhollow::ScheduledRunWrapper wrapper(crontab, history, exe.string());
        wrapper.setInteractive(::isatty(STDERR_FILENO) != 0);
        return wrapper.run(arguments[1], std::cerr);
    }
    auto& log = fernhollow::StartupLogger::instance();
    if (!fernhollow::QxjCliArgs::parse(arguments).isBatchJob()) return startWindow(exe, arguments, argv, log);
    fernhollow::registerApplicationHandlers();  // before any run
    // What start-up tells of its log file is information: on the console with --verbose only.
    std::ostream quiet(nullptr);
    std::ostream& startupConsole = fernhollow::verboseConsole() ? std::cerr : quiet;
    const auto code = fernhollow::StartupSequence::runUntilWindow(arguments, exe, log, startupConsole);
    return code.value_or(1);
}
