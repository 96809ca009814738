#include "core/sql_generators/find_replace_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string FindReplaceGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::findAndReplace) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
