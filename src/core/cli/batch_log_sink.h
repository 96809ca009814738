#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace fernhollow {

// Appends "[<local time>] <message>" records to the --log file, each flushed at once. A record
// that cannot be written only prints a warning: the run goes on.
class BatchLogSink {
public:
    explicit BatchLogSink(std::optional<std::string> logPath);

    void writeln(const std::string& message) const;

    // "2026-05-01T14:03:09.120" (three more digits when the microseconds are not zero), local time.
    static std::string localTimestamp(std::chrono::system_clock::time_point when);

private:
    std::optional<std::string> logPath_;
};

}  // namespace fernhollow
