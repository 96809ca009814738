#include "core/sql_generators/set_variable_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string SetVariableGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::setVariable) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
