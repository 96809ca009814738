#include "core/sql_generators/count_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string CountGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::count) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
