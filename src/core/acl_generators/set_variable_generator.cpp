#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/models/set_variable_config.h"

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
    // The names are written as configured, not qualified with the task's name.
    for (const SetVariableEntry& entry : entries) {
        text.explain("Setting variable: " + entry.name);
        text.line(entry.name + " = " + entry.value);
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
