#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fernhollow {

class StartupLogger;

// The steps of process start that need no window: the start-up log file, the DuckDB library
// check and the batch dispatch. The command line is read before anything of the window toolkit
// is touched, so batch runs work without a display.
class StartupSequence {
public:
    // Chooses "logs/startup_<stamp>.log" under the application-support folder (else beside the
    // executable), writes the header and the lines logged so far. Does nothing the second time.
    static void initializeStartupLog(StartupLogger& log, const std::filesystem::path& executableDir,
                                     std::ostream& console);
    // "startup_2024-05-01T14-03-09.log" for a local time of 14:03:09 on 1 May 2024.
    static std::string logFileName(const std::string& localIsoStamp);

    // Step 4: logs whether the DuckDB library lies beside the executable. Never stops start-up.
    static void checkDuckDbLibraries(StartupLogger& log, const std::filesystem::path& executablePath);

    // Everything up to the batch dispatch. Returns the exit code of a batch job, or none when the
    // window would start (the caller then goes on).
    // The running program's own file (argv[0] made absolute where /proc cannot tell).
    static std::filesystem::path executablePath(const char* argv0);
    static std::optional<int> runUntilWindow(const std::vector<std::string>& arguments,
                                             const std::filesystem::path& executablePath, StartupLogger& log,
                                             std::ostream& console);

    // Step 5 lines for the project path of a non-batch start; true when it is a .qxj project.
    static bool logProjectPath(const std::vector<std::string>& arguments, const std::optional<std::string>& projectPath,
                               StartupLogger& log);
};

}  // namespace fernhollow
