#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fernhollow {

// One table of an import run as its progress block shows it.
struct OdbcTableImportProgress {
    std::string sourceTable;
    std::string destinationTable;
    int64_t rowsImported = 0;
    std::optional<int64_t> estimatedRows;  // the table's row count when the run started
    bool running = false;
    bool done = false;
    std::optional<std::string> error;  // the failure of the table's last attempt
    std::string notice;                // what did not convert or was rounded, once done
    int64_t elapsedMs = 0;
    bool timed = false;  // its stopwatch has run

    // None before the stopwatch ran or while no time has passed.
    std::optional<double> rowsPerSecond() const;
    // Rows of the estimate, 0..1; without an estimate 1 when done, 0.15 while running, else 0.
    double progressFraction() const;
    // "1200 / 5000 rows · 800 rows/sec · 1s": the estimate when known, the speed when there is
    // one, the whole seconds while running or once done.
    std::string statusLine() const;
};

}  // namespace fernhollow
