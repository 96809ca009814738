#include "core/sql_generators/total_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string TotalGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::total) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
