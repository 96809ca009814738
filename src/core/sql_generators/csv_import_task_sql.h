#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task_model.h"
#include "core/sql_generators/csv_datetimes_in_utc.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_generators/import_data_source.h"

namespace fernhollow {

// The temporary table a CSV Import Data task stages the file's text in, named after the table it
// makes, so that the flow runner can check the casts after the script and then drop it.
std::string csvImportTaskStageTable(const std::string& tableName);

// The columns a CSV Import Data task types and how it reads its file; none when the task has no
// fields. Takes `shape` and `readerPath` as buildCsvImportTaskSql does.
struct CsvImportTaskReading {
    std::vector<CsvColumnImportSpec> specs;
    CsvUtcReading reading;
};
std::optional<CsvImportTaskReading> csvImportTaskReading(const AnalyticsTaskModel& task, const ImportDataSource& source,
                                                         const std::optional<CsvSourceShape>& shape = std::nullopt,
                                                         const std::optional<std::string>& readerPath = std::nullopt);

// The staged statements of a CSV Import Data task whose fields are typed (those of type Ignore
// left out); none when the task has no fields and DuckDB detects the columns. Throws
// std::invalid_argument when every field is ignored. A caller that has already read the file's
// head (`shape`, csvSourceShape) or made its reader file (`readerPath`, csvFileForReader)
// passes them, so the file is not read again.
std::optional<CsvStagedImportSql> buildCsvImportTaskSql(const AnalyticsTaskModel& task, const ImportDataSource& source,
                                                        const std::optional<CsvSourceShape>& shape = std::nullopt,
                                                        const std::optional<std::string>& readerPath = std::nullopt);

}  // namespace fernhollow
