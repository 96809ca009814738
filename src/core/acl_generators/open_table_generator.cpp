/*
 * Builds the script text for a task that opens a table: secondary tables are closed first, then
 * the configured input is opened.
 */
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"

namespace fernhollow::acl {

std::string generateOpenTableCode(const AnalyticsTaskModel& task, const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task, task.inputData);
    text.line("CLOSE SECONDARY");
    text.line("OPEN " + task.inputData);
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
