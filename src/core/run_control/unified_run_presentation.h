#pragma once

#include <optional>
#include <string>

#include "core/sql_executor/sql_run_result.h"

namespace fernhollow {

// What the window shows after a unified SQL run: the error dialog, the short stop message, or
// nothing (success, or a stop its caller reports itself).
struct UnifiedRunPresentation {
    enum class Kind { nothing, errorDialog, stoppedMessage };
    Kind kind = Kind::nothing;
    std::string heading;  // "Script failed at statement <n>" or "Script execution failed"
    std::optional<std::string> errorText;

    static constexpr const char* kDialogTitle = "SQL Script Failed";
    static constexpr const char* kStoppedMessage = "Execution stopped.";
    static constexpr const char* kExecutingText = "Executing query...";
    static constexpr const char* kStoppingText = "Stopping...";

    // `stopTestGiven`: the caller passed a stop test and reports a stop itself. `scriptName`: the
    // stored script a script run was given, named where the error names the run's label for it.
    static UnifiedRunPresentation of(const SqlRunResult& result, bool stopTestGiven,
                                     const std::optional<std::string>& scriptName = std::nullopt);
    // "Unexpected error executing SQL:\n\n<failure>" for a failure that escaped the run.
    static std::string unexpectedErrorText(const std::string& failure);
};

}  // namespace fernhollow
