/*
 * Turns one worksheet into a DuckDB table in a single pass over its rows. Each row is laid out by
 * sheet column, reduced to the columns the task imports, typed in blocks and appended through a
 * table writer. Where each task column stands in the sheet is settled at the first data row and
 * worked out again once the whole sheet's width is known; the commit comes only after that second
 * result shows no change. The pseudo-SQL entry derives a configuration from a sample of the sheet
 * and then takes the same path.
 */
#include "core/importers/excel/excel_duckdb_importer.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string_view>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/importers/excel/excel_workbook_loader.h"
#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xlsx_workbook_parts.h"
#include "core/importers/import_cell_values.h"
#include "core/importers/import_column_names.h"
#include "core/importers/import_row_block_typer.h"
#include "core/importers/import_table_writer.h"
#include "core/qxj/import_excel_qxj_command.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/generator_text.h"
#include "core/utils/console_log.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace {

constexpr const char* kNotOpen = "No DuckDB project is currently open.";

// The configuration's lists may be shorter than its column names, and a position past the end
// reads as the fallback: with three names and two types, the third column is a "string".
template <class T>
T at(const std::vector<T>& list, std::size_t i, T fallback) {
    return i < list.size() ? list[i] : fallback;
}

// Passes on the flow id only for a flow source and the script id only for "SQL Script", so an id
// that does not match the source is dropped. It runs after the commit, which is why an exception
// ends as a trace line: the table is already in place, and a throw here would report a finished
// import as failed.
void recordProvenance(DuckDbManager& manager, const ExcelImportConfig& config, const std::string& logSource,
                      const std::optional<std::string>& flowId, const std::optional<std::string>& scriptId) {
    const bool flow = logSource == "Visual Flow" || logSource == "Flow";
    try {
        TableMetadataRegistry::recordCreation(logSource, buildImportExcelSqlCommand(config), manager, config.tableName,
                                              flow ? flowId : std::nullopt,
                                              logSource == "SQL Script" ? scriptId : std::nullopt);
    } catch (const std::exception& error) {
        logTrace(logText("Warning: Failed to record Excel import table metadata: ", error.what()));
    }
}

// Per sheet column, the first data row (0-based) that holds a value; -1 for none.
struct SheetColumnFirstValues {
    // Indexed by sheet column and grown on demand, so it may be shorter than the sheet is wide;
    // readers must test the size first.
    std::vector<long long> rows;
    // Only the first call for a column counts, so rows have to come in ascending order for the
    // result to be the topmost one. On an empty list note(2, 5) gives {-1, -1, 5}, and a later
    // note(2, 9) changes nothing. The column must not be negative, as it becomes an index.
    void note(long long column, long long row) {
        const auto at = static_cast<std::size_t>(column);
        if (rows.size() <= at) rows.resize(at + 1, -1);
        if (rows[at] < 0) rows[at] = row;
    }
};

// The sheet's columns that no column of the task reads (`places`, per saved column its sheet
// column) and that hold something: a header, told by its text, or values under a blank header,
// told by the column's letter and the first row with one. A task in any form says so: a value it
// leaves behind is never dropped unsaid.
struct SheetColumnsLeftBehind {
    std::vector<std::string> named;
    std::vector<std::string> unnamed;
};

// Goes through the wider of the header and the valued columns, since values may stand to the right
// of the last header. With places {0, 2}, headers "Id", "Note", "Sum" and a first value in column
// 3 at row 4, "Note" is named and the other is told as "column D from row 5". A column with
// neither header nor value is passed over.
SheetColumnsLeftBehind excelColumnsLeftBehind(const std::vector<std::size_t>& places,
                                              const std::vector<std::string>& headerCells,
                                              const SheetColumnFirstValues& values) {
    SheetColumnsLeftBehind out;
    const std::size_t width = std::max(headerCells.size(), values.rows.size());
    for (std::size_t c = 0; c < width; ++c) {
        if (std::find(places.begin(), places.end(), c) != places.end()) continue;
        const std::string header = c < headerCells.size() ? trimmedHeaderName(headerCells[c]) : std::string();
        const long long first = c < values.rows.size() ? values.rows[c] : -1;
        if (!header.empty()) {
            out.named.push_back(header);
        } else if (first >= 0) {
            out.unnamed.push_back("column " + excelColumnLetter(static_cast<int>(c)) + " from row " + std::to_string(first + 1));
        }
    }
    return out;
}

}  // namespace

// Configuration, file and sheet are checked before the writer is made, so a task that cannot run
// fails before any row is read. The result is the count the writer's commit returns.
int64_t ExcelDuckDbImporter::importExcelConfigToDuckDb(DuckDbManager& manager, const ExcelImportConfig& config,
                                                       const std::string& logSource,
                                                       const std::optional<std::string>& originFlowId,
                                                       const std::optional<std::string>& originScriptId,
                                                       bool writeCommandLog, ConversionCheck* conversionCheck,
                                                       const std::vector<std::string>& readPast) {
    if (!manager.isOpen()) throw FernhollowException(kNotOpen);
    std::vector<ImportColumn> columns;
    std::vector<std::size_t> positions;  // configuration column of each imported column
    for (std::size_t i = 0; i < config.columnNames.size(); ++i) {
        const std::string type = at<std::string>(config.columnTypes, i, "string");
        // An ignored column enters neither list, which keeps columns[k] and positions[k]
        // describing the same column. The types string, ignore, date give positions {0, 2}.
        if (type == "ignore") continue;
        columns.push_back({config.columnNames[i], type, at<std::string>(config.columnDateFormats, i, ""),
                           at<std::string>(config.columnDateTimeFormats, i, ""), at(config.columnDecimals, i, 2)});
        columns.back().numbersAsWritten = true;
        positions.push_back(i);
    }
    if (columns.empty()) throw FernhollowException("Excel import has no columns to import (all columns are Ignore).");
    // With an error code the test does not throw, so a path that cannot be examined ends in the
    // same "not found" message.
    std::error_code ec;
    if (!std::filesystem::exists(config.filePath, ec)) throw FernhollowException("Excel file not found: " + config.filePath);

    const XlsxArchive archive = XlsxArchive::openFile(config.filePath);
    const XlsxWorkbookIndex index = XlsxWorkbookIndex::read(archive);
    const auto sheet = index.sheetPaths.find(config.sheetName);
    // A sheet the workbook lists but whose part is absent from the archive is refused here as
    // well.
    if (sheet == index.sheetPaths.end() || !archive.findEntry(sheet->second)) {
        // A sheet renamed in the workbook since the task was saved: the names it has now.
        std::string names;
        for (const std::string& name : index.sheetNames) names += (names.empty() ? "\"" : ", \"") + name + "\"";
        throw FernhollowException("Sheet not found: " + config.sheetName + ". The workbook " + config.filePath +
                                  (names.empty() ? std::string(" has no worksheets") : " has the sheets " + names) +
                                  ". Choose its sheet again in the Import Data task.");
    }
    const XlsxCellStyles styles = XlsxCellStyles::read(archive, index.stylesPath);
    // The list has to be whole, because a cell in any row may refer to any of its entries; an
    // index past its end stops the import further down.
    const std::vector<std::string> shared =
        readSharedStrings(archive, index.sharedStringsPath, std::numeric_limits<long long>::max());

    ImportTableWriter writer(manager, config.tableName, columns);
    // A 0-based sheet row, with a negative skip count taken as 0. With 2 skipped rows and a
    // header, the header is row 2, data begins at row 3 and the report counts from 4.
    const long long firstDataRow =
        static_cast<long long>(std::max(config.ignoreFirstRows, 0)) + (config.useFirstRowAsHeader ? 1 : 0);
    writer.numberRowsFrom(firstDataRow + 1);  // the report names the sheet's own rows
    // The rows are typed on other threads and appended here in sheet order.
    ImportRowBlockTyper typer(columns, importTypingThreads(),
                              [&writer](const ImportTypedCell* row) { writer.appendTypedRow(row); });
    const int width = static_cast<int>(config.columnNames.size());
    // The sheet row the typer expects next. It starts at the first data row, so blank rows between
    // the header and the first values are kept too.
    long long nextRow = firstDataRow;
    // Holds views into the row's own cells or the shared strings, so its content is good for the
    // row at hand only.
    std::vector<std::string_view> byColumn(static_cast<std::size_t>(width));
    std::vector<XlsxValueKind> kindByColumn(static_cast<std::size_t>(width));
    std::vector<std::string_view> cells(columns.size());
    std::vector<std::string> durations(columns.size());  // cells read as the workbook shows them
    std::vector<char> dated(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) dated[k] = columns[k].typeKey == "date" || columns[k].typeKey == "datetime";
    const std::vector<std::string_view> blank(columns.size());
    // The sheet's width: the rightmost cell with a value (or a header) of the rows read, the
    // skipped ones left out; a cell without text is no column.
    long long rightmost = -1;
    // The last row, skipped ones left out, that has any cell, even one without text. It stays -1
    // when there is none, and the sheet's width is then 0.
    long long lastRow = -1;
    // Without a header this is -1, which matches no row, because the callback returns early for
    // rows below the skip count and that is at least 0.
    const long long headerRow = config.useFirstRowAsHeader ? static_cast<long long>(std::max(config.ignoreFirstRows, 0)) : -1;
    std::vector<std::string> headerCells;
    // The sheet's column of each configuration column, from the header row (columns that only
    // moved are found by name). Checked against the whole sheet once it is read: a row wider than
    // the header changes the names, and then nothing is written.
    const std::vector<std::string> sheetNames = sheetColumnNames(config.columnNames, config.columnSourceNames);
    const std::string source = "sheet \"" + config.sheetName + "\" of " + config.filePath;
    std::optional<std::vector<std::size_t>> places;
    SheetColumnFirstValues valueRows;  // a value the task's columns leave behind is named
    // Used at the first data row that has cells and again after the stream. It captures by
    // reference, so each call sees the header cells as read by then.
    const auto placesOf = [&](long long widthNow) {
        return sheetColumnPlaces(source, sheetNames, !config.columnSourceNames.empty(), config.useFirstRowAsHeader,
                                 headerCells, widthNow, config.tableName, config.columnHeaders, readPast);
    };
    // Set when a cell refers to a shared string that does not exist. The callback then returns
    // false, and the text is thrown once the stream is left.
    std::string missingText;
    try {
        XlsxSheetReader::stream(archive, sheet->second, styles, index.date1904,
                                [&](long long row, std::vector<XlsxCell>& sheetCells) {
                                    if (row < static_cast<long long>(std::max(config.ignoreFirstRows, 0))) return true;
                                    for (const XlsxCell& cell : sheetCells) {
                                        // A negative shared index means the cell carries its own
                                        // text. An index past the list counts as a value, since
                                        // the cell claims a text even though none can be found.
                                        const bool valued = cell.sharedIndex < 0
                                                                ? !cell.text.empty()
                                                                : cell.sharedIndex >= static_cast<long long>(shared.size()) ||
                                                                      !shared[static_cast<std::size_t>(cell.sharedIndex)].empty();
                                        if (!valued) continue;
                                        rightmost = std::max(rightmost, static_cast<long long>(cell.column));
                                        // The header row widens the sheet above but is no data, so
                                        // it must not be noted as a column's first value.
                                        if (row >= firstDataRow) valueRows.note(cell.column, row);
                                    }
                                    if (!sheetCells.empty()) lastRow = std::max(lastRow, row);
                                    if (row == headerRow) {
                                        for (const XlsxCell& cell : sheetCells) {
                                            const auto at = static_cast<std::size_t>(cell.column);
                                            // Columns the header row has no cell for stay empty
                                            // strings. The texts are copied because they are
                                            // needed after this row is gone, for the second
                                            // placement and for the note on columns left behind.
                                            if (headerCells.size() <= at) headerCells.resize(at + 1);
                                            headerCells[at] = cell.sharedIndex < 0 ? cell.text
                                                              : cell.sharedIndex < static_cast<long long>(shared.size())
                                                                  ? shared[static_cast<std::size_t>(cell.sharedIndex)]
                                                                  : std::string();
                                        }
                                    }
                                    // A row without cells is not added here. The filling below
                                    // makes up for it once a later row has cells, so empty rows at
                                    // the end of the sheet are never imported.
                                    if (row < firstDataRow || sheetCells.empty()) return true;
                                    if (!places) {
                                        // The rest of the sheet is still unread, so the width is
                                        // taken from what is known: the larger of the task's
                                        // column count and the header's. A task of 5 columns on a
                                        // sheet without a header starts with 5.
                                        const long long known = std::max<long long>(width, valuedColumnCount({headerCells}));
                                        places = placesOf(known).places;
                                        // A column read past may stand before one the task reads.
                                        for (const std::size_t at : *places) {
                                            // Afterwards each place is a valid index into
                                            // byColumn: a place of 7 with 4 saved columns grows it
                                            // to 8 slots.
                                            if (at >= byColumn.size()) {
                                                byColumn.resize(at + 1);
                                                kindByColumn.resize(at + 1);
                                            }
                                        }
                                    }
                                    // Blank rows between rows with values are rows of the sheet too.
                                    for (; nextRow < row; ++nextRow) typer.add(blank.data());
                                    // Cleared for each row, or a column without a cell here would
                                    // keep the view of an earlier row.
                                    std::fill(byColumn.begin(), byColumn.end(), std::string_view());
                                    for (const XlsxCell& cell : sheetCells) {
                                        // Stands to the right of every place the task reads; its
                                        // value was already noted above for the report.
                                        if (cell.column >= static_cast<long long>(byColumn.size())) continue;
                                        kindByColumn[static_cast<std::size_t>(cell.column)] = cell.kind;
                                        std::string_view& slot = byColumn[static_cast<std::size_t>(cell.column)];
                                        if (cell.sharedIndex < 0) {
                                            slot = cell.text;
                                        } else if (cell.sharedIndex < static_cast<long long>(shared.size())) {
                                            slot = shared[static_cast<std::size_t>(cell.sharedIndex)];
                                        } else {
                                            // The cell's text is not in the workbook: importing it blank would lose it unsaid.
                                            missingText = config.filePath + ": cell " + excelColumnLetter(cell.column) +
                                                          std::to_string(row + 1) + " of sheet \"" + config.sheetName +
                                                          "\" refers to shared string " + std::to_string(cell.sharedIndex) +
                                                          ", but the workbook has " + std::to_string(shared.size());
                                            return false;
                                        }
                                    }
                                    for (std::size_t k = 0; k < positions.size(); ++k) {
                                        // Two steps lead from an imported column to its cell:
                                        // positions gives the configuration column, places its
                                        // sheet column. With positions {0, 2} and places {0, 1,
                                        // 3}, k = 1 reads sheet column 3.
                                        const std::size_t at = (*places)[positions[k]];
                                        cells[k] = byColumn[at];
                                        if (!dated[k] || cells[k].empty()) continue;
                                        // A serial with a time of day in a Date column goes on as its
                                        // date-time, so that the time it loses is counted.
                                        const bool date = columns[k].typeKey == "date" && !dateCellCutsTime(cells[k]);
                                        // When this gives nothing, the cell's own text goes on
                                        // unchanged.
                                        std::optional<std::string> shown = XlsxSheetReader::serialAsShown(
                                            cells[k], date, date ? columns[k].dateFormatId : "",
                                            columns[k].dateTimeFormatId, index.date1904);
                                        if (shown) {
                                            // The text moves into a string that outlives this loop
                                            // step, because cells[k] is only a view and `shown` is
                                            // gone before the row is added.
                                            durations[k] = std::move(*shown);
                                            cells[k] = durations[k];
                                        }
                                    }
                                    typer.add(cells.data());
                                    nextRow = row + 1;
                                    return true;
                                });
        // Kept inside the try so that a runtime_error raised while finishing also gets the file's
        // path. After a missing shared string it is left out, as the import is about to be
        // abandoned.
        if (missingText.empty()) typer.finish();
    } catch (const FernhollowException&) {
        // Caught ahead of std::runtime_error so that a message already complete goes on without
        // the path put before it.
        throw;
    } catch (const std::runtime_error& error) {
        throw FernhollowException(config.filePath + ": " + error.what());  // the part's own message, under the file
    }
    if (!missingText.empty()) throw FernhollowException(missingText);
    // A sheet that gained, lost or renamed columns since the wizard ran would import its cells
    // under the wrong names or drop them: nothing is written, the old table stays.
    const long long sheetWidth = lastRow >= static_cast<long long>(std::max(config.ignoreFirstRows, 0)) ? rightmost + 1 : 0;
    // Only the width can differ from the placement used while streaming: the header cells, saved
    // names and columns read past are the same, but a later row may have reached further right.
    const SheetColumnPlaces placed = placesOf(sheetWidth);
    if (placed.change) throw FernhollowException(importColumnsChangedMessageFor(*placed.change, logSource));
    // From here on the table stands, and what follows only reports on it.
    const int64_t count = writer.commit();
    ConversionCheck losses = writer.conversionCheck();
    const SheetColumnsLeftBehind left = excelColumnsLeftBehind(placed.places, headerCells, valueRows);
    losses.sourceNote = newColumnsNote(source, left.named, false, left.unnamed);
    losses.columnsReadPast = placed.added;
    // Copied, not moved, because the log row below still summarizes the losses.
    if (conversionCheck) *conversionCheck = losses;

    recordProvenance(manager, config, logSource, originFlowId, originScriptId);
    if (writeCommandLog && manager.logger()) {
        manager.logger()->logExcelImport(config.tableName, buildImportExcelSqlCommand(config), count, logSource,
                                         conversionCheckSummary(losses));
    }
    return count;
}

// Reads the workbook twice: a sample for names and types, then the full import. Types rest on the
// sample alone, so a later value may not fit its column and is then handled like any other that
// does not convert.
int64_t ExcelDuckDbImporter::importExcelPseudoSqlToDuckDb(DuckDbManager& manager, const std::string& filePath,
                                                          int ignoreRows, const std::string& logSource,
                                                          const std::optional<std::string>& originFlowId,
                                                          const std::optional<std::string>& originScriptId,
                                                          const std::string& sheetName, const std::string& tableName,
                                                          bool header) {
    // Tested here as well as in the import, so that a closed database is reported before the
    // workbook is loaded.
    if (!manager.isOpen()) throw FernhollowException(kNotOpen);
    constexpr int kSampleRows = 200;  // enough rows for the 80 samples per column of the inference
    // Skipped rows and a header use up part of the limit, so they are added to it: with 3 rows to
    // skip, 204 are asked for.
    const ExcelWorkbookData workbook = ExcelWorkbookLoader::load(filePath, std::max(ignoreRows, 0) + 1 + kSampleRows);
    if (workbook.hasError()) throw FernhollowException(*workbook.error);
    const auto sheet = workbook.sheets.find(sheetName);
    if (sheet == workbook.sheets.end()) throw FernhollowException("Sheet not found: " + sheetName);
    const RawSheetRows rows = rowsAfterSkip(sheet->second, ignoreRows);
    const std::vector<std::string> headers = previewColumnHeadersForRaw(rows, header);
    const RawSheetRows data = previewDataRowsForRaw(rows, header);
    std::vector<std::string> types;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        std::vector<std::string> samples;
        for (const auto& row : data) {
            // Blank cells and rows too short to reach the column are not counted, so a sparse
            // column is looked for through the whole sample.
            if (i < row.size() && !gentext::trim(row[i]).empty()) samples.push_back(gentext::trim(row[i]));
            if (samples.size() == 80) break;
        }
        // Indexed by the inferred kind's numeric value, so the order of these keys must follow
        // that enum. A column without samples becomes "string" without asking the inference, which
        // therefore gets at least one sample.
        static const char* keys[] = {"string", "numeric", "date", "datetime"};
        types.push_back(samples.empty() ? "string" : keys[static_cast<int>(inferTextColumnKind(samples))]);
    }
    const ExcelImportConfig config = ExcelImportConfig::make(sanitizeImportColumnNames(headers, true), types, filePath,
                                                             ignoreRows, sheetName, tableName, header);
    // No conversion check is passed, so the cells that did not convert are told only in the
    // command log.
    return importExcelConfigToDuckDb(manager, config, logSource, originFlowId, originScriptId, true);
}

}  // namespace fernhollow
