#include "core/sql_generators/sample_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string SampleGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::sample) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
