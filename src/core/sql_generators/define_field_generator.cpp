#include "core/sql_generators/define_field_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string DefineFieldGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::defineField) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
