#include "core/sql_generators/visualization_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string VisualizationGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::visualization) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
