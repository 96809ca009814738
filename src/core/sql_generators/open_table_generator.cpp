#include "core/sql_generators/open_table_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string OpenTableGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::openTable) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
