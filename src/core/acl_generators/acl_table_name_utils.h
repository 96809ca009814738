#pragma once

#include <string>

#include "core/models/analytics_task_model.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow::acl {

// The table a task reads: the same rule as the SQL generators', so both kinds of script read the
// table that the upstream task makes. Only with the task list are pass-through inputs looked
// through.
std::string getTableNameForTask(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                const TaskModelList* allTasks = nullptr);

}  // namespace fernhollow::acl
