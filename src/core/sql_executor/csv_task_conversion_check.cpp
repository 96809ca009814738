#include "core/sql_executor/csv_task_conversion_check.h"

#include <algorithm>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/import_conversion_check.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/records/db_value.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/csv_import_task_sql.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_generators/import_data_source.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace csv_task_conversion_check_detail {

bool stageExists(DuckDbManager& manager, const std::string& stageName) {
    const DbRows rows = manager.query("SELECT count(*) FROM duckdb_tables() WHERE database_name = 'temp' AND table_name = " +
                                      duckDbSqlStringLiteral(stageName));
    return !rows.empty() && dbValueInteger(rows[0].value(0)).value_or(0) > 0;
}

void dropStage(DuckDbManager& manager, const std::string& table) {
    try {
        manager.execute("DROP TABLE IF EXISTS " + csvImportTaskStageTable(table));
        // The script's statement recorded the stage as a created table.
        TableMetadataRegistry::deleteTable(manager, "fh_csv_stage_" + table);
    } catch (const std::exception&) {
        // The temporary table goes with the connection anyway.
    }
}

// On the import's one row: the statement that made the table (its row may still be held back).
void noteLoss(DuckDbManager& manager, const std::string& table, const std::string& source, const std::string& summary) {
    if (!manager.logger()) return;
    manager.writeDeferredLogRows();
    manager.logger()->noteCsvImportLoss(table, source, summary);
}

}  // namespace csv_task_conversion_check_detail

void checkCsvImportTasks(DuckDbManager& manager, const std::vector<AnalyticsTask*>& order, const std::string& source,
                         const std::function<void(const std::string&)>& warn) {
    using namespace csv_task_conversion_check_detail;
    for (AnalyticsTask* task : order) {
        if (task->type != "Import Data") continue;
        const AnalyticsTaskModel model = AnalyticsTaskModel::fromCanvasTask(*task, {});
        const ImportDataSource importSource = resolveImportDataSource(model);
        if (importSource.kind != ImportDataSource::Kind::csv) continue;
        // The header's columns the task was not set up with: read past, and told.
        const CsvSourceShape shape = csvSourceShape(importSource.path, importSource.csv, model.savedImportFields(),
                                                    importSource.tableName, model.columnsReadPast);
        // What this run read past is what the next run knows was there.
        if (task->status != TaskStatus::failed && !shape.message) task->columnsReadPast = shape.added;
        std::optional<CsvImportTaskReading> reading;
        std::optional<CsvStagedImportSql> staged;
        try {
            reading = csvImportTaskReading(model, importSource, shape);
            if (reading) staged = buildCsvImportTaskSql(model, importSource, shape, reading->reading.readerPath);
        } catch (const std::exception&) {
            continue;  // the script could not import it either, and said so
        }
        const bool staging =
            staged && !staged->finish.empty() && stageExists(manager, "fh_csv_stage_" + importSource.tableName);
        const bool dateTimes = reading && std::any_of(reading->specs.begin(), reading->specs.end(), [](const auto& spec) {
            return spec.typeKey == "datetime";
        });
        // A task whose table was not made has nothing to report on.
        if (task->status != TaskStatus::failed && (staging || dateTimes || !shape.added.empty())) {
            try {
                ConversionCheck check =
                    staging ? runConversionLossStage(manager, csvImportTaskStageTable(importSource.tableName))
                            : ConversionCheck{};
                check.sourceNote = newColumnsNote(importSource.path, shape.added);
                if (dateTimes) addCsvDateTimesInUtc(check, countCsvDateTimesInUtc(manager, reading->specs, reading->reading));
                // Date-times kept in UTC say how values are held, not that any was lost: the log
                // row tells it, the run warns of nothing.
                if (const ConversionCheck warned = check.warnings(); !warned.empty()) {
                    task->conversionWarning = conversionCheckSummary(warned);
                    warn("WARNING: CSV import of task " + task->name + ": " + task->conversionWarning);
                }
                if (!check.empty()) noteLoss(manager, importSource.tableName, source, conversionCheckSummary(check));
            } catch (const std::exception& error) {
                task->conversionWarning = std::string("Its values could not be checked: ") + error.what();
                warn("WARNING: CSV import of task " + task->name + ": its values could not be checked: " + error.what());
            }
        }
        if (staging) dropStage(manager, importSource.tableName);
    }
}

void checkReplayedCsvImport(DuckDbManager& manager, const std::string& statement, const std::string& source,
                            const std::function<void(const std::string&)>& warn) {
    using namespace csv_task_conversion_check_detail;
    // The cells the casts lost set aside after the table was made, or (in a log of an earlier
    // version) the table made from the staged text.
    std::string table;
    std::function<ConversionCheck()> check;
    if (auto lossesOf = readCsvLossStageSql(statement, kCsvWizardStageTable)) {
        table = *lossesOf;
        check = [&manager] { return runConversionLossStage(manager, kCsvWizardStageTable); };
    } else if (auto create = readCsvStagedCreateSql(statement, kCsvWizardStageTable)) {
        table = create->table;
        check = [&manager, checked = create->checked] { return runConversionCheck(manager, kCsvWizardStageTable, checked); };
    } else {
        return;
    }
    const std::string what = "CSV import of table \"" + table + "\"";
    try {
        const ConversionCheck losses = check();
        if (!losses.empty()) {
            const std::string summary = conversionCheckSummary(losses);
            warn("WARNING: " + what + ": " + summary);
            noteLoss(manager, table, source, summary);
        }
    } catch (const std::exception& error) {
        warn("WARNING: " + what + ": its values could not be checked: " + error.what());
    }
    try {
        manager.execute(std::string("DROP TABLE IF EXISTS ") + kCsvWizardStageTable);
        // The replayed stage statement was recorded as a created table.
        TableMetadataRegistry::deleteTable(manager, "fh_csv_import_stage");
    } catch (const std::exception&) {
        // The temporary table goes with the connection anyway.
    }
}

bool finishReplayedCsvRead(DuckDbManager& manager, const std::string& statement, const std::string& source,
                           const std::function<void(const std::string&)>& warn) {
    using namespace csv_task_conversion_check_detail;
    const auto read = readCsvStagedReadSides(statement);
    if (!read) return false;
    const std::string what = "CSV import of table \"" + read->tableName + "\"";
    try {
        manager.execute(conversionLossStageSql(kCsvWizardStageTable, read->table, read->sides));
        for (const ConversionSideColumn& side : read->sides)
            manager.execute("ALTER TABLE " + read->table + " DROP COLUMN " + side.side);
        const ConversionCheck losses = runConversionLossStage(manager, kCsvWizardStageTable);
        if (!losses.empty()) {
            const std::string summary = conversionCheckSummary(losses);
            warn("WARNING: " + what + ": " + summary);
            noteLoss(manager, read->tableName, source, summary);
        }
    } catch (const std::exception& error) {
        warn("WARNING: " + what + ": its values could not be checked: " + error.what());
    }
    try {
        manager.execute(std::string("DROP TABLE IF EXISTS ") + kCsvWizardStageTable);
    } catch (const std::exception&) {
        // The temporary table goes with the connection anyway.
    }
    return true;
}

bool csvImportAlreadyFinished(DuckDbManager& manager, const std::string& statement) {
    const auto table = csvFinishingStatementTable(statement);
    if (!table) return false;
    try {
        const DbRows sides = manager.query("SELECT count(*) FROM (DESCRIBE " + *table + ") WHERE column_name LIKE 'fh\\_lost\\_%' ESCAPE '\\'");
        return !sides.empty() && dbValueInteger(sides[0].value(0)).value_or(0) == 0;
    } catch (const std::exception&) {
        return false;  // the statement itself says what is wrong
    }
}

}  // namespace fernhollow
