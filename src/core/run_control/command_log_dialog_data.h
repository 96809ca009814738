#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/records/db_value.h"

namespace fernhollow {

class DuckDbManager;

// What the "SQL Command Log" dialog opens on: the newest finished entries, in log order (the
// inline view's order), so the newest is the last row. Only that window is read, so a log of
// millions of rows opens as fast as a small one, and the newest entries are never cut off.
struct CommandLogDialogData {
    enum class State { noProject, openFailed, noTable, queryFailed, loaded };
    State state = State::noProject;
    DbRows entries;  // in log order
    std::string message;

    static constexpr int64_t kWindow = 10000;
    static constexpr const char* kTitle = "SQL Command Log";
    static constexpr const char* kNoProject = "Please open a Fernhollow project first";
    static constexpr const char* kNoTableTitle = "No Log Entries";
    static constexpr const char* kNoTableText =
        "The command log table does not exist yet. Log entries will appear here after you execute SQL commands "
        "using the logging system.";
    static constexpr const char* kEmptyTitle = "No log entries found";
    static constexpr const char* kEmptyHelp =
        "Log entries will appear here after you execute SQL commands.\nTry running SQL using:\n• Manual SQL code "
        "entry\n• Visual flow execution\n• Preset shortcuts";

    // Leaves the project open, as the page keeps it.
    static CommandLogDialogData load(DuckDbManager& manager, const std::optional<std::string>& projectPath,
                                     int64_t window = kWindow);
    // The script body of the ticked entries, in log order whatever order they are shown in.
    static std::string scriptBody(const DbRows& entries, const std::set<std::string>& ticked);
    static std::string entriesLabel(std::size_t count) { return std::to_string(count) + " entries"; }
    static std::string selectedLabel(std::size_t count) { return std::to_string(count) + " selected"; }
};

// The window arithmetic of the inline log view: a log longer than its threshold is shown one
// window of rows at a time, positioned by a slider (0 = newest end, 1 = oldest end).
struct CommandLogWindow {
    static constexpr int64_t kWindowedAbove = 200;
    int64_t total = 0;
    int64_t windowStart = 0;
    int64_t rowsPerScreen = 50;
    double sliderValue = 0;

    bool windowed() const { return total > kWindowedAbove; }
    int64_t windowSize() const;
    int64_t maxStart() const;
    int64_t clampStart(int64_t start) const;
    int64_t visibleEnd(int64_t shown) const;
    int64_t sliderDisplayEntryNumber() const;
    // Rows that fit a table area of this height; none when the height is unusable.
    static std::optional<int64_t> recordsPerScreen(double height);
    // The start a released slider asks for.
    int64_t startForSlider(double value) const;
    // The slider's value once the window starts here; `fallback` when the log barely moves.
    double sliderFor(int64_t start, double fallback) const;
    std::string countLine(int64_t shown) const;
};

// Adds the columns newer projects' log viewers read (source, result summary, result hash) to a log
// that predates them. The first failure skips the rest, silently.
void ensureCommandLogColumns(DuckDbManager& manager);

// What the inline log view shows after a load: the whole log up to the windowed threshold, else the
// newest window of `rowsPerScreen` rows. Entries are in log order (oldest first).
struct CommandLogInlineLoad {
    bool noProject = false;
    CommandLogWindow window;
    DbRows entries;

    static constexpr const char* kNoProject = "No project open";
    static constexpr const char* kHint = "Tick rows to include, then Save As New SQL Script (same as ACL log).";
    static CommandLogInlineLoad load(DuckDbManager& manager, const std::optional<std::string>& projectPath,
                                     int64_t rowsPerScreen);
    // The window starting at `start` (clamped) of a log of `total` entries.
    static CommandLogInlineLoad fetchWindow(const std::string& projectPath, CommandLogWindow window, int64_t start);
};

}  // namespace fernhollow
