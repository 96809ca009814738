#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"

namespace fernhollow::acl {

std::string generateDoScriptCode(const AnalyticsTaskModel& task, const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task, task.inputData);
    text.line("DO SCRIPT " + task.inputData);
    // The called script may leave tables open and settings changed.
    for (const std::string& command : aclSetupCommands()) text.line(command);
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
