/*
 * Loads the command log for a dialog and for an inline view, and does the window arithmetic of the
 * inline one. Both loads hold the project, establish that the log table exists and add later
 * columns before they read rows. The dialog makes one query and reports its outcome as a state and
 * message. The inline load counts first, then reads the whole log or passes through fetchWindow,
 * which clamps the start against total and rowsPerScreen, so both must be set beforehand.
 */
#include "core/run_control/command_log_dialog_data.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "core/duckdb/command_log_entry_format.h"
#include "core/duckdb/command_log_query.h"
#include "core/duckdb/duckdb_manager.h"

namespace fernhollow {

CommandLogDialogData CommandLogDialogData::load(DuckDbManager& manager, const std::optional<std::string>& projectPath,
                                                int64_t window) {
    CommandLogDialogData data;
    if (!projectPath || projectPath->empty()) {
        data.message = kNoProject;
        return data;
    }
    // Kept in a named local so that what holdProject returns lives until this function returns,
    // across the probe, the column change and the read.
    const auto held = manager.holdProject(*projectPath);
    try {
        // Only a probe: the count is thrown away, and an exception here ends the load as noTable.
        manager.query("SELECT COUNT(*) FROM qxj_meta.command_log LIMIT 1");
    } catch (const std::exception& error) {
        std::cerr << "Command log table does not exist or error checking: " << error.what() << '\n';
        data.state = State::noTable;
        data.message = kNoTableText;
        return data;
    }
    // Must follow the probe, because ALTER TABLE needs an existing table. IF NOT EXISTS lets it
    // run again on each load.
    ensureCommandLogColumns(manager);
    try {
        data.entries = manager.query(CommandLogQuery::newestInLogOrderSql(window));
        data.state = State::loaded;
    } catch (const std::exception& error) {
        data.state = State::queryFailed;
        data.message = std::string("Error querying log: ") + error.what();
    }
    return data;
}

void ensureCommandLogColumns(DuckDbManager& manager) {
    try {
        for (const char* column : {"source", "result_summary", "hash_of_result"})
            manager.execute(std::string("ALTER TABLE qxj_meta.command_log ADD COLUMN IF NOT EXISTS ") + column + " TEXT");
    } catch (const std::exception& error) {
        std::cerr << "Note: Could not add columns (might already exist): " << error.what() << '\n';
    }
}

CommandLogInlineLoad CommandLogInlineLoad::load(DuckDbManager& manager, const std::optional<std::string>& projectPath,
                                                int64_t rowsPerScreen) {
    CommandLogInlineLoad data;
    data.window.rowsPerScreen = rowsPerScreen;
    if (!projectPath || projectPath->empty()) {
        data.noProject = true;
        return data;
    }
    const auto held = manager.holdProject(*projectPath);
    // With no table the result has a total of 0 and no entries, while noProject stays false, so
    // the two cases can be told apart.
    if (!CommandLogQuery::tableExists(*projectPath)) return data;
    ensureCommandLogColumns(manager);
    data.window.total = CommandLogQuery::countEntries(*projectPath);
    // Passing total as the start asks for a place past the end, which clampStart pulls back to the
    // newest window: 1000 entries at 50 per screen start at 950.
    if (data.window.windowed()) return fetchWindow(*projectPath, data.window, data.window.total);
    if (data.window.total > 0) data.entries = CommandLogQuery::fetchWindow(*projectPath, data.window.total, 0);
    return data;
}

CommandLogInlineLoad CommandLogInlineLoad::fetchWindow(const std::string& projectPath, CommandLogWindow window,
                                                       int64_t start) {
    CommandLogInlineLoad data;
    window.windowStart = window.clampStart(start);
    data.entries = CommandLogQuery::fetchWindow(projectPath, window.windowSize(), window.windowStart);
    data.window = window;
    return data;
}

std::string CommandLogDialogData::scriptBody(const DbRows& entries, const std::set<std::string>& ticked) {
    return CommandLogViewer::scriptBodyFromSelectedEntries(entries, ticked);
}

// The upper bound is at least 1 because std::clamp needs its bounds in order. A screen of 50 rows
// over 30 entries gives 30, and an empty log gives 1.
int64_t CommandLogWindow::windowSize() const { return std::clamp<int64_t>(rowsPerScreen, 1, std::max<int64_t>(total, 1)); }

int64_t CommandLogWindow::maxStart() const { return std::min(std::max<int64_t>(0, total - rowsPerScreen), total); }

int64_t CommandLogWindow::clampStart(int64_t start) const {
    return std::clamp<int64_t>(start, 0, std::clamp<int64_t>(total - windowSize(), 0, std::max<int64_t>(total, 0)));
}

int64_t CommandLogWindow::visibleEnd(int64_t shown) const {
    return std::clamp<int64_t>(windowStart + shown, 0, total);
}

// The slider runs backwards against the log. With a maxStart of 950, value 0 gives entry 951 and
// value 1 gives entry 1, counted from one.
int64_t CommandLogWindow::sliderDisplayEntryNumber() const {
    return static_cast<int64_t>(std::llround((1.0 - sliderValue) * static_cast<double>(maxStart()))) + 1;
}

std::optional<int64_t> CommandLogWindow::recordsPerScreen(double height) {
    if (!std::isfinite(height) || height <= 0) return std::nullopt;
    const double remaining = height - 48;
    if (remaining <= 0) return std::nullopt;
    // A height of 600 leaves 552, and 552 / 56 rounds down to 9 rows. A height of 200 works out at
    // 2 and is raised to 5.
    return std::clamp<int64_t>(static_cast<int64_t>(std::floor(remaining / 56)), 5, 150);
}

int64_t CommandLogWindow::startForSlider(double value) const {
    int64_t target = static_cast<int64_t>(std::llround((1.0 - value) * static_cast<double>(maxStart())));
    if (rowsPerScreen + target >= total) target = maxStart();
    return target;
}

// Inverse of startForSlider: of a maxStart of 950, start 950 gives 0 and start 0 gives 1. The
// early return also avoids a division by zero.
double CommandLogWindow::sliderFor(int64_t start, double fallback) const {
    const int64_t max = maxStart();
    if (max < 1) return fallback;
    return 1.0 - static_cast<double>(start) / static_cast<double>(max);
}

std::string CommandLogWindow::countLine(int64_t shown) const {
    if (windowed() && total > 0)
        return "Showing " + std::to_string(windowStart + 1) + "\u2013" + std::to_string(visibleEnd(shown)) + " of " +
               std::to_string(total);
    return std::to_string(total) + " entries";
}

}  // namespace fernhollow
