/*
 * Writes the EXTRACT command that copies fields of the input table, optionally filtered, to an
 * output table. The field list comes from the task's JSON configuration, the condition and record
 * limit from its filter, and the output name from the task's output table or its own name.
 */
#include "core/acl_generators/acl_filter.h"
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

// An empty result means all fields. It comes back when the flag is off, when the list is absent or
// not an array, and when the list holds no strings.
std::vector<std::string> selectedFields(const AnalyticsTaskModel& task) {
    const nlohmann::ordered_json configuration = task.getTaskConfiguration();
    const auto flag = configuration.find("selectSpecificFields");
    // The flag may be stored as the boolean true or as the text "true"; other values count as off.
    const bool selectSpecific = flag != configuration.end() &&
                                ((flag->is_boolean() && flag->get<bool>()) ||
                                 (flag->is_string() && flag->get<std::string>() == "true"));
    std::vector<std::string> fields;
    const auto list = configuration.find("selectedFields");
    if (!selectSpecific || list == configuration.end() || !list->is_array()) return fields;
    for (const auto& field : *list) {
        if (field.is_string()) fields.push_back(field.get<std::string>());
    }
    return fields;
}

}  // namespace

std::string generateExtractDataCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                    const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    const std::vector<std::string> fields = selectedFields(task);
    std::string fieldClause = "ALL";
    if (fields.empty()) {
        text.explain("Extracting all fields");
    } else {
        fieldClause = commandList(fields);
        text.explain("Extracting specific fields: " + fieldClause);
    }

    const std::string trimmedOutput = config_text::trim(task.outputTableName);
    const std::string output = trimmedOutput.empty() ? task.name : trimmedOutput;

    // A filter of blanks alone would write "IF" with no condition.
    const std::string filter = task.filter.value_or("");
    if (config_text::isBlank(filter)) {
        text.line("EXTRACT FIELDS " + fieldClause + " TO " + output + " OPEN");
    } else {
        // The filter may hold a record limit beside the condition. The two are taken apart because
        // they stand in different places: the condition before TO, the limit after the output
        // name.
        const AclFilterParts parts = splitFirstRecordsToken(filter, FirstRecordsTokenRemoval::firstOccurrence);
        // A filter that holds nothing but the limit leaves no condition, so IF is left out.
        const std::string condition = parts.condition.empty() ? "" : " IF " + parts.condition;
        text.line("EXTRACT FIELDS " + fieldClause + condition + " TO " + output + parts.firstClause + " OPEN");
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
