#include "core/sql_generators/csv_import_task_sql.h"

#include <algorithm>

#include "core/sql_utils/generator_text.h"

namespace fernhollow {

std::string csvImportTaskStageTable(const std::string& tableName) {
    return "temp.\"" + gentext::replaceAll("fh_csv_stage_" + tableName, "\"", "\"\"") + "\"";
}

std::optional<CsvStagedImportSql> buildCsvImportTaskSql(const AnalyticsTaskModel& task, const ImportDataSource& source) {
    if (task.availableFields.empty()) return std::nullopt;
    std::vector<CsvColumnImportSpec> specs;
    for (const AclField& field : task.availableFields) {
        if (field.type == "Ignore") continue;
        const int decimals = std::clamp(field.decimals.value_or(2), 0, 8);
        specs.push_back({field.name, csvTypeKeyFromAclType(field.type), std::nullopt, std::nullopt, decimals, std::nullopt,
                         field.aclFieldType == kCsvDecimalCommaMark});
    }
    // The import reads the file the way its preview did.
    return buildCsvStagedImportSql(specs, {}, source.csv.delimiter, gentext::forwardSlashes(source.path),
                                   source.csv.linesToSkip, source.tableName, detectCsvFileEncoding(source.path),
                                   csvImportTaskStageTable(source.tableName), false);
}

}  // namespace fernhollow
