/*
 * Writes time-stamped records for a batch run, opening the file afresh for each one and holding
 * nothing but its path between calls.
 */
#include "core/cli/batch_log_sink.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>

#include "core/sql_executor/sql_text.h"

namespace fernhollow {

BatchLogSink::BatchLogSink(std::optional<std::string> logPath) : logPath_(std::move(logPath)) {}

std::string BatchLogSink::localTimestamp(std::chrono::system_clock::time_point when) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    long fraction = static_cast<long>(micros % 1000000);
    // Times before 1970 leave a negative remainder: -1 microsecond becomes second -1 plus 999999.
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
    char frac[16];
    // 120000 microseconds prints as .120, but 120450 as .120450.
    if (fraction % 1000 == 0) std::snprintf(frac, sizeof(frac), ".%03ld", fraction / 1000);
    else std::snprintf(frac, sizeof(frac), ".%06ld", fraction);
    return std::string(text) + frac;
}

void BatchLogSink::writeln(const std::string& message) const {
    // A missing or blank path turns logging off without a warning.
    if (!logPath_ || sql_text::trim(*logPath_).empty()) return;
    const std::string record = "[" + localTimestamp(std::chrono::system_clock::now()) + "] " + message + "\n";
    std::ofstream out(*logPath_, std::ios::binary | std::ios::app);
    if (out) {
        out << record;
        out.flush();
    }
    // One test covers opening, writing and flushing, since a failure in any of them leaves the
    // stream in a failed state.
    if (!out) std::cerr << "Warning: could not append to the log file " << *logPath_ << '\n';
}

}  // namespace fernhollow
