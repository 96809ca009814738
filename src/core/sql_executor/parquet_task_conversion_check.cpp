/*
 * Looks back at the Parquet imports of a finished run and warns where values were lost in
 * conversion or the file has columns the task did not know. For each such task it runs a
 * conversion check on the file, adds the note on new columns, and passes the summary to the task,
 * the caller's warning function and the log. The checks query both the file and the imported
 * table, so they must come after the import.
 */
#include "core/sql_executor/parquet_task_conversion_check.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/import_conversion_check.h"
#include "core/duckdb/sql_logger.h"
#include "core/models/analytics_task_model.h"
#include "core/sql_generators/import_data_source.h"
#include "core/records/db_value.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_generators/parquet_import_sql.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

// The note on the file's columns the task's wizard did not see: read past, or taken in by a
// reader of every column (a task that keeps every column's type reads the file whole).
std::string parquetNewColumnsNote(DuckDbManager& manager, const std::vector<AclField>& fields, const std::string& path,
                                  const std::string& table) {
    // Without a field list that covers every column seen, a column missing from it would not prove
    // to be new, so no note is made.
    if (!fieldsListEveryColumnSeen(fields)) return "";
    const auto names = [&manager](const std::string& describe) {
        std::vector<std::string> out;
        // DESCRIBE yields names without reading the rows, and the same helper serves the file and
        // the table.
        for (const DbRow& row : manager.query("SELECT column_name FROM (DESCRIBE " + describe + ")"))
            out.push_back(dbValueText(row.value(0)));
        return out;
    };
    std::vector<std::string> saved;
    for (const AclField& field : fields) saved.push_back(field.name);
    const std::vector<std::string> added =
        checkSourceColumns(saved, saved,
                           names("SELECT * FROM read_parquet(" + duckDbSqlStringLiteral(gentext::forwardSlashes(path)) + ")"))
            .added;
    if (added.empty()) return "";
    // The table as it was really made tells whether a new column came in.
    const std::vector<std::string> made = names("main." + sqlQuoteIdentifier(table));
    std::vector<std::string> left, taken;
    for (const std::string& name : added) {
        (checkSourceColumns({name}, std::nullopt, made).places.front() < 0 ? left : taken).push_back(name);
    }
    const std::string leftNote = newColumnsNote(path, left);
    const std::string takenNote = newColumnsNote(path, taken, true);
    // The space is added only when both notes have text.
    return leftNote + (leftNote.empty() || takenNote.empty() ? "" : " ") + takenNote;
}

}  // namespace

void checkParquetImportTasks(DuckDbManager& manager, const std::vector<AnalyticsTask*>& ran,
                             const std::function<bool(const AnalyticsTask&)>& imported, const std::string& source,
                             const std::function<void(const std::string&)>& warn) {
    for (AnalyticsTask* task : ran) {
        // Tasks that ran but imported nothing, by the caller's word, have no table to compare and
        // are skipped.
        if (task->type != "Import Data" || !imported(*task)) continue;
        const AnalyticsTaskModel model = AnalyticsTaskModel::fromCanvasTask(*task, {});
        const ImportDataSource importSource = resolveImportDataSource(model);
        if (importSource.kind != ImportDataSource::Kind::parquet || model.availableFields.empty()) continue;
        const ParquetConversionCheckParts parts =
            buildParquetConversionCheck(parquetColumnSpecsOfFields(model.availableFields), importSource.path);
        try {
            // With no columns to convert the check stays empty, yet the note on new columns is
            // still looked up.
            ConversionCheck check =
                parts.columns.empty() ? ConversionCheck{} : runConversionCheck(manager, parts.stage, parts.columns);
            check.sourceNote =
                parquetNewColumnsNote(manager, model.savedImportFields(), importSource.path, importSource.tableName);
            // Nothing to report leaves the task's warning untouched.
            if (check.empty()) continue;
            task->conversionWarning = conversionCheckSummary(check);
            warn("WARNING: Parquet import of task " + task->name + ": " + task->conversionWarning);
            if (manager.logger())
                manager.logger()->logImportConversionLoss(importSource.tableName, "Parquet", source,
                                                          task->conversionWarning);
        } catch (const std::exception& error) {
            // Caught inside the loop, so a check that fails becomes this task's own warning and
            // the remaining tasks are still checked.
            task->conversionWarning = std::string("Its values could not be checked: ") + error.what();
            warn("WARNING: Parquet import of task " + task->name + ": its values could not be checked: " + error.what());
        }
    }
}

}  // namespace fernhollow
