#include "core/sql_generators/running_totals_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string RunningTotalsGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::runningTotals) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
