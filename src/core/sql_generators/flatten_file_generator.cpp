#include "core/sql_generators/flatten_file_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string FlattenFileGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::flattenFile) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
