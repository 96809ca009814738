/*
 * Derives the speed, the bar's fraction and the status text of one table's import from its
 * counters, without changing them.
 */
#include "core/importers/odbc/odbc_import_progress.h"

#include <algorithm>
#include <cmath>

namespace fernhollow {

std::optional<double> OdbcTableImportProgress::rowsPerSecond() const {
    if (!timed) return std::nullopt;
    const double seconds = static_cast<double>(elapsedMs) / 1000.0;
    if (seconds <= 0) return std::nullopt;
    return static_cast<double>(rowsImported) / seconds;
}

// The count may pass the estimate, hence the clamp. An estimate of zero is treated like none,
// which also avoids dividing by zero.
double OdbcTableImportProgress::progressFraction() const {
    if (estimatedRows && *estimatedRows > 0) {
        return std::clamp(static_cast<double>(rowsImported) / static_cast<double>(*estimatedRows), 0.0, 1.0);
    }
    if (done) return 1.0;
    return running ? 0.15 : 0.0;
}

std::string OdbcTableImportProgress::statusLine() const {
    std::string line = std::to_string(rowsImported);
    if (estimatedRows) line += " / " + std::to_string(*estimatedRows);
    line += " rows";
    // 2000 rows in 2500 ms show as 800 rows/sec and "2s".
    if (const std::optional<double> speed = rowsPerSecond()) {
        line += " \u00b7 " + std::to_string(std::llround(*speed)) + " rows/sec";
    }
    if (running || done) line += " \u00b7 " + std::to_string(elapsedMs / 1000) + "s";
    return line;
}

}  // namespace fernhollow
