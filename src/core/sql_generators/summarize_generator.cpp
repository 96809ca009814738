#include "core/sql_generators/summarize_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string SummarizeGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::summarize) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
