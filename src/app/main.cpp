#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/cli/qxj_cli_args.h"
#include "core/cli/startup_sequence.h"
#include "core/duckdb/startup_logger.h"
#include "core/utils/build_info.h"

namespace {

std::filesystem::path executablePath(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self;
    return std::filesystem::absolute(argv0, ec);
}

}  // namespace

// The command line is read before any window toolkit is touched: batch jobs run headless
// (cron, CI) and end the process with the runner's exit code.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto& log = fernhollow::StartupLogger::instance();
    const auto exe = executablePath(argv[0]);
    if (auto code = fernhollow::StartupSequence::runUntilWindow(arguments, exe, log, std::cerr)) return *code;

    const auto args = fernhollow::QxjCliArgs::parse(arguments);
    fernhollow::StartupSequence::logProjectPath(arguments, args.projectPath(), log);
    if (auto error = args.validationError()) {
        std::cout << "ERROR: " << *error << "\n\n" << fernhollow::QxjCliArgs::usageText();
        return 2;
    }
    log.log("Step 6: No window in this build; printing what the command line can do");
    std::cout << "Fernhollow " << fernhollow::applicationVersion() << " (DuckDB " << fernhollow::duckDbLibraryVersion()
              << ")\n"
              << "The window is not part of this build yet. Saved SQL scripts and flows of a project run unattended:\n\n"
              << fernhollow::QxjCliArgs::usageText();
    log.log("Step 6: ✓ Usage printed");
    log.log("=== STARTUP COMPLETE ===");
    return 0;
}
