#include "core/sql_generators/text_to_columns_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string TextToColumnsGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::textToColumns) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
