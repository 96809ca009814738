/*
 * Turns a task's stored Benford settings and its input table into a request, from which
 * buildBenfordAnalysisSql writes the script.
 */
#include "core/sql_generators/benford_generator.h"

#include "core/models/benford_analysis_definitions.h"
#include "core/sql_generators/benford_sql.h"
#include "core/sql_generators/task_table_names.h"

namespace fernhollow {

std::string BenfordGenerator::generate(const GenerationContext& context) const {
    const BenfordTaskConfig config = parseBenfordInputData(context.task.inputData);
    BenfordSqlRequest request;
    request.taskName = context.task.name;
    request.outputTable = writtenTableName(context.task).value_or(context.task.name);
    request.inputTable = context.inputTable();
    request.field = config.benfordField;
    // Passed on unchecked: the SQL builder clamps it to 1 through 3, so a stored 5 runs as 3.
    request.leadingDigitCount = config.benfordLeadingDigitCount;
    request.highDetail = context.isHighDetail();
    return buildBenfordAnalysisSql(request);
}

}  // namespace fernhollow
