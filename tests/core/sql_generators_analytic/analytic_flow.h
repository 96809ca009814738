#pragma once

// Small flows for the analytic generator tests: an Open Table task on a fixture table feeding the
// task under test, and one call of the kind's registered generator.

#include "core/models/analytics_task_model.h"
#include "core/sql_generators/sql_generator_registry.h"
#include "core/sql_generators/task_sql_generator.h"

#include <string>
#include <vector>

namespace fernhollow::testing {

inline AnalyticsTaskModel makeTask(const std::string& id, const std::string& name, TaskType type,
                                   const std::string& inputData = "", const std::vector<std::string>& targets = {},
                                   const std::string& outputTableName = "") {
    std::vector<TaskConnectionModel> connections;
    for (const std::string& target : targets) connections.emplace_back(target);
    return AnalyticsTaskModel(id, name, type, connections, inputData, Point{}, outputTableName);
}

// Open Table "src" on `table` connected to the task "t" of `type`.
struct OneStepFlow {
    TaskModelList tasks;

    OneStepFlow(const std::string& table, TaskType type, const std::string& inputData,
                const std::string& name = "Task002") {
        tasks.push_back(makeTask("src", "Task001", TaskType::openTable, table, {"t"}));
        tasks.push_back(makeTask("t", name, type, inputData));
    }

    AnalyticsTaskModel& task() { return tasks[1]; }

    std::string sql(const std::string& level = "high") const {
        GenerationContext context{tasks[1], &tasks[0], tasks, level};
        return sqlGeneratorFor(tasks[1].type).generate(context);
    }
};

inline std::string generateFor(const TaskModelList& tasks, size_t index, const AnalyticsTaskModel* predecessor,
                               const std::string& level = "high") {
    GenerationContext context{tasks[index], predecessor, tasks, level};
    return sqlGeneratorFor(tasks[index].type).generate(context);
}

}  // namespace fernhollow::testing
