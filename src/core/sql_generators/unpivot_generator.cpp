#include "core/sql_generators/unpivot_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string UnpivotGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::unpivot) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
