#pragma once

#include <optional>
#include <string>

#include "core/models/app_mode.h"

namespace fernhollow {

// The page's remaining ways into execution that need no window: which tables are a flow's
// intermediate outputs, the importers' quoting, and the checks before a run starts.
class SqlTextRuns {
public:
    static constexpr const char* kSelectSqlFirst = "Select some SQL code first";

    // Task001, task7, Task003_Task001 (blanks around allowed); never Task, Task001_x, MyTask001.
    static bool isHiddenFlowTempTableName(const std::string& name);
    // The name unchanged when it is only ASCII letters, digits and "_" (or empty); else quoted.
    static std::string safeSqlName(const std::string& name);
    // Single quotes doubled; NUL characters are kept (unlike the generators' literal).
    static std::string sqlStringLiteral(const std::string& text);

    static bool canScheduleFromSidebar(AppMode mode, const std::optional<std::string>& projectDatabasePath);
    // The selection to run, trimmed; none when it is blank (the page then shows kSelectSqlFirst).
    static std::optional<std::string> manualSelection(const std::string& selectedText);
    // A flow from the sidebar runs only when its load went through: a refused or cancelled load
    // must not run whatever flow happens to be open.
    static bool runsAfterFlowLoad(bool loadAccepted) { return loadAccepted; }
};

}  // namespace fernhollow
