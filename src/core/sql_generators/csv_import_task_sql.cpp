#include "core/sql_generators/csv_import_task_sql.h"

#include <algorithm>

#include "core/sql_generators/csv_reader_file.h"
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
    // Without a header the fields name the file's columns by their place.
    if (!source.csv.header) {
        for (std::size_t i = 0, spec = 0; i < task.availableFields.size(); ++i) {
            if (task.availableFields[i].type != "Ignore") specs[spec++].position = static_cast<int>(i) + 1;
        }
    }
    // The import reads the file the way its preview did.
    return buildCsvStagedImportSql(specs, {}, source.csv.delimiter,
                                   gentext::forwardSlashes(csvFileForReader(source.path, source.csv.shape).path),
                                   source.csv.linesToSkip, source.tableName, std::nullopt,
                                   csvImportTaskStageTable(source.tableName), false, source.csv.header, 0,
                                   source.csv.shape.quote);
}

}  // namespace fernhollow
