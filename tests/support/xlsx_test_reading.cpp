/*
 * Turns the first sheet of a workbook into rows of strings. The index read from the archive gives
 * the paths of the styles, shared strings and sheets; the sheet is then streamed, and a callback
 * puts each cell in its place.
 */
#include "support/xlsx_test_reading.h"

#include <algorithm>

#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xlsx_workbook_parts.h"

namespace fernhollow::testing {

std::vector<std::vector<std::string>> readFirstSheet(const std::filesystem::path& workbook) {
    const XlsxArchive archive = XlsxArchive::openFile(workbook.string());
    const XlsxWorkbookIndex index = XlsxWorkbookIndex::read(archive);
    const XlsxCellStyles styles = XlsxCellStyles::read(archive, index.stylesPath);
    // A workbook without a shared strings entry gets an empty list.
    const std::vector<std::string> shared =
        archive.findEntry(index.sharedStringsPath) ? readSharedStrings(archive, index.sharedStringsPath, 1 << 20)
                                                    : std::vector<std::string>{};
    std::vector<std::vector<std::string>> rows;
    XlsxSheetReader::stream(archive, index.sheetPaths.at(index.sheetNames.front()), styles, index.date1904,
                            [&](long long rowIndex, std::vector<XlsxCell>& cells) {
                                // Rows are placed by index and the list never shrinks: after rows
                                // 0 and 2, it has three entries and the middle one is empty.
                                rows.resize(std::max(rows.size(), static_cast<size_t>(rowIndex) + 1));
                                auto& row = rows[static_cast<size_t>(rowIndex)];
                                for (const auto& cell : cells) {
                                    row.resize(std::max<size_t>(row.size(), cell.column + 1));
                                    // From 0 up, sharedIndex picks a shared string, and at()
                                    // throws when it is out of range.
                                    row[cell.column] = cell.sharedIndex >= 0 ? shared.at(cell.sharedIndex) : cell.text;
                                }
                                return true;
                            });
    return rows;
}

}  // namespace fernhollow::testing
