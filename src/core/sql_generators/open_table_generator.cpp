#include "core/sql_generators/open_table_generator.h"

#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string OpenTableGenerator::generate(const GenerationContext& context) const {
    const std::string& table = context.task.inputData;
    if (table.empty()) return "-- Opening table (no table name specified)\n";
    return sqlCommentLine("Opening table: " + table) + "-- Table is already in the database and available for use\n";
}

}  // namespace fernhollow
