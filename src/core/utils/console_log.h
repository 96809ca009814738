#pragma once

#include <sstream>
#include <string>

namespace fernhollow {

// How much a console line matters. Warnings and errors always reach standard error; information
// and debugging lines only when the console is verbose (--verbose), so a run prints what it was
// asked to print and what went wrong.
enum class LogLevel { debug, info, warning, error };

void logLine(LogLevel level, const std::string& line);
inline void logInfo(const std::string& line) { logLine(LogLevel::info, line); }
inline void logWarning(const std::string& line) { logLine(LogLevel::warning, line); }
// The level a trace line names itself: "Warning: ...", "ERROR ...", "⚠ ...", "... failed" are
// warnings, anything else is information.
LogLevel levelOfTrace(const std::string& line);
inline void logTrace(const std::string& line) { logLine(levelOfTrace(line), line); }

// The parts written one after another, as a stream would ("Found ", n, " tables").
template <class... Parts>
std::string logText(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

void setVerboseConsole(bool verbose);
bool verboseConsole();

}  // namespace fernhollow
