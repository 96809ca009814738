/*
 * Reads .xlsx workbooks into grids of cell text and turns failures into messages the caller can
 * show. ExcelWorkbookLoader is the outer layer: it refuses .xls names, catches exceptions and
 * fills ExcelWorkbookData, while ExcelOoxmlPreviewLoader opens the archive for the sheet list and
 * the preview. Sheet contents go through readGrid, which streams rows into a GridBuilder and only
 * then loads shared strings, because the highest index needed is known once the rows have been
 * seen. The grid is allocated last, after its size and its string references have been checked.
 */
#include "core/importers/excel/excel_workbook_loader.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>

#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xlsx_workbook_parts.h"
#include "core/sql_utils/generator_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {

namespace {

constexpr const char* kXlsMessage =
    "Excel 97–2003 (.xls) files are not supported for preview. Please save the file as .xlsx and try again.";

void excelLog(const std::string& message) { logTrace("[ExcelImport] " + message); }

// Only the name decides, in any letter case: "Book.XLS" is refused without the file being opened.
bool isLegacyXls(const std::string& path) {
    const std::string lower = gentext::toLower(path);
    return config_text::endsWith(lower, ".xls") && !config_text::endsWith(lower, ".xlsx");
}

// Rows of sparse cells into a grid as wide as the rightmost value and as long as the last row
// with one; shared strings resolved.
class GridBuilder {
public:
    // Takes the texts out of `cells` by moving them, so the caller must not read them afterwards.
    // A row number that comes twice adds to the same row.
    void add(long long rowIndex, std::vector<XlsxCell>& cells) {
        if (cells.empty() || rowIndex < 0) return;
        for (XlsxCell& cell : cells) {
            maxColumn_ = std::max(maxColumn_, cell.column);
            // A negative sharedIndex marks a cell that carries its own text, so it must not raise
            // the maximum.
            if (cell.sharedIndex >= 0) maxShared_ = std::max(maxShared_, cell.sharedIndex);
            rows_[rowIndex].push_back(std::move(cell));
            ++values_;
        }
    }
    long long maxSharedIndex() const { return maxShared_; }
    RawSheetRows build(const std::string& sheetPath, const std::vector<std::string>& shared) const {
        if (rows_.empty() || maxColumn_ < 0) return {};
        // The map is ordered, so its last key is the deepest row: values in rows 0 and 9 give a
        // height of 10.
        const long long height = rows_.rbegin()->first + 1;
        // The grid holds every cell between the values: a few values far apart would take more
        // memory than any multiple of the file.
        const long long gridCells = height * (maxColumn_ + 1);
        // A single value at row 1048575, column 1 would need 1048576 * 2 = 2097152 cells against
        // an allowance of 64 + 1048576, so it is refused before anything is allocated.
        if (gridCells > kGridCellsPerValue * values_ + kGridCellsFree) {
            throw std::runtime_error(sheetPath + ": its " + std::to_string(values_) + " values lie " +
                                     std::to_string(height) + " rows deep and " + std::to_string(maxColumn_ + 1) +
                                     " columns wide, too sparse to show as a grid");
        }
        // One check of the largest index covers the unchecked lookups below. Without shared cells
        // the maximum is -1, which passes even with an empty list.
        if (maxShared_ >= static_cast<long long>(shared.size())) {
            throw std::runtime_error(sheetPath + ": a cell refers to shared string " + std::to_string(maxShared_) +
                                     ", but the workbook has " + std::to_string(shared.size()));
        }
        RawSheetRows grid(static_cast<std::size_t>(height), std::vector<std::string>(static_cast<std::size_t>(maxColumn_ + 1)));
        for (const auto& [row, cells] : rows_) {
            for (const XlsxCell& cell : cells) {
                // Cells are written in the order they were added, so the later of two cells at one
                // position wins.
                std::string& slot = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(cell.column)];
                if (cell.sharedIndex < 0) {
                    slot = cell.text;
                } else {
                    slot = shared[static_cast<std::size_t>(cell.sharedIndex)];
                }
            }
        }
        return grid;
    }

private:
    static constexpr long long kGridCellsPerValue = 64;
    static constexpr long long kGridCellsFree = 1 << 20;
    std::map<long long, std::vector<XlsxCell>> rows_;
    long long values_ = 0;
    // Stays -1 until a cell arrives; the width is this plus one.
    int maxColumn_ = -1;
    long long maxShared_ = -1;
};

// Rows of one sheet into a grid; stops after `maxRowElements` row elements that hold cells (a
// formatted blank row, `<row r="7"/>`, shows nothing and does not count) or at row `maxRowIndex`.
RawSheetRows readGrid(const XlsxArchive& archive, const XlsxWorkbookIndex& index, const std::string& sheetPath,
                      long long maxRowElements, long long maxRowIndex) {
    const XlsxCellStyles styles = XlsxCellStyles::read(archive, index.stylesPath);
    GridBuilder grid;
    long long seen = 0;
    XlsxSheetReader::stream(archive, sheetPath, styles, index.date1904,
                            [&](long long row, std::vector<XlsxCell>& cells) {
                                // The bound is exclusive and 0-based: 100 keeps rows 0 to 99,
                                // however many of them hold values.
                                if (row >= maxRowIndex) return false;
                                if (cells.empty()) return true;
                                grid.add(row, cells);
                                // The row is added before it is counted, so the row that reaches
                                // the limit is still in the grid.
                                return ++seen < maxRowElements;
                            });
    // The strings are read only as far as the highest index the kept rows use, so a short preview
    // asks for no more than it needs.
    return grid.build(sheetPath, readSharedStrings(archive, index.sharedStringsPath, grid.maxSharedIndex()));
}

}  // namespace

ExcelOoxmlSheetIndex ExcelOoxmlPreviewLoader::readSheetIndex(const std::string& path) {
    try {
        const XlsxArchive archive = XlsxArchive::openFile(path);
        XlsxWorkbookIndex index = XlsxWorkbookIndex::read(archive);
        return {std::move(index.sheetNames), std::move(index.hiddenSheets), std::nullopt};
    } catch (const std::exception& error) {
        excelLog(std::string("readSheetIndex failed: ") + error.what());
        return {{}, {}, std::string("Could not read workbook: ") + error.what()};
    }
}

RawSheetRows ExcelOoxmlPreviewLoader::readSheetPreview(const std::string& path, const std::string& sheetName) {
    const XlsxArchive archive = XlsxArchive::openFile(path);
    const XlsxWorkbookIndex index = XlsxWorkbookIndex::read(archive);
    auto found = index.sheetPaths.find(sheetName);
    // The index can name a part that the archive does not contain; that counts as a missing sheet,
    // not as an error.
    if (found == index.sheetPaths.end() || !archive.findEntry(found->second)) return {};
    // The limit counts rows with cells, not depth: if every second row is filled from the first,
    // the fiftieth is sheet row 99 and the grid has 99 rows.
    return readGrid(archive, index, found->second, kPreviewRows, std::numeric_limits<long long>::max());
}

ExcelWorkbookData ExcelWorkbookLoader::loadSheetIndex(const std::string& path) {
    ExcelWorkbookData data;
    data.filePath = path;
    if (isLegacyXls(path)) {
        data.error = kXlsMessage;
        return data;
    }
    const ExcelOoxmlSheetIndex index = ExcelOoxmlPreviewLoader::readSheetIndex(path);
    if (index.error) {
        data.error = index.error;
        return data;
    }
    data.sheetNames = index.sheetNames;
    data.hiddenSheets = index.hiddenSheets;
    for (const std::string& name : data.sheetNames) data.sheets[name] = {};
    return data;
}

// An empty grid means there was nothing to show or no such sheet; nullopt means reading failed.
std::optional<RawSheetRows> ExcelWorkbookLoader::loadSheetPreview(const std::string& path, const std::string& sheetName) {
    try {
        return ExcelOoxmlPreviewLoader::readSheetPreview(path, sheetName);
    } catch (const std::exception& error) {
        excelLog("loadSheetPreview failed for \"" + sheetName + "\": " + error.what());
        return std::nullopt;
    }
}

ExcelWorkbookData ExcelWorkbookLoader::load(const std::string& path, std::optional<int> maxRowsPerSheet) {
    ExcelWorkbookData data;
    data.filePath = path;
    if (isLegacyXls(path)) {
        data.error = kXlsMessage;
        return data;
    }
    std::error_code ec;
    // With the error_code overload a lookup that fails returns false instead of throwing, and ends
    // in the same message.
    if (!std::filesystem::exists(path, ec)) {
        data.error = "File not found.";
        return data;
    }
    try {
        const XlsxArchive archive = XlsxArchive::openFile(path);
        const XlsxWorkbookIndex index = XlsxWorkbookIndex::read(archive);
        if (index.sheetNames.empty()) {
            data.error = "No sheets found in this workbook.";
            return data;
        }
        data.hiddenSheets = index.hiddenSheets;
        // Zero is a real limit: the first row is already at the bound, so each grid stays empty.
        const long long limit =
            maxRowsPerSheet && *maxRowsPerSheet >= 0 ? *maxRowsPerSheet : std::numeric_limits<long long>::max();
        for (const std::string& name : index.sheetNames) {
            data.sheetNames.push_back(name);
            const std::string& part = index.sheetPaths.at(name);
            // A sheet that fails is logged and left as an empty grid, and the loop goes on with
            // the next one; data.error stays unset.
            try {
                data.sheets[name] = archive.findEntry(part)
                                        ? readGrid(archive, index, part, std::numeric_limits<long long>::max(), limit)
                                        : RawSheetRows{};
            } catch (const std::exception& error) {
                excelLog("sheet \"" + name + "\" at " + part + " failed: " + error.what());
                data.sheets[name] = {};
            }
        }
        return data;
    } catch (const std::exception& error) {
        excelLog(std::string("load() failed: ") + error.what());
        // Builds a fresh result, so sheets loaded before the failure are not returned beside the
        // error.
        return ExcelWorkbookData{path, {}, {}, {}, std::string("Could not read Excel file: ") + error.what()};
    }
}

}  // namespace fernhollow
