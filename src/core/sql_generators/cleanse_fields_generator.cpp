#include "core/sql_generators/cleanse_fields_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string CleanseFieldsGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::cleanseFields) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
