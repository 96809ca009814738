#include "core/sql_generators/csv_import_task_sql.h"

#include <algorithm>

#include "core/sql_generators/csv_column_formats.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_generators/csv_reader_file.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

std::string csvImportTaskStageTable(const std::string& tableName) {
    return "temp.\"" + gentext::replaceAll("fh_csv_stage_" + tableName, "\"", "\"\"") + "\"";
}

std::optional<CsvImportTaskReading> csvImportTaskReading(const AnalyticsTaskModel& task, const ImportDataSource& source,
                                                         const std::optional<CsvSourceShape>& shape,
                                                         const std::optional<std::string>& readerPath) {
    if (task.availableFields.empty()) return std::nullopt;
    const std::vector<AclField>& fields = task.savedImportFields();
    std::vector<CsvColumnImportSpec> specs;
    for (const AclField& field : fields) {
        if (field.type == "Ignore") continue;
        const int decimals = std::clamp(field.decimals.value_or(2), 0, kMostCsvDecimals);
        // The formats the wizard showed; a task saved without them gets them decided below.
        specs.push_back({field.name, csvTypeKeyFromAclType(field.type),
                         csvFormatIdOfMark(field.aclFieldType, kCsvDateFormatMark),
                         csvFormatIdOfMark(field.aclFieldType, kCsvDateTimeFormatMark), decimals, std::nullopt,
                         field.aclFieldType == kCsvDecimalCommaMark, field.sourceName});
    }
    // The file is read by place, each field at the column its header text names now (without a
    // header: in its own place): the table gets the names the wizard showed, also for a blank or
    // repeated header, and columns the task does not read get filler names. A file whose head
    // cannot be read goes to the reader by the header's names, which reports what is wrong.
    const CsvSourceShape now =
        shape ? *shape : csvSourceShape(source.path, source.csv, fields, source.tableName, task.columnsReadPast);
    const bool placed = now.places.size() == fields.size();
    const bool byPlace = placed || !source.csv.header;
    for (std::size_t i = 0, spec = 0; byPlace && i < fields.size(); ++i) {
        if (fields[i].type != "Ignore") specs[spec++].position = static_cast<int>(placed ? now.places[i] : static_cast<std::ptrdiff_t>(i)) + 1;
    }
    // A date column one reading, as in the wizard, not one per value.
    decideCsvColumnFormats(specs, source.path, source.csv);
    return CsvImportTaskReading{
        std::move(specs),
        {source.csv.delimiter,
         gentext::forwardSlashes(readerPath ? *readerPath : csvFileForReader(source.path, source.csv.shape).path),
         source.csv.linesToSkip, source.csv.header, byPlace && source.csv.header ? now.width : 0,
         source.csv.shape.quote, false}};
}

std::optional<CsvStagedImportSql> buildCsvImportTaskSql(const AnalyticsTaskModel& task, const ImportDataSource& source,
                                                        const std::optional<CsvSourceShape>& shape,
                                                        const std::optional<std::string>& readerPath) {
    const auto reading = csvImportTaskReading(task, source, shape, readerPath);
    if (!reading) return std::nullopt;
    // The import reads the file the way its preview did.
    const CsvUtcReading& r = reading->reading;
    return buildCsvStagedImportSql(reading->specs, {}, r.delimiter, r.readerPath, r.ignoreRows, source.tableName,
                                   std::nullopt, csvImportTaskStageTable(source.tableName), false, r.header,
                                   r.fileColumns, r.quote);
}

}  // namespace fernhollow
