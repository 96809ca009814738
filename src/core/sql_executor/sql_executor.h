#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/sql_executor/command_dispatch.h"
#include "core/sql_executor/sql_run_result.h"

namespace fernhollow {

class DuckDbManager;

struct SqlRunOptions {
    std::optional<std::string> flowId{};
    std::optional<std::string> scriptId{};
    std::optional<std::string> stepId{};
    // Asked between statements; true ends the run as stopped by the user.
    std::function<bool()> shouldAbort{};
};

// The entry through which every SQL run reaches the script interpreter.
class SqlExecutor {
public:
    // The interpreter's run, with the source label as the root frame's name.
    static SqlRunResult executeSqlWithOrderedLogging(const std::string& sql, DuckDbManager& manager,
                                                     const std::string& source, const SqlRunOptions& options = {});

    // The interpreter's run and its outcome: a run that failed because the user's Stop interrupted
    // the running statement (the manager's cancel request) comes back with abortedByUser set, its
    // error kept. Only that request counts as a stop: an error text that happens to contain
    // "cancel" is an error.
    static SqlRunResult executeSqlCodeUnified(const std::string& sql, DuckDbManager& manager,
                                              const std::string& source, const SqlRunOptions& options = {});

    // The error text as a dialog shows it: stack frame and call-stack lines dropped.
    static std::string formatErrorForDialog(const std::string& error);
};

}  // namespace fernhollow
