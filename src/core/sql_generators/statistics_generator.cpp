#include "core/sql_generators/statistics_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string StatisticsGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::statistics) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
