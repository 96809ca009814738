/*
 * Reruns the creation SQL stored in a table's metadata record and reports the result as a level
 * with a message for the user. The refusal check comes first and also guards the record: past it
 * the optional is known to hold non-blank SQL, so reload dereferences it without another test. The
 * SQL then goes through the executor, and the creation record is renewed only after a run with no
 * error and at least one success.
 */
#include "core/project_items/table_reload.h"

#include <algorithm>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_executor/sql_executor.h"
#include "core/utils/config_text.h"

namespace fernhollow {

bool TableReload::canReloadCreationSql(const std::optional<TableCreationMetadata>& record) {
    return record && !config_text::trim(record->creationSql).empty();
}

std::optional<std::string> TableReload::refusal(const std::optional<TableCreationMetadata>& record,
                                                const std::string& tableName) {
    if (!canReloadCreationSql(record)) return "No reloadable creation command is stored for this table.";
    const auto created = TableMetadataRegistry::parseCreatedTableNames(record->creationSql);
    // An empty list means no created name was found in the SQL, so there is nothing to compare and
    // the rerun is allowed.
    if (created.empty()) return std::nullopt;
    // Case is ignored, as DuckDB does for table names, so SQL that creates Sales can still reload
    // sales.
    const bool createsThis = std::any_of(created.begin(), created.end(), [&](const std::string& name) {
        return config_text::equalsIgnoreCase(name, tableName);
    });
    if (createsThis) return std::nullopt;
    return "The stored creation command creates \"" + created.front() + "\", not \"" + tableName +
           "\" (the table was renamed since), so it cannot reload this table.";
}

std::string TableReload::confirmationText(const std::string& tableName) {
    return "This will overwrite all current data in \"" + tableName +
           "\" by rerunning the original creation command.\n\nThis action cannot be undone.";
}

TableReload::Outcome TableReload::reload(DuckDbManager& manager, const std::optional<TableCreationMetadata>& record,
                                         const std::string& tableName) {
    if (auto why = refusal(record, tableName)) return {Level::warning, *why};
    try {
        const SqlRunResult result =
            SqlExecutor::executeSqlCodeUnified(config_text::trim(record->creationSql), manager, kSource);
        // The message falls back from firstError to the front of errors and then to a fixed text,
        // so the user never gets an empty one.
        if (result.hasError) {
            std::string text = result.firstError.value_or("");
            if (text.empty() && !result.errors.empty()) text = result.errors.front();
            if (text.empty()) text = "Reload failed. Check the command log for details.";
            return {Level::error, text};
        }
        if (result.successCount == 0) {
            return {Level::warning,
                    "Reload did not run any commands. The stored creation SQL may be empty or could not be interpreted."};
        }
        // The record gets the stored text as it was, not the trimmed copy that ran.
        TableMetadataRegistry::recordCreation(kSource, record->creationSql, manager, tableName);
        return {Level::success, "Reloaded data for \"" + tableName + "\"."};
    } catch (const std::exception& error) {
        return {Level::error, std::string("Error reloading table: ") + error.what()};
    }
}

}  // namespace fernhollow
