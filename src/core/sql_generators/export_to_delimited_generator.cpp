#include "core/sql_generators/export_to_delimited_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string ExportToDelimitedGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::exportToDelimited) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
