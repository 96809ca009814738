#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/sql_executor/command_dispatch.h"
#include "core/sql_executor/sql_run_result.h"

namespace fernhollow {

class DuckDbManager;

// One active script of a run.
struct SqlStackFrame {
    std::string scriptName;
    std::vector<std::string> statements;
    std::size_t nextIndex = 0;
    long resumeIndex = -1;
    std::optional<std::string> callerScriptName;
    std::optional<std::size_t> callerDoIndex;
    std::optional<std::string> taskNamespace;
};

struct ScriptLoadOutcome {
    bool notFound = false;
    std::string body;
    std::optional<std::string> errorText;
};

// Runs one SQL text statement by statement and stops at the first failure. DO calls run stored
// scripts (at most ten frames deep, never one already on the stack); comment-only text is logged
// as comment entries in order with the statements.
class ScriptInterpreter {
public:
    static constexpr std::size_t kMaxFrames = 10;

    static SqlRunResult run(const std::string& sql, DuckDbManager& manager, const std::string& source,
                            const RunIds& ids, const std::string& rootScriptName,
                            const std::function<bool()>& shouldAbort);

    static ScriptLoadOutcome loadScriptBodyByName(DuckDbManager& manager, const std::string& name);
    static std::string callChainLabel(const std::vector<SqlStackFrame>& frames,
                                      const std::optional<std::string>& extra = std::nullopt);
    // One comment entry in the command log (only the "--" lines, placeholders resolved as text).
    static void logCommentOnlyStatement(DuckDbManager& manager, const std::string& commentText,
                                        const std::string& source, const std::optional<std::string>& flowId,
                                        const std::optional<std::string>& stepId);
};

}  // namespace fernhollow
