#include "core/sql_generators/append_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string AppendGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::append) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
