/*
 * Copies the task's name, configuration text, detail level and table names into a request and lets
 * buildSampleSql write the SQL; without a written table name, the output is named after the task.
 */
#include "core/sql_generators/sample_generator.h"

#include "core/sql_generators/sample_sql.h"
#include "core/sql_generators/task_table_names.h"

namespace fernhollow {

std::string SampleGenerator::generate(const GenerationContext& context) const {
    SampleSqlRequest request;
    request.taskName = context.task.name;
    request.outputTable = writtenTableName(context.task).value_or(context.task.name);
    request.inputTable = context.inputTable();
    request.inputData = context.task.inputData;
    request.highDetail = context.isHighDetail();
    return buildSampleSql(request);
}

}  // namespace fernhollow
