#include "core/sql_executor/parquet_task_conversion_check.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/import_conversion_check.h"
#include "core/duckdb/sql_logger.h"
#include "core/models/analytics_task_model.h"
#include "core/sql_generators/import_data_source.h"
#include "core/sql_generators/parquet_import_sql.h"

namespace fernhollow {

void checkParquetImportTasks(DuckDbManager& manager, const std::vector<AnalyticsTask*>& ran,
                             const std::function<bool(const AnalyticsTask&)>& imported, const std::string& source,
                             const std::function<void(const std::string&)>& warn) {
    for (AnalyticsTask* task : ran) {
        if (task->type != "Import Data" || !imported(*task)) continue;
        const AnalyticsTaskModel model = AnalyticsTaskModel::fromCanvasTask(*task, {});
        const ImportDataSource importSource = resolveImportDataSource(model);
        if (importSource.kind != ImportDataSource::Kind::parquet || model.availableFields.empty()) continue;
        const ParquetConversionCheckParts parts =
            buildParquetConversionCheck(parquetColumnSpecsOfFields(model.availableFields), importSource.path);
        if (parts.columns.empty()) continue;
        try {
            const ConversionCheck check = runConversionCheck(manager, parts.stage, parts.columns);
            if (check.empty()) continue;
            task->conversionWarning = conversionCheckSummary(check);
            warn("WARNING: Parquet import of task " + task->name + ": " + task->conversionWarning);
            if (manager.logger())
                manager.logger()->logImportConversionLoss(importSource.tableName, "Parquet", source,
                                                          task->conversionWarning);
        } catch (const std::exception& error) {
            task->conversionWarning = std::string("Its values could not be checked: ") + error.what();
            warn("WARNING: Parquet import of task " + task->name + ": its values could not be checked: " + error.what());
        }
    }
}

}  // namespace fernhollow
