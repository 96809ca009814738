#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/models/set_variable_config.h"
#include "core/sql_generators/sql_comment.h"

namespace fernhollow::acl {

std::string generateSetVariableCode(const AnalyticsTaskModel& task, const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);

    std::vector<SetVariableEntry> entries = parseSetVariableConfig(task.inputData);
    std::erase_if(entries, [](const SetVariableEntry& entry) { return !entry.isComplete(); });
    if (entries.empty()) {
        text.comment("No variable configuration specified");
        text.comment("Please configure the variable name and value in the task settings");
    }
    // The names are written as configured, not qualified with the task's name. A line break
    // decoded from the JSON would start a command of its own.
    for (const SetVariableEntry& entry : entries) {
        const std::string name = withoutLineBreaks(entry.name);
        text.explain("Setting variable: " + name);
        text.line(name + " = " + withoutLineBreaks(entry.value));
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
