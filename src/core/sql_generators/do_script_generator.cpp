#include "core/sql_generators/do_script_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string DoScriptGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::doScript) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
