#pragma once

#include <optional>
#include <string>

namespace fernhollow {

class DuckDbManager;

// A flow run that fails, stops or is refused before any statement of its own could fail (a task
// whose SQL cannot be made, an import that stops, no runnable task, a stop between two tasks)
// leaves its trace in the command log as a statement's failure does: an error row with the
// message, under the flow and, when there is one, the task as step.
class FlowRunFailureLog {
public:
    FlowRunFailureLog() = delete;

    // `what`: the command text, one "--" line saying what did not happen. Nothing is written when
    // no project is open; a failure to write is traced, never thrown.
    static void record(DuckDbManager& manager, const std::string& what, const std::string& message,
                       const std::optional<std::string>& flowId, const std::optional<std::string>& taskName = {},
                       const std::optional<std::string>& summary = {});
};

}  // namespace fernhollow
