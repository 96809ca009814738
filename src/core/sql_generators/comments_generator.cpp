#include "core/sql_generators/comments_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string CommentsGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::comments) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
