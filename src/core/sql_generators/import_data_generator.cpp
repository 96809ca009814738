#include "core/sql_generators/import_data_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string ImportDataGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::importData) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
