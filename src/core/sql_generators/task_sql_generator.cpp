/*
 * Answers a generator's questions about its surroundings in the flow: which table its task reads
 * and which tasks connect to it.
 */
#include "core/sql_generators/task_sql_generator.h"

#include "core/sql_generators/task_table_names.h"

namespace fernhollow {

std::string GenerationContext::inputTable() const {
    return getTableNameForTask(task, predecessor, &allTasks);
}

std::vector<const AnalyticsTaskModel*> GenerationContext::connectedInputs() const {
    std::vector<const AnalyticsTaskModel*> inputs;
    for (const AnalyticsTaskModel& candidate : allTasks) {
        for (const TaskConnectionModel& connection : candidate.connections) {
            if (connection.targetId == task.id) {
                inputs.push_back(&candidate);
                // One match is enough; without the break, a task with two connections here would
                // be listed twice.
                break;
            }
        }
    }
    return inputs;
}

}  // namespace fernhollow
