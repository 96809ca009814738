/*
 * Carries a process from its first log line to the point where a batch job has run or a window is
 * due. runUntilWindow sets the order: the log file is opened first so that later steps can be
 * recorded, then the DuckDB library is looked for, and then the command line decides between a
 * batch run and none. Trouble with the log folder or the library check is caught and reported as
 * text, so neither ends the start. The StartupLogger passed in is the state these steps share.
 */
#include "core/cli/startup_sequence.h"

#include <chrono>
#include <fstream>

#include "core/cli/batch_log_sink.h"
#include "core/cli/qxj_batch_runner.h"
#include "core/cli/qxj_cli_args.h"
#include "core/duckdb/startup_logger.h"
#include "core/utils/app_paths.h"

namespace fernhollow {

namespace {

// The native libraries the DuckDB binding needs beside the executable (the C API has one).
constexpr const char* kDuckDbLibraries[] = {"libduckdb.so"};

std::string boolText(bool value) { return value ? "true" : "false"; }

// Progress goes to the console because the log has no file yet at this point. Any standard
// exception from the support folder, including a failed creation, leads to "logs" beside the
// executable. If that folder cannot be created either, the exception leaves this function and is
// caught in initializeStartupLog.
std::filesystem::path chooseLogFolder(const std::filesystem::path& executableDir, std::ostream& console) {
    try {
        const auto support = appSupportFolder();
        console << "StartupLogger: Application support directory: " << support.string() << '\n';
        const auto logs = support / "logs";
        console << "StartupLogger: Log directory will be: " << logs.string() << '\n';
        if (std::filesystem::exists(logs)) {
            console << "StartupLogger: Log directory already exists: " << logs.string() << '\n';
        } else {
            std::filesystem::create_directories(logs);
            console << "StartupLogger: Created log directory: " << logs.string() << '\n';
        }
        return logs;
    } catch (const std::exception& error) {
        console << "StartupLogger: Failed to use application support directory: " << error.what() << '\n'
                << "StartupLogger: Falling back to executable directory...\n";
        const auto logs = executableDir / "logs";
        std::filesystem::create_directories(logs);
        return logs;
    }
}

}  // namespace

std::string StartupSequence::logFileName(const std::string& localIsoStamp) {
    // Cuts the fraction first: "2024-05-01T14:03:09.250" becomes "2024-05-01T14:03:09". Without a
    // dot, find gives npos and the whole stamp is kept. The colons then turn into "-", as some
    // file systems refuse them in names.
    std::string stamp = localIsoStamp.substr(0, localIsoStamp.find('.'));
    for (char& c : stamp) {
        if (c == ':') c = '-';
    }
    return "startup_" + stamp + ".log";
}

void StartupSequence::initializeStartupLog(StartupLogger& log, const std::filesystem::path& executableDir,
                                           std::ostream& console) {
    if (log.logFilePath()) return;
    // Declared outside the try so that the handler can name it. It is still empty if choosing the
    // folder failed, and the console then shows "null".
    std::filesystem::path file;
    try {
        const std::string stamp = BatchLogSink::localTimestamp(std::chrono::system_clock::now());
        file = chooseLogFolder(executableDir, console) / logFileName(stamp);
        console << "StartupLogger: Log file path: " << file.string() << '\n';
        {
            // Append mode keeps what is already there when two starts within the same second
            // arrive at the same name. The inner block closes the stream, so the header is written
            // out before the existence check and before the logger is given the file.
            std::ofstream out(file, std::ios::binary | std::ios::app);
            std::string started = stamp;
            // Index 10 is the "T" after the ten characters of the date, so the header reads
            // "2024-05-01 14:03:09". This relies on the stamp starting with a full ISO date.
            started[10] = ' ';
            out << "=== APPLICATION STARTUP LOG ===\n"
                << "Started at: " << started << "\n"
                << "Log file location: " << file.string() << "\n"
                << "Full path: " << std::filesystem::absolute(file).string() << "\n\n";
        }
        console << (std::filesystem::exists(file) ? "StartupLogger: ✓ Log file created successfully\n"
                                                  : "StartupLogger: ⚠ WARNING: Log file does not exist after write attempt\n");
        // The logger gets the file only once the header is in it, which keeps the header at the
        // top.
        log.setLogFile(file);
        log.log("Logger initialized successfully");
        console << "StartupLogger: Logger initialized. Log file: " << file.string() << '\n'
                << "=== STARTUP LOG FILE ===\nLocation: " << file.string() << '\n'
                << "Full path: " << std::filesystem::absolute(file).string() << '\n'
                << "File exists: " << boolText(std::filesystem::exists(file)) << '\n'
                << std::string(23, '=') << '\n';
    } catch (const std::exception& error) {
        const std::string text = std::string("ERROR: Could not initialize logger: ") + error.what();
        log.log(text);
        console << "StartupLogger: " << text << '\n'
                << "StartupLogger: Log file path was: " << (file.empty() ? "null" : file.string()) << '\n';
    }
}

void StartupSequence::checkDuckDbLibraries(StartupLogger& log, const std::filesystem::path& executablePath) {
    log.log("Step 4: Checking for DuckDB dependencies...");
    try {
        const auto folder = executablePath.parent_path();
        log.log("  Executable path: " + executablePath.string());
        log.log("  Executable directory: " + folder.string());
        std::vector<std::string> missing;
        for (const char* name : kDuckDbLibraries) {
            const auto path = folder / name;
            // This overload of exists can throw, for instance when the folder may not be searched.
            // The handler below logs that as a warning, and the closing "completed" line is
            // written in either case.
            const bool exists = std::filesystem::exists(path);
            log.log(std::string("  Checking for ") + name + " at: " + path.string());
            log.log(std::string("  ") + name + " exists: " + boolText(exists));
            if (!exists) missing.emplace_back(name);
        }
        if (missing.empty()) {
            log.log("  ✓ All DuckDB DLL files found");
        } else {
            log.log("  ⚠ WARNING: Some DuckDB DLL files are missing. The app may hang when trying to use DuckDB.");
            log.log("  Required files:");
            for (const auto& name : missing) log.log("    - " + name);
            log.log("  These files should be in the same directory as the executable.");
        }
    } catch (const std::exception& error) {
        log.logError("Step 4: WARNING - Could not check for DuckDB DLL files", std::string(error.what()));
    }
    log.log("Step 4: ✓ DuckDB dependency check completed");
}

// The arguments serve only to choose between the two messages for a missing path. The extension is
// tested on a lower-case copy, so "A.QXJ" counts while the log shows the path as typed. Another
// extension is logged as being opened too, but gives false.
bool StartupSequence::logProjectPath(const std::vector<std::string>& arguments,
                                     const std::optional<std::string>& projectPath, StartupLogger& log) {
    if (!projectPath) {
        log.log(arguments.empty() ? "Step 5: No command line arguments"
                                  : "Step 5: Command line arguments present but no project path recognized");
        return false;
    }
    log.log("Step 5: Opening file from command line: " + *projectPath);
    std::string lower = *projectPath;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool isQxj = lower.ends_with(".qxj");
    if (isQxj) log.log("Step 5: Detected .qxj file - will open as Fernhollow project");
    return isQxj;
}

std::filesystem::path StartupSequence::executablePath(const char* argv0) {
    std::error_code ec;
    // With the error_code overload a missing /proc entry is no exception, only a reason to go on
    // to argv[0]. A relative argv[0] is then resolved against the current directory.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self;
    return std::filesystem::absolute(argv0, ec);
}

std::optional<int> StartupSequence::runUntilWindow(const std::vector<std::string>& arguments,
                                                   const std::filesystem::path& executablePath, StartupLogger& log,
                                                   std::ostream& console) {
    initializeStartupLog(log, executablePath.parent_path(), console);
    log.log("=== APPLICATION STARTUP ===");
    checkDuckDbLibraries(log, executablePath);
    const QxjCliArgs args = QxjCliArgs::parse(arguments);
    // "--batch" with a project but no run target is not a batch job and gives none. Two run
    // targets with a project do pass, so that the runner receives the faulty command line instead
    // of a window opening.
    if (!args.isBatchJob()) return std::nullopt;
    log.log("Batch mode: unattended run requested");
    const int code = QxjBatchRunner::run(args, log);
    log.log("Batch mode: exiting with code " + std::to_string(code));
    return code;
}

}  // namespace fernhollow
