#include "core/sql_generators/crosstab_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string CrosstabGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::crosstab) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
