#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/models/analytics_task_model.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow::acl {

// Everything the frame can hand a task generator; each kind's row takes what it needs.
struct AclTaskInputs {
    const AnalyticsTaskModel& task;
    const AnalyticsTaskModel* upstream = nullptr;  // from the frame's upstream map
    const TaskModelList& allTasks;
    const std::string& commentLevel;
    const std::string& projectPath;
    std::optional<std::string> printReportCode;  // Import Data: this task's print-report import
};

// One row per task kind: the label of its head comment and its generator. Kinds without a
// generator are skipped in ACL scripts with one comment line.
struct AclGeneratorDescriptor {
    TaskType type;
    const char* headLabel;  // follows "COMMENT Task: <task name>"; empty for skipped kinds
    std::string (*generate)(const AclTaskInputs& inputs);  // null for skipped kinds
};

// The row of a kind; every TaskType has one.
const AclGeneratorDescriptor& aclGeneratorDescriptor(TaskType type);

}  // namespace fernhollow::acl
