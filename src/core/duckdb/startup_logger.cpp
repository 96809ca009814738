/*
 * Stamps messages with the local time and passes them through writeLine, which guards the shared
 * lists and the file path with one mutex. Until a file is set, lines wait in pending_; setting it
 * replays them in order. A bounded list of recent lines is kept beside this for takeRecentLines,
 * which empties it.
 */
#include "core/duckdb/startup_logger.h"

#include <chrono>
#include <ctime>
#include <fstream>

#include "core/duckdb/console_print.h"
#include "core/utils/local_time.h"

namespace fernhollow {
namespace {

std::string localIsoNow() { return localIsoTimestampMicros(std::chrono::system_clock::now()); }

constexpr size_t kRecentLimit = 2000;

}  // namespace

StartupLogger& StartupLogger::instance() {
    // Never deleted, so code running during static destruction can still log.
    static StartupLogger* logger = new StartupLogger();
    return *logger;
}

void StartupLogger::log(const std::string& message) { writeLine("[" + localIsoNow() + "] " + message); }

void StartupLogger::logError(const std::string& message, const std::optional<std::string>& error,
                             const std::optional<std::string>& stackTrace) {
    log("ERROR: " + message);
    if (error) log("  Error details: " + *error);
    if (stackTrace) log("  Stack trace: " + *stackTrace);
}

void StartupLogger::setLogFile(const std::filesystem::path& path) {
    std::vector<std::string> pending;
    {
        std::lock_guard lock(mutex_);
        file_ = path;
        // Taken out under the lock but written after its release: writeLine locks the same
        // non-recursive mutex, so calling it in this block would deadlock.
        pending.swap(pending_);
    }
    for (const auto& line : pending) writeLine(line);
}

std::optional<std::filesystem::path> StartupLogger::logFilePath() const {
    std::lock_guard lock(mutex_);
    return file_;
}

std::vector<std::string> StartupLogger::takeRecentLines() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    lines.swap(recent_);
    return lines;
}

void StartupLogger::writeLine(const std::string& line) {
    std::lock_guard lock(mutex_);
    // At 2000 lines the oldest 1000 go at once, which spares shifting the whole vector on each
    // later append.
    if (recent_.size() >= kRecentLimit) recent_.erase(recent_.begin(), recent_.begin() + kRecentLimit / 2);
    recent_.push_back(line);
    if (!file_) {
        pending_.push_back(line);
        return;
    }
    std::ofstream out(*file_, std::ios::app);
    if (out) out << line << '\n';
    // Catches both a file that did not open and an error set by the write. The error_code form of
    // exists below does not throw.
    if (!out) {
        std::error_code ec;
        consolePrint("StartupLogger: ERROR writing to log file: could not append");
        consolePrint("StartupLogger: Log file path: " + file_->string());
        consolePrint(std::string("StartupLogger: Log file exists: ") +
                     (std::filesystem::exists(*file_, ec) ? "true" : "false"));
    }
}

}  // namespace fernhollow
