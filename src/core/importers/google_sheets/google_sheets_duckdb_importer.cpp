/*
 * Runs one Google Sheets import from download to finished table. The tab's rows are fetched whole,
 * its columns are compared with the saved ones, and the columns that are not ignored are written
 * through ImportTableWriter. The checks come before the writer is created, so a changed tab stops
 * the import before anything is written. Provenance and the command-log row come after the commit,
 * because they describe a table that must already exist.
 */
#include "core/importers/google_sheets/google_sheets_duckdb_importer.h"

#include <algorithm>
#include <iostream>
#include <string_view>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/importers/excel_import_config.h"
#include "core/importers/google_sheets/google_sheets_loader.h"
#include "core/importers/import_table_writer.h"
#include "core/qxj/import_google_sheets_qxj_command.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/utils/console_log.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace google_sheets_importer_detail {

// The per-column lists may be shorter than the list of names: with three names and one type, the
// second and third columns get the fallback.
template <class T>
T listAt(const std::vector<T>& list, std::size_t i, T fallback) {
    return i < list.size() ? list[i] : fallback;
}

// The flow id is kept only for the two flow sources and the script id only for "SQL Script";
// another source, such as the default "google_sheets_import", records neither. A failure here is
// only traced, since the rows are already committed and the import itself has succeeded.
void recordGoogleSheetsImportMetadata(DuckDbManager& manager, const GoogleSheetsImportConfig& config,
                                      const std::string& source, const std::optional<std::string>& flowId,
                                      const std::optional<std::string>& scriptId) {
    const bool flow = source == "Visual Flow" || source == "Flow";
    try {
        TableMetadataRegistry::recordCreation(source, buildImportGoogleSheetsSqlCommand(config), manager,
                                              config.tableName, flow ? flowId : std::nullopt,
                                              source == "SQL Script" ? scriptId : std::nullopt);
    } catch (const std::exception& error) {
        logTrace(logText("Warning: Failed to record Google Sheets import table metadata: ", error.what()));
    }
}

}  // namespace google_sheets_importer_detail

int64_t importGoogleSheetsConfigToDuckDb(DuckDbManager& manager, const GoogleSheetsImportConfig& config,
                                         const std::string& logSource, bool writeCommandLog,
                                         const std::optional<std::string>& originFlowId,
                                         const std::optional<std::string>& originScriptId,
                                         ConversionCheck* conversionCheck,
                                         const std::vector<std::string>& readPast) {
    using namespace google_sheets_importer_detail;
    // Checked before the download, so a closed project fails without a network wait.
    if (!manager.isOpen()) throw FernhollowException("No DuckDB project is currently open.");
    const GoogleSheetRows rows = GoogleSheetsLoader::loadSheetRows(config.spreadsheetId, config.sheetGid, config.sheetName);
    const int width = static_cast<int>(config.columnNames.size());
    // A tab that gained, lost or renamed columns since the wizard ran would put cells under the
    // wrong names: nothing is written, the old table stays. Columns that only moved are read by
    // their header.
    const RawSheetRows top = rowsAfterSkip(rows, config.ignoreFirstRows);
    const std::string source = "sheet \"" + config.sheetName + "\" of " + config.spreadsheetUrl;
    // The first row left after the skipped ones is what the saved columns are compared with; a tab
    // with no such row passes an empty list. The result holds either a change that stops the
    // import or a position in the tab for the saved columns.
    const SheetColumnPlaces sheet = sheetColumnPlaces(
        source, sheetColumnNames(config.columnNames, config.columnSourceNames), !config.columnSourceNames.empty(),
        config.useFirstRowAsHeader, top.empty() ? std::vector<std::string>{} : top.front(), valuedColumnCount(top),
        config.tableName, config.columnHeaders, readPast);
    if (sheet.change) throw FernhollowException(*sheet.change);
    // These two lists grow together: columns[k] is filled from the tab's cell at positions[k].
    // With three saved columns at places 0, 1 and 2 and the middle one ignored, positions becomes
    // 0, 2.
    std::vector<ImportColumn> columns;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < config.columnNames.size(); ++i) {
        // The template argument is spelled out because a plain literal as fallback would not
        // deduce to std::string.
        const std::string type = listAt<std::string>(config.columnTypes, i, "string");
        if (type == "ignore") continue;
        columns.push_back({config.columnNames[i], type, listAt<std::string>(config.columnDateFormats, i, ""),
                           listAt<std::string>(config.columnDateTimeFormats, i, ""), listAt(config.columnDecimals, i, 2)});
        positions.push_back(sheet.places[i]);
    }
    if (columns.empty()) throw FernhollowException("Google Sheets import has no columns to import (all columns are Ignore).");

    // A column read past may stand before one the task reads.
    int readWidth = width;
    // Positions count from 0, so a column at position 4 needs rows five cells wide even when only
    // three columns are saved. The copy loop below indexes rows without a check and relies on this
    // width.
    for (const std::size_t at : positions) readWidth = std::max(readWidth, static_cast<int>(at) + 1);
    const GoogleSheetRows data =
        excelDataRowsForImport(rows, config.ignoreFirstRows, config.useFirstRowAsHeader, readWidth);
    // Numbering starts at the first data row as the tab counts it: with 2 ignored rows and a
    // header it is 2 + 1 + 1 = 4. A negative ignore count is taken as 0.
    ImportTableWriter writer(manager, config.tableName, columns);
    // The report names the tab's own rows, as the wizard's note and tint do.
    writer.numberRowsFrom(static_cast<int64_t>(std::max(config.ignoreFirstRows, 0)) + (config.useFirstRowAsHeader ? 1 : 0) + 1);
    // The views point into the rows of data, which stays unchanged for the whole loop. The vector
    // is reused, and each pass overwrites every slot.
    std::vector<std::string_view> cells(columns.size());
    for (const auto& row : data) {
        for (std::size_t k = 0; k < positions.size(); ++k) cells[k] = row[positions[k]];
        writer.appendRow(cells);
    }
    // If the commit throws, no provenance or log row is written for the failed run.
    const int64_t inserted = writer.commit();
    ConversionCheck losses = writer.conversionCheck();
    // Columns the tab gained go both into a readable note and into a list, which a caller can hand
    // back as readPast on a later run.
    losses.sourceNote = newColumnsNote(source, sheet.added);
    losses.columnsReadPast = sheet.added;
    if (conversionCheck) *conversionCheck = losses;

    recordGoogleSheetsImportMetadata(manager, config, logSource, originFlowId, originScriptId);
    if (writeCommandLog && manager.logger()) {
        manager.logger()->logGoogleSheetsImport(config.tableName, buildImportGoogleSheetsSqlCommand(config), inserted,
                                                logSource, conversionCheckSummary(losses));
    }
    return inserted;
}

}  // namespace fernhollow
