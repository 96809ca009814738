#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/db_value.h"
#include "core/variables/placeholder_value_formatter.h"

namespace fernhollow {

class DuckDbManager;

// The command-log ids a run writes with every statement.
struct RunIds {
    std::optional<std::string> flowId;
    std::optional<std::string> scriptId;
    std::optional<std::string> stepId;
};

// The result of one statement. Errors begin with "Statement <n>: ".
struct StatementOutcome {
    bool success = false;
    std::optional<std::string> error;
    std::optional<DbRows> queryRows;  // a successful query with at least one row
    bool cancelled = false;           // the user's Stop interrupted it
    // "WARNING: ..." lines of a replayed import whose values did not all convert (traced too).
    std::vector<std::string> warnings{};
};

// Runs one statement for the script interpreter: the policy, the app-interpreted commands
// (handed to their registered handlers) and everything else as logged DuckDB SQL.
class CommandDispatch {
public:
    // Never throws: every failure is in the outcome.
    static StatementOutcome executeCommand(const std::string& statement, DuckDbManager& manager, const RunIds& ids,
                                           const std::string& source, int statementNumber);

    // The command text when the first line that is neither blank nor a comment begins with the
    // keyword (upper-case prefix); none otherwise. SQL before the keyword line means the
    // statement is not that command.
    static std::optional<std::string> extractCommandText(const std::string& statement, const std::string& keyword);

    // Placeholders resolved; a resolution failure becomes "Statement <n>: <message>".
    static std::string resolveTaskVariableText(DuckDbManager& manager, const std::string& label,
                                               TaskVariableResolveMode mode, int statementNumber,
                                               const std::string& text);

    static std::optional<std::string> originFlowIdForMetadata(const std::string& source,
                                                              const std::optional<std::string>& flowId);
    static std::optional<std::string> originScriptIdForMetadata(const std::string& source,
                                                                const std::optional<std::string>& scriptId);
};

}  // namespace fernhollow
