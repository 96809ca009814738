/*
 * Writes the APPEND command that stacks the tables of several tasks into one table named after
 * this task. The tasks connected into it are found from the task list, and resolveAppendInputs
 * settles them with the configuration into an ordered id list. Each id is then turned into a table
 * name; ids without a task and blank names drop out. If no table is left, a comment stands in
 * place of the command, and the status echo follows in both cases.
 */
#include "core/acl_generators/acl_table_name_utils.h"
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/sql_generators/append_inputs.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

// The ids of the tasks with a connection into this one, in list order.
std::vector<std::string> connectedInputIds(const AnalyticsTaskModel& task, const TaskModelList& allTasks) {
    std::vector<std::string> ids;
    for (const AnalyticsTaskModel& candidate : allTasks) {
        for (const TaskConnectionModel& connection : candidate.connections) {
            if (connection.targetId == task.id) {
                ids.push_back(candidate.id);
                // Several connections from one task to this one still give its id once.
                break;
            }
        }
    }
    return ids;
}

// The first task in list order that matches by id or by name wins. The pointer points into
// allTasks, so the list must outlive it.
const AnalyticsTaskModel* taskByIdOrName(const std::string& key, const TaskModelList& allTasks) {
    for (const AnalyticsTaskModel& candidate : allTasks) {
        if (candidate.id == key || candidate.name == key) return &candidate;
    }
    return nullptr;
}

}  // namespace

std::string generateAppendCode(const AnalyticsTaskModel& task, const TaskModelList& allTasks, const std::string& path,
                               const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);

    const AppendInputResolution inputs = resolveAppendInputs(task.inputData, connectedInputIds(task, allTasks));
    std::vector<std::string> tables;
    for (const std::string& id : inputs.orderedInputTaskIds) {
        const AnalyticsTaskModel* source = taskByIdOrName(id, allTasks);
        if (source == nullptr) continue;
        const std::string table = acl::getTableNameForTask(*source, nullptr, &allTasks);
        if (!config_text::isBlank(table)) tables.push_back(table);
    }

    if (tables.empty()) {
        text.comment("No tables specified for append operation");
    } else {
        text.explain("Appending tables: " + commentList(tables));
        text.line("APPEND " + commandList(tables) + " TO " + task.name +
                  (inputs.includeSourceTable ? " SOURCETABLE OPEN" : " OPEN"));
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
