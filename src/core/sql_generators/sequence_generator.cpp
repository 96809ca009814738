#include "core/sql_generators/sequence_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string SequenceGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::sequence) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
