#include "core/sql_generators/sort_data_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string SortDataGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::sortData) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
