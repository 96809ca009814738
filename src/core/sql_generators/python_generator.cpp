#include "core/sql_generators/python_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string PythonGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::python) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
