#include "core/sql_generators/join_table_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string JoinTableGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::joinTable) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
