/*
 * Builds an ACL SORT command from a comma-separated key list and sends the result to a table named
 * after the task. sortKeys turns the text into pairs of field and direction, which then serve both
 * the explaining lines and the command. When no key is found, the script sorts on 1 instead.
 */
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

struct SortDataKey {
    std::string field;
    std::string direction;
};

// "<field> [ASC|DESC]" pieces separated by ","; a piece of blanks names no key.
std::vector<SortDataKey> sortKeys(const std::string& configuration) {
    std::vector<SortDataKey> keys;
    if (configuration.empty()) return keys;
    for (const std::string& piece : config_text::split(configuration, ',')) {
        const std::string trimmed = config_text::trim(piece);
        if (trimmed.empty()) continue;
        const std::vector<std::string> words = config_text::split(trimmed, ' ');
        // The trimmed piece is not empty, so words[0] is there to take. The direction is kept as
        // typed, and words after the second are dropped.
        keys.push_back({words[0], words.size() > 1 ? words[1] : "ASC"});
    }
    return keys;
}

}  // namespace

std::string generateSortDataCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                 const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    const std::vector<SortDataKey> keys = sortKeys(task.inputData);
    if (keys.empty()) {
        text.comment("No sort fields specified. Using default sort.");
        text.line("SORT ON 1 TO " + task.name + " OPEN");
    } else {
        text.explain("Sort fields:");
        // For "amount DESC,name" the written keys are "amount D" and "name " with its blank.
        std::vector<std::string> written;
        for (const SortDataKey& key : keys) {
            text.explain("  " + key.field + " (" + key.direction + ")");
            // Only "DESC" exactly sorts descending; an ascending key keeps its trailing blank.
            written.push_back(key.field + " " + (key.direction == "DESC" ? "D" : ""));
        }
        text.line("SORT ON " + commandList(written) + " TO " + task.name + " OPEN");
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
