/*
 * Passes SQL runs on to ScriptInterpreter, settles whether a failed run was really a stop by the
 * user, and trims error texts for display.
 */
#include "core/sql_executor/sql_executor.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_executor/script_interpreter.h"
#include "core/sql_executor/sql_text.h"
#include "core/utils/config_regex.h"

namespace fernhollow {

using namespace sql_text;

SqlRunResult SqlExecutor::executeSqlWithOrderedLogging(const std::string& sql, DuckDbManager& manager,
                                                       const std::string& source, const SqlRunOptions& options) {
    // The source label serves twice, for the log entries and as the root name that opens each call
    // chain.
    return ScriptInterpreter::run(sql, manager, source, RunIds{options.flowId, options.scriptId, options.stepId}, source,
                                  options.shouldAbort);
}

SqlRunResult SqlExecutor::executeSqlCodeUnified(const std::string& sql, DuckDbManager& manager,
                                                const std::string& source, const SqlRunOptions& options) {
    SqlRunResult result = executeSqlWithOrderedLogging(sql, manager, source, options);
    if (!result.abortedByUser) {
        // Always consume the request so that it cannot leak into the next run.
        const bool stopRequested = manager.consumeUserCancelRequest();
        // A stop request alone is not enough: if it arrives when the statements have all
        // succeeded, hasError is false and the run stays a success.
        if (result.hasError && (stopRequested || result.statementCancelled)) result.abortedByUser = true;
    }
    return result;
}

std::string SqlExecutor::formatErrorForDialog(const std::string& error) {
    static const ConfigRegex stackFrame("^#\\d+\\s");
    std::vector<std::string> kept;
    for (const auto& raw : splitLines(error)) {
        std::string line = trimRight(raw);
        const std::string bare = trimLeft(line);
        // The test uses the text without its indentation, while kept lines retain theirs. Of a
        // script failure, the "Script ... failed" line and the error remain and the "Call stack ("
        // line goes.
        if (stackFrame.matches(bare) || startsWith(bare, "Call stack (") || startsWith(bare, "Stack trace:")) continue;
        kept.push_back(std::move(line));
    }
    while (!kept.empty() && trim(kept.back()).empty()) kept.pop_back();
    return trim(joinLines(kept));
}

}  // namespace fernhollow
