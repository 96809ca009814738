#include "core/sql_generators/extract_data_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string ExtractDataGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::extractData) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
