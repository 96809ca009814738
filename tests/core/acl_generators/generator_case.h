#pragma once

// One task's text as the frame asks for it (the upstream task from the frame's map), compared
// with the exact text expected: a table of cases per kind.

#include <gtest/gtest.h>

#include <functional>

#include "acl_test_support.h"
#include "core/acl_generators/acl_generator.h"
#include "core/acl_generators/acl_task_text.h"

namespace fernhollow::testing {

struct AclCase {
    const char* label;
    std::vector<TaskSpec> flow;
    std::string taskId;
    std::string level;
    std::string expected;
    std::optional<std::string> filter = std::nullopt;
    std::string projectPath = kAclProjectPath;
    // Changes the built flow before generation (field lists, output names).
    std::function<void(std::vector<AnalyticsTaskModel>&)> prepare = nullptr;
};

// The flow most cases read: Task001 opens Sales and feeds Task002 (id "T"), the task under test.
inline const TaskSpec kSales{"O", TaskType::openTable, "Sales", {"T"}, 0, 0, "Task001"};
inline const std::string kOpenSales = "OPEN Sales\n";
inline const std::string kUsesSales = "COMMENT This task uses data from: Task001\nOPEN Sales\n";

inline TaskSpec task(TaskType type, const std::string& inputData, const std::string& outputTableName = "") {
    return {"T", type, inputData, {}, 0, 100, "Task002", outputTableName};
}

inline std::vector<TaskSpec> onSales(TaskType type, const std::string& inputData,
                                     const std::string& outputTableName = "") {
    return {kSales, task(type, inputData, outputTableName)};
}

inline std::string aclTaskText(std::vector<AnalyticsTaskModel> tasks, const std::string& taskId,
                               const std::string& level, const std::optional<std::string>& filter,
                               const std::string& projectPath) {
    for (AnalyticsTaskModel& task : tasks) {
        if (task.id == taskId) task.filter = filter;
    }
    const acl::UpstreamMap upstream = acl::AclGenerator::_createDependencyMap(tasks);
    const AnalyticsTaskModel& task = taskWithId(tasks, taskId);
    const auto feeding = upstream.find(taskId);
    return acl::AclGenerator::_generateTaskCode(task, feeding == upstream.end() ? nullptr : feeding->second, tasks,
                                                level, projectPath, std::nullopt);
}

inline void expectAclCases(const std::vector<AclCase>& cases) {
    for (const AclCase& c : cases) {
        std::vector<AnalyticsTaskModel> tasks = makeFlow(c.flow);
        if (c.prepare) c.prepare(tasks);
        EXPECT_EQ(aclTaskText(tasks, c.taskId, c.level, c.filter, c.projectPath), c.expected) << c.label;
    }
}

}  // namespace fernhollow::testing
