#include "core/sql_generators/benford_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string BenfordGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::benfordAnalysis) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
