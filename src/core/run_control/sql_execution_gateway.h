#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/duckdb/flow_storage.h"
#include "core/models/app_mode.h"
#include "core/run_control/page_run_control.h"
#include "core/sql_executor/sql_run_result.h"

namespace fernhollow {

class DuckDbManager;

enum class SqlExecutionProfile { flowRun, batchRun, userSql };
std::string toString(SqlExecutionProfile profile);

// The one door from user SQL (stored scripts, editor text) to the unified run.
class SqlExecutionGateway {
public:
    static SqlRunResult executeInterpreterSql(DuckDbManager& manager, const std::string& source, const std::string& sql,
                                              const std::optional<std::string>& scriptId,
                                              const std::function<bool()>& shouldAbort, const TraceSink& trace = {});
    static std::string gatewayLine(const std::string& source);
};

// A message bar: its kind and text.
using MessageBar = std::pair<UserMessageKind, std::string>;

struct StoredScriptBody {
    std::optional<std::string> body;
    std::optional<MessageBar> message;  // why there is no body
};

// Reads a saved script's body for the page's run of SQL text.
class SqlScriptRunner {
public:
    // None and no message without a script id.
    static StoredScriptBody loadScript(DuckDbManager& manager, const std::optional<std::string>& projectDatabasePath,
                                       const std::optional<std::string>& scriptId);
};

struct SqlCodeExecution {
    bool ran = false;
    SqlRunResult result;
    std::optional<MessageBar> message;  // none after a failed statement: the error dialog says it
};

// The engine side of running SQL text from a script: only in the application's own mode with a
// project, always as "SQL Script"; the project stays open.
class SqlCodeExecutor {
public:
    static constexpr const char* kSource = "SQL Script";
    static SqlCodeExecution executeSqlCode(DuckDbManager& manager, AppMode mode,
                                           const std::optional<std::string>& projectDatabasePath,
                                           const std::string& sql, const std::optional<std::string>& scriptId,
                                           const std::function<bool()>& shouldAbort, const TraceSink& trace = {});
};

}  // namespace fernhollow
