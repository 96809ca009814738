/*
 * Writes the DUPLICATES command for the key fields of a task, with the other chosen fields carried
 * along when there are some. The head and input lines come first, because the command works on the
 * table they open, and the status echo comes last.
 */
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

std::string generateDuplicatesCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                   const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    // key fields | other fields [| DR | rules]: the fuzzy rules have no ACL form.
    const std::vector<std::string> parts = config_text::split(task.inputData, '|');
    const std::vector<std::string> keys = configListPart(parts, 0);
    const std::vector<std::string> others = configListPart(parts, 1);

    if (keys.empty()) {
        text.comment("No fields specified for duplicate detection");
        text.comment("Please select at least one field to check for duplicates");
        // Without keys there is nothing to compare, so all fields are copied to a table with the
        // task's name, and that table is opened.
        text.line("EXTRACT FIELDS ALL TO " + task.name + " OPEN");
    } else {
        text.explain("Checking for duplicates on: " + commentList(keys));
        // OTHER is written only with a field list behind it.
        if (others.empty()) {
            text.line("DUPLICATES ON " + commandList(keys) + " PRESORT OPEN TO " + task.name + ".fil ");
        } else {
            text.explain("Including additional fields: " + commentList(others));
            text.line("DUPLICATES ON " + commandList(keys) + " OTHER " + commandList(others) + " PRESORT OPEN TO " +
                      task.name + ".fil");
        }
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
