#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/task_scalar_variable.h"
#include "core/utils/variable_text_utils.h"

namespace fernhollow {

class AnalyticsTask;
class DuckDbManager;

// Which variables each kind of task publishes (Count, Total, Statistics, Set Variable), named
// for flow mode (vCount.Task003) or ACL mode (COUNT1_Task003).
class TaskVariableDefinitions {
public:
    // The trimmed name, or the id when the name is blank: the task part of its variables' names.
    template <typename Task>
    static std::string taskOutputTableKey(const Task& task) {
        std::string name = variable_text::trim(task.name);
        return name.empty() ? task.id : name;
    }

    static std::vector<TaskScalarVariable> variablesProducedBy(const AnalyticsTask& task, bool aclMode);

    // The Set Variable definitions of one task, an undeclared type asked of DuckDB (the value as
    // an expression, then the project's session variable) instead of guessed from the literal.
    static std::vector<TaskScalarVariable> setVariableDefinitionsAligned(const AnalyticsTask& task,
                                                                         const std::optional<std::string>& projectPath,
                                                                         DuckDbManager& manager);
};

}  // namespace fernhollow
