/*
 * A thin pass-through to getAclTableNameForTask, so a change to the table rule belongs in that
 * function and not here.
 */
#include "core/acl_generators/acl_table_name_utils.h"

#include "core/sql_generators/task_table_names.h"

namespace fernhollow::acl {

std::string getTableNameForTask(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                const TaskModelList* allTasks) {
    return fernhollow::getAclTableNameForTask(task, input, allTasks);
}

}  // namespace fernhollow::acl
