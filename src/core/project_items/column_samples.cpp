/*
 * Fetches a few values of one column with a single query and turns them into trimmed texts. The
 * two entry points that take plain names quote them and hand them to read, which puts them into
 * the statement as they stand. They differ on failure: one lets a query error through, the other
 * logs it and answers with an empty list.
 */
#include "core/project_items/column_samples.h"

#include <iostream>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {

std::vector<std::string> ColumnSamples::read(DuckDbManager& manager, const std::string& quotedColumn,
                                             const std::string& quotedTable) {
    const std::string text = "CAST(" + quotedColumn + " AS VARCHAR)";
    // Blank rows are filtered before the LIMIT, so they do not use up places in the sample.
    const auto rows = manager.query("SELECT " + text + " AS v\nFROM " + quotedTable + "\nWHERE " + quotedColumn +
                                    " IS NOT NULL AND trim(" + text + ") <> ''\nLIMIT " + std::to_string(kLimit) +
                                    "\n");
    std::vector<std::string> samples;
    samples.reserve(rows.size());
    for (const auto& row : rows) {
        if (row.empty() || isNull(row.value(0))) continue;
        // The value is trimmed again here and may turn out empty, so the list can be shorter than
        // kLimit.
        std::string value = config_text::trim(dbValueText(row.value(0)));
        if (!value.empty()) samples.push_back(std::move(value));
    }
    return samples;
}

std::vector<std::string> ColumnSamples::forTableColumn(DuckDbManager& manager, const std::string& columnName,
                                                       const std::string& tableName) {
    return read(manager, sqlQuoteIdentifier(columnName), sqlQuoteIdentifier(tableName));
}

std::vector<std::string> ColumnSamples::loadCleanseFieldSamples(DuckDbManager& manager,
                                                                const std::string& projectDbPath,
                                                                const std::string& fieldName,
                                                                const std::string& tableName) {
    if (config_text::trim(projectDbPath).empty() || config_text::trim(fieldName).empty() ||
        config_text::trim(tableName).empty()) {
        return {};
    }
    // Taken outside the try, so a failure to hold the project reaches the caller instead of
    // becoming an empty list.
    const auto held = manager.holdProject(projectDbPath);
    try {
        return read(manager, quoteFieldName(fieldName), quoteTableName(tableName));
    } catch (const std::exception& error) {
        logTrace(logText("Could not read samples of ", fieldName, " in ", tableName, ": ", error.what()));
        return {};
    }
}

}  // namespace fernhollow
