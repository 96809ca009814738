/*
 * Hands the line to logLine at warning level, errors included.
 */
#include "core/duckdb/console_print.h"

namespace fernhollow {

void consolePrint(const std::string& line) { logLine(LogLevel::warning, line); }

}  // namespace fernhollow
