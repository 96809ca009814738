#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/task_editors/count_filter.h"
#include "core/utils/config_text.h"
#include "core/variables/acl_variable_naming.h"

namespace fernhollow::acl {

std::string generateCountCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                              const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    // A filter of blanks alone would write "IF" with no condition.
    const std::string filter = task.filter.value_or("");
    if (config_text::isBlank(filter)) {
        text.line("COUNT");
    } else {
        // Count takes the record limit as digits only; any other token stays in the condition.
        const CountFilter parsed = CountFilter::parse(filter);
        const std::string first = parsed.hasLimit ? " FIRST " + parsed.limit : "";
        text.line("COUNT" + first + (parsed.expression.empty() ? "" : " IF " + parsed.expression));
    }
    text.line(AclCountNaming::qualifyForTask(task.name) + " = COUNT1");
    text.statusEchoIfFolder(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
