/*
 * Turns the free text of a task into ACL comment lines, one for each line that is not blank, and
 * closes with the status echo.
 */
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

std::string generateCommentsCode(const AnalyticsTaskModel& task, const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    if (task.inputData.empty()) {
        text.comment("No comment text specified");
        text.comment("Please enter the comment text in the task configuration");
    }
    // An empty text adds nothing here, so the two hints above stand alone.
    for (const std::string& line : config_text::split(task.inputData, '\n')) {
        if (!config_text::isBlank(line)) text.comment(line);
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
