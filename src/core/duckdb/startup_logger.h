#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

// The process-wide start-up log: one "[<local ISO-8601 time>] <message>" line per entry. Lines are held in
// memory until a file is set, then appended to it. Never fails its callers.
class StartupLogger {
public:
    static StartupLogger& instance();

    void log(const std::string& message);
    void logError(const std::string& message, const std::optional<std::string>& error = std::nullopt,
                  const std::optional<std::string>& stackTrace = std::nullopt);

    // Chooses the file and flushes the pending lines into it.
    void setLogFile(const std::filesystem::path& path);
    std::optional<std::filesystem::path> logFilePath() const;
    // Lines not yet written to a file (and, for tests, everything logged since the last take).
    std::vector<std::string> takeRecentLines();

private:
    void writeLine(const std::string& line);

    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> file_;
    std::vector<std::string> pending_;
    std::vector<std::string> recent_;
};

}  // namespace fernhollow
