#include "core/sql_generators/python_generator.h"

#include "core/sql_generators/sql_comment.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

std::string PythonGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task \"" + context.task.name + "\" skipped: this task type is currently unavailable.") +
           kEmptyStatementSql;
}

}  // namespace fernhollow
