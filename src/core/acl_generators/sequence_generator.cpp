/*
 * Writes the ACL SEQUENCE command for a task whose input data holds a field list, a flag and an
 * error limit separated by '|'. Without fields the table is extracted as it is under the task's
 * name. A limit that cannot be read falls back to the default, so it does not stop the generation.
 */
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

constexpr int kDefaultErrorLimit = 100;

int errorLimit(const std::string& text) {
    const std::string trimmed = config_text::trim(text);
    if (trimmed.empty()) return kDefaultErrorLimit;
    std::size_t used = 0;
    try {
        const int value = std::stoi(trimmed, &used);
        // stoi stops at the first character it cannot use, so the whole text must have been
        // consumed: "25" gives 25, while "25x" gives the default 100.
        return used == trimmed.size() ? value : kDefaultErrorLimit;
    } catch (const std::exception&) {
        // Reached for text that does not start with a number and for values outside the range of
        // int.
        return kDefaultErrorLimit;
    }
}

}  // namespace

std::string generateSequenceCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                 const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    // fields | error-limit flag | error limit
    const std::vector<std::string> parts = config_text::split(task.inputData, '|');
    const std::vector<std::string> fields = configListPart(parts, 0);
    const bool useErrorLimit = config_text::toLower(configPart(parts, 1)) == "true";
    const int limit = errorLimit(configPart(parts, 2));

    if (fields.empty()) {
        text.comment("No fields specified for sequence operation");
        text.comment("Please select at least one field to sequence on");
        text.line("EXTRACT FIELDS ALL TO " + task.name + " OPEN");
    } else {
        text.explain("Creating sequence on: " + commentList(fields));
        // The parsed limit matters only when the flag reads "true", in any case; otherwise the
        // command carries no ERRORLIMIT.
        if (useErrorLimit) {
            text.explain("Including error limit: " + std::to_string(limit));
            text.line("SEQUENCE ON " + commandList(fields) + " ERRORLIMIT " + std::to_string(limit) + " TO " +
                      task.name + " PRESORT OPEN");
            text.line("OPEN " + task.name);
        } else {
            text.line("SEQUENCE ON " + commandList(fields) + " TO " + task.name + " PRESORT OPEN");
        }
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
