#include "core/sql_generators/export_to_png_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string ExportToPngGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::exportToPng) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
