/*
 * Prints lines to standard error, holding back those below warning level unless an atomic verbose
 * flag is set, and derives the level of a trace line from marker words in it.
 */
#include "core/utils/console_log.h"

#include <atomic>
#include <initializer_list>
#include <iostream>

namespace fernhollow {
namespace {

std::atomic<bool> verbose{false};

}  // namespace

LogLevel levelOfTrace(const std::string& line) {
    // Matching is case-sensitive, and "ould not" covers both "Could not" and "could not".
    for (const char* mark : {"Warning", "WARNING", "Error", "ERROR", "\u26a0", "failed", "Failed", "ould not", "not found"}) {
        if (line.find(mark) != std::string::npos) return LogLevel::warning;
    }
    return LogLevel::info;
}

void logLine(LogLevel level, const std::string& line) {
    if (level < LogLevel::warning && !verbose.load(std::memory_order_relaxed)) return;
    std::clog << line << '\n';
}

void setVerboseConsole(bool on) { verbose.store(on, std::memory_order_relaxed); }
bool verboseConsole() { return verbose.load(std::memory_order_relaxed); }

}  // namespace fernhollow
