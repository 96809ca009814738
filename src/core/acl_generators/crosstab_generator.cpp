#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

std::string generateCrosstabCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                 const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    // rows | columns | values [| flag]; a value "field:method" is written as it stands.
    const std::vector<std::string> parts = config_text::split(task.inputData, '|');
    const std::vector<std::string> rows = configListPart(parts, 0);
    const std::vector<std::string> columns = configListPart(parts, 1);
    const std::vector<std::string> values = configListPart(parts, 2);

    if (!rows.empty() && !columns.empty()) {
        text.explain("Row fields: " + commentList(rows));
        text.explain("Column fields: " + commentList(columns));
        if (!values.empty()) text.explain("Value fields: " + commentList(values));
        text.line("CROSSTAB ON " + commandList(rows) + " COLUMNS " + commandList(columns) +
                  (values.empty() ? "" : " SUBTOTAL " + commandList(values)) + " TO " + task.name + " OPEN");
    } else {
        // The Summarize text reads the same parts as group, subtotal and other fields and brings
        // its own head, input and status lines.
        text.explain("Not enough fields for CROSSTAB, falling back to SUMMARIZE");
        text.line(generateSummarizeCode(task, input, level, path));
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
