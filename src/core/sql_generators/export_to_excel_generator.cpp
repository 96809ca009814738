#include "core/sql_generators/export_to_excel_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string ExportToExcelGenerator::generate(const GenerationContext& context) const {
    return sqlCommentLine("Task: " + context.task.name + " - " + TaskTypeInfo::displayName(TaskType::exportToExcel) +
                          " SQL generation is not available yet");
}

}  // namespace fernhollow
