/*
 * Writes the definition of a calculated field into the table that the input lines open. The
 * configuration text is parsed into a FieldDefinition, which supplies the ACL code itself; this
 * code adds the explanations around it.
 */
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/models/define_field_config.h"

namespace fernhollow::acl {

std::string generateDefineFieldCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                    const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    // The field is defined in the table the input lines opened; no table is written.
    const std::optional<FieldDefinition> field = FieldDefinition::fromString(task.inputData);
    // A text that does not parse gives two comments instead of a definition, and the status echo
    // below is still written.
    if (!field) {
        text.comment("Missing field name or formula");
        text.comment("Please configure the field name and formula in the task settings");
    } else {
        text.explain("Creating calculated field: " + field->fieldName());
        if (field->isConditional()) {
            text.explain("This is a conditional field with " + std::to_string(field->conditions().size()) +
                         " conditions");
        }
        text.line(field->toAclCode());
    }
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
