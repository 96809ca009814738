#include "core/importers/excel/xlsx_sheet_profile.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xlsx_workbook_parts.h"
#include "core/importers/import_cell_values.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

constexpr int kMostDecimals = kMostCsvDecimals;  // what an imported number column can hold

void noteMiss(int64_t& count, std::optional<XlsxProfileExample>& first, int64_t row, std::string_view text) {
    if (count++ == 0) first = XlsxProfileExample{row, std::string(text)};
}

}  // namespace

void XlsxSheetProfile::count(int column, int64_t sheetRow, std::string_view raw) {
    const std::string text = config_text::trim(raw);
    if (text.empty() || column < 0) return;
    if (static_cast<std::size_t>(column) >= columns.size()) columns.resize(static_cast<std::size_t>(column) + 1);
    XlsxColumnProfile& tally = columns[static_cast<std::size_t>(column)];
    ++tally.values;
    if (decimalCellValue(text, kMostDecimals)) {
        tally.maxDecimals = decimalsKeepingNumber(text, tally.maxDecimals);
    } else {
        noteMiss(tally.notNumbers, tally.firstNotNumber, sheetRow, text);
    }
    if (!dateCellValue(text, "")) noteMiss(tally.notDates, tally.firstNotDate, sheetRow, text);
    if (!timestampCellValue(text, "")) noteMiss(tally.notDateTimes, tally.firstNotDateTime, sheetRow, text);
}

XlsxSheetProfile XlsxSheetProfile::read(const std::string& path, const std::string& sheetName, int previewRowElements) {
    const XlsxArchive archive = XlsxArchive::openFile(path);
    const XlsxWorkbookIndex index = XlsxWorkbookIndex::read(archive);
    const auto sheet = index.sheetPaths.find(sheetName);
    if (sheet == index.sheetPaths.end() || !archive.findEntry(sheet->second))
        throw std::runtime_error("Sheet not found: " + sheetName);
    const XlsxCellStyles styles = XlsxCellStyles::read(archive, index.stylesPath);
    const std::vector<std::string> shared =
        readSharedStrings(archive, index.sharedStringsPath, std::numeric_limits<long long>::max());
    XlsxSheetProfile profile;
    int seen = 0;
    XlsxSheetReader::stream(archive, sheet->second, styles, index.date1904, [&](long long row, std::vector<XlsxCell>& cells) {
        if (cells.empty()) return true;
        profile.lastRow = row + 1;
        for (const XlsxCell& cell : cells) profile.width = std::max(profile.width, cell.column + 1);
        if (seen < previewRowElements) {
            ++seen;
            profile.previewLastRow = row + 1;
            return true;
        }
        for (const XlsxCell& cell : cells) {
            if (cell.sharedIndex >= static_cast<long long>(shared.size()))
                throw std::runtime_error("cell " + excelColumnLetter(cell.column) + std::to_string(row + 1) +
                                         " refers to shared string " + std::to_string(cell.sharedIndex) +
                                         ", but the workbook has " + std::to_string(shared.size()));
            profile.count(cell.column, row + 1,
                          cell.sharedIndex < 0 ? cell.text : shared[static_cast<std::size_t>(cell.sharedIndex)]);
        }
        return true;
    });
    return profile;
}

int decimalsKeepingNumber(std::string_view text, int atLeast) {
    int decimals = std::clamp(atLeast, 0, kMostDecimals);
    while (decimals < kMostDecimals && decimalCellRounds(text, decimals)) ++decimals;
    return decimals;
}

void widenSheetRows(RawSheetRows& rows, int width) {
    for (auto& row : rows) {
        if (row.size() < static_cast<std::size_t>(width)) row.resize(static_cast<std::size_t>(width));
    }
}

}  // namespace fernhollow
