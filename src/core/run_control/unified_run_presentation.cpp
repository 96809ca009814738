/*
 * Turns the outcome of a finished SQL run into what the window shows, choosing between nothing, a
 * stop message and an error dialog from the result's flags.
 */
#include "core/run_control/unified_run_presentation.h"

#include "core/run_control/sql_execution_gateway.h"
#include "core/sql_executor/failure_text.h"
#include "core/sql_executor/sql_executor.h"

namespace fernhollow {

UnifiedRunPresentation UnifiedRunPresentation::of(const SqlRunResult& result, bool stopTestGiven,
                                                  const std::optional<std::string>& scriptName) {
    UnifiedRunPresentation shown;
    // A stop is judged before the error flag, so a stopped run that also carries an error never
    // opens the dialog.
    if (result.abortedByUser) {
        if (!stopTestGiven) shown.kind = Kind::stoppedMessage;
        return shown;
    }
    if (!result.hasError) return shown;
    shown.kind = Kind::errorDialog;
    shown.heading = result.failedStatementNumber
                        ? "Script failed at statement " + std::to_string(*result.failedStatementNumber)
                        : std::string("Script execution failed");
    // Without a first error the dialog keeps its heading and errorText stays unset.
    if (result.firstError) {
        const std::string text =
            scriptName ? withScriptName(*result.firstError, SqlCodeExecutor::kSource, *scriptName) : *result.firstError;
        shown.errorText = SqlExecutor::formatErrorForDialog(text);
    }
    return shown;
}

std::string UnifiedRunPresentation::unexpectedErrorText(const std::string& failure) {
    return "Unexpected error executing SQL:\n\n" + failure;
}

}  // namespace fernhollow
