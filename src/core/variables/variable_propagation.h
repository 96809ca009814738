#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

class AnalyticsTask;
class TaskConnection;
class DuckDbManager;

// Recomputes, for every task of a flow, the variables that reach it: those published upstream
// (along connectors and input connection lists) plus its own, each qualified name once, sorted
// for display. Each task's scalarVariables list is refilled in place.
class VariablePropagation {
public:
    static void refresh(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections,
                        bool aclMode = false);

    // refresh in flow mode, then the Set Variable types aligned with the project database.
    // A failure to open the project reaches the caller.
    static void refreshAligned(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections,
                               const std::optional<std::string>& projectPath, DuckDbManager& manager);

    // Task ids in dependency order: ready tasks smallest id first; tasks on a cycle appended in
    // input order.
    static std::vector<std::string> topologicalOrder(const std::vector<AnalyticsTask>& tasks,
                                                     const std::vector<TaskConnection>& connections);
};

}  // namespace fernhollow
