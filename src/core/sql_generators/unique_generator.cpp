#include "core/sql_generators/unique_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string UniqueGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::unique) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
