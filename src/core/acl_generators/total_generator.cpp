/*
 * Writes one TOTAL command per configured field and stores each result under a name built from the
 * task and the field. Each assignment has to follow its own command directly, because the next
 * TOTAL overwrites TOTAL1. The same filter applies to each field.
 */
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/utils/config_text.h"
#include "core/variables/acl_variable_naming.h"

namespace fernhollow::acl {

namespace {

std::vector<std::string> _totalFieldsFromTask(const AnalyticsTaskModel& task) {
    return config_text::trimmedParts(config_text::trim(task.inputData));
}

}  // namespace

std::string generateTotalCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                              const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    const std::vector<std::string> fields = _totalFieldsFromTask(task);
    // An empty list does not end the method: the loop below writes nothing, and the closing status
    // call still runs.
    if (fields.empty()) text.comment("No fields configured for Total");
    // Total has no record limit: a FIRSTX token stays in the condition.
    const std::string filter = config_text::trim(task.filter.value_or(""));
    for (const std::string& field : fields) {
        text.line("TOTAL FIELDS " + field + (filter.empty() ? "" : " IF " + filter));
        text.line(AclSetVariableNaming::qualify(task.name, AclTotalNaming::qualifiedBase(field)) + " = TOTAL1");
    }
    text.statusEchoIfFolder(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
