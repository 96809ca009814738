#include "core/sql_generators/duplicates_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string DuplicatesGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::duplicates) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
