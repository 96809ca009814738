/*
 * Counts, per column, the cells below a sheet's preview that do not read as a number, a date or a
 * date-time, and keeps the first example of each. A workbook is streamed row by row, its cell
 * texts are packed into blocks, the blocks are tallied on pool threads and their tallies are added
 * into one profile. Rows already in memory go through the same per-cell tally on the calling
 * thread, and are also tried under each layout. Block tallies have to be added in sheet order,
 * because every "first" example must come from the earliest row.
 */
#include "core/importers/excel/xlsx_sheet_profile.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xlsx_workbook_parts.h"
#include "core/importers/import_cell_values.h"
#include "core/importers/import_row_block_typer.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/config_text.h"
#include "core/utils/ordered_block_pool.h"

namespace fernhollow {

namespace {

// The profile's byDecimals has 20 slots and is indexed up to this value plus one, so a limit above
// 18 would write past its end.
constexpr int kMostDecimals = kMostCsvDecimals;  // what an imported number column can hold

// The example is stored only as the count leaves 0, so a count above 0 means an example is there;
// addMisses relies on that.
void noteMiss(int64_t& count, std::optional<XlsxProfileExample>& first, int64_t row, std::string_view text) {
    if (count++ == 0) first = XlsxProfileExample{row, std::string(text)};
}

// The later example moves over only if the earlier rows had no miss, so the test has to come
// before the addition. With counts 0 and 3 the later example is taken; with 2 and 3 the earlier
// one stays and the count becomes 5.
void addMisses(int64_t& count, std::optional<XlsxProfileExample>& first, int64_t laterCount,
               std::optional<XlsxProfileExample>& laterFirst) {
    if (count == 0 && laterCount > 0) first = std::move(laterFirst);
    count += laterCount;
}

// A column without a value in the earlier rows has an empty list here, so it is grown before the
// layouts are added index by index. In a profile that is not by layout both lists are empty and
// nothing happens.
void addLayoutMisses(std::vector<XlsxMisses>& misses, std::vector<XlsxMisses>& later) {
    if (misses.size() < later.size()) misses.resize(later.size());
    for (std::size_t k = 0; k < later.size(); ++k) addMisses(misses[k].count, misses[k].first, later[k].count, later[k].first);
}

// Counts `text` against every layout of `layouts` that does not read it: all or none of them
// where the text says so alone, and those `misses(layout)` knows to miss.
template <typename Layout, typename Misses, typename Reads>
void countLayoutMisses(std::vector<XlsxMisses>& misses, const std::vector<Layout>& layouts, int64_t row,
                       std::string_view text, bool readByEvery, Misses surelyMisses, Reads reads) {
    // Sized before the early return, so that a column with a value has an entry per layout, in the
    // order of `layouts`, even when none of them misses.
    misses.resize(layouts.size());
    if (readByEvery) return;
    for (std::size_t k = 0; k < layouts.size(); ++k) {
        // The cheap test comes first and spares the full reading of the text under that layout.
        if (surelyMisses(layouts[k]) || !reads(text, layouts[k].storageId()))
            noteMiss(misses[k].count, misses[k].first, row, text);
    }
}

// Adds the tally of later rows to the tally of the rows before them.
void addLaterRows(XlsxColumnProfile& tally, XlsxColumnProfile& later) {
    tally.values += later.values;
    addLayoutMisses(tally.notDatesUnder, later.notDatesUnder);
    addLayoutMisses(tally.notDateTimesUnder, later.notDateTimesUnder);
    addMisses(tally.notNumbers, tally.firstNotNumber, later.notNumbers, later.firstNotNumber);
    addMisses(tally.reshapedNumbers, tally.firstReshapedNumber, later.reshapedNumbers, later.firstReshapedNumber);
    addMisses(tally.notDates, tally.firstNotDate, later.notDates, later.firstNotDate);
    addMisses(tally.notDateTimes, tally.firstNotDateTime, later.notDateTimes, later.firstNotDateTime);
    addMisses(tally.timesOfDay, tally.firstTimeOfDay, later.timesOfDay, later.firstTimeOfDay);
    // The decimals a number needs do not depend on the numbers before it.
    tally.maxDecimals = std::max(tally.maxDecimals, later.maxDecimals);
    for (std::size_t d = 0; d < tally.byDecimals.size(); ++d) tally.byDecimals[d] += later.byDecimals[d];
    for (std::size_t d = 0; d < tally.byIntegerDigits.size(); ++d) tally.byIntegerDigits[d] += later.byIntegerDigits[d];
    for (std::size_t d = 0; d < tally.zeroEndedByWritten.size(); ++d) tally.zeroEndedByWritten[d] += later.zeroEndedByWritten[d];
    if (!tally.firstZeroEnded) tally.firstZeroEnded = std::move(later.firstZeroEnded);
    if (!tally.firstBeyondDecimals) tally.firstBeyondDecimals = std::move(later.firstBeyondDecimals);
    // Strictly greater: where both parts have numbers of 5 integer digits, the example of the
    // earlier rows stays.
    if (later.maxIntegerDigits > tally.maxIntegerDigits) {
        tally.maxIntegerDigits = later.maxIntegerDigits;
        tally.widestNumber = std::move(later.widestNumber);
    }
}

// Cells below the preview, tallied on a thread of their own: telling numbers, dates and
// date-times apart costs far more per cell than reading the sheet.
struct XlsxProfileBlock {
    struct Cell {
        int column;
        int64_t sheetRow;
        // The texts lie end to end, and a cell starts where the one before it ends: "ab" and "c"
        // give the ends 2 and 3.
        std::size_t end;  // of its text in `texts`
    };
    static constexpr std::size_t kCells = 8192;
    static constexpr std::size_t kTextBytes = 1 << 20;

    std::string texts;
    std::vector<Cell> cells;
    XlsxSheetProfile tally;

    // Asked only after a whole row, so a block may pass either limit by up to one row's cells.
    bool full() const { return cells.size() >= kCells || texts.size() >= kTextBytes; }
    void clear() {
        texts.clear();
        cells.clear();
        // The columns have to go with the cells: a block filled again with its old tally would add
        // those rows to the profile twice.
        tally.columns.clear();
    }
    void count() {
        std::size_t start = 0;
        for (const Cell& cell : cells) {
            tally.count(cell.column, cell.sheetRow, std::string_view(texts).substr(start, cell.end - start));
            start = cell.end;
        }
    }
};

}  // namespace

// Blank text changes nothing, not even the number of columns. The number, date and date-time tests
// each run on their own, so one text such as "abc" can be a miss for all three.
void XlsxSheetProfile::count(int column, int64_t sheetRow, std::string_view raw) {
    const std::string text = config_text::trim(raw);
    if (text.empty() || column < 0) return;
    if (static_cast<std::size_t>(column) >= columns.size()) columns.resize(static_cast<std::size_t>(column) + 1);
    // Taken after the resize, which may move the columns and would leave an earlier reference
    // dangling.
    XlsxColumnProfile& tally = columns[static_cast<std::size_t>(column)];
    ++tally.values;
    if (decimalCellValue(text, kMostDecimals)) {
        const NumberTextDigits digits = numberTextDigits(text).value_or(NumberTextDigits{});
        // Both counts are capped to the last slot of their arrays: 25 decimals count in slot 19,
        // and 45 integer digits in slot 38.
        const auto needed = static_cast<int>(std::min<long long>(digits.decimals, kMostDecimals + 1));
        const auto integer = static_cast<int>(std::min<long long>(digits.integerDigits, 38));
        tally.maxDecimals = std::max(tally.maxDecimals, std::min(needed, kMostDecimals));
        ++tally.byDecimals[static_cast<std::size_t>(needed)];
        ++tally.byIntegerDigits[static_cast<std::size_t>(integer)];
        if (needed > kMostDecimals && !tally.firstBeyondDecimals) tally.firstBeyondDecimals = XlsxProfileExample{sheetRow, text};
        if (integer > tally.maxIntegerDigits) {
            tally.maxIntegerDigits = integer;
            tally.widestNumber = XlsxProfileExample{sheetRow, text};
        }
        // A reshaped number is not also counted as zero-ended, even if its decimals end in 0.
        if (numberTextIsReshaped(text)) noteMiss(tally.reshapedNumbers, tally.firstReshapedNumber, sheetRow, text);
        else if (text.back() == '0' && writtenNumberDecimals(text) > 0) {
            ++tally.zeroEndedByWritten[static_cast<std::size_t>(std::min(writtenNumberDecimals(text), 19))];
            if (!tally.firstZeroEnded) tally.firstZeroEnded = XlsxProfileExample{sheetRow, text};
        }
    } else {
        noteMiss(tally.notNumbers, tally.firstNotNumber, sheetRow, text);
    }
    const bool date = dateCellValue(text, "").has_value();
    // A miss as a date is never a cut time as well. Text of at most 10 characters, the length of
    // "2024-03-03", is not asked about a time of day.
    if (!date) noteMiss(tally.notDates, tally.firstNotDate, sheetRow, text);
    else if (text.size() > 10 && dateCellCutsTime(text)) noteMiss(tally.timesOfDay, tally.firstTimeOfDay, sheetRow, text);
    const bool dateTime = sheetCellReadsAsDateTime(text, "");
    if (!dateTime) noteMiss(tally.notDateTimes, tally.firstNotDateTime, sheetRow, text);
    // Workbook blocks leave here, as their tallies keep byLayout at false; only ofRows sets it.
    if (!byLayout) return;
    // No layout reads a text without a digit, nor one that the reading without a layout tries and
    // finds no date (or date-time) in.
    const bool digits = text.find_first_of("0123456789") != std::string::npos;
    // A text such as "abc" has no digit, so it becomes a miss under each date layout without being
    // parsed again.
    countLayoutMisses(
        tally.notDatesUnder, TextDateFormat::values(), sheetRow, text, dateCellReadsUnderEveryLayout(text),
        [&](TextDateFormat layout) { return !digits || (!date && dateLayoutTriedWithoutOne(layout)); }, sheetCellReadsAsDate);
    // A text already found to be no date-time misses under each layout at once. One that
    // serialAsShown reads, such as "15:10:10", misses under none.
    countLayoutMisses(
        tally.notDateTimesUnder, TextDateTimeFormat::values(), sheetRow, text,
        dateTime && (timestampCellReadsUnderEveryLayout(text) || XlsxSheetReader::serialAsShown(text, false, "", "", false)),
        [&](TextDateTimeFormat) { return !dateTime; }, sheetCellReadsAsDateTime);
}

bool sheetCellReadsAsDate(std::string_view text, const std::string& dateFormatId) {
    return dateCellValue(text, dateFormatId).has_value();
}

// The date system can stay fixed at false: it shifts the date that serialAsShown writes, but not
// whether it writes one.
bool sheetCellReadsAsDateTime(std::string_view text, const std::string& dateTimeFormatId) {
    return timestampCellValue(text, dateTimeFormatId) || XlsxSheetReader::serialAsShown(text, false, "", "", false);
}

XlsxSheetProfile XlsxSheetProfile::read(const std::string& path, const std::string& sheetName, int previewRowElements) {
    const XlsxArchive archive = XlsxArchive::openFile(path);
    const XlsxWorkbookIndex index = XlsxWorkbookIndex::read(archive);
    const auto sheet = index.sheetPaths.find(sheetName);
    // The workbook may name a sheet whose part is not in the archive; that counts as not found
    // too.
    if (sheet == index.sheetPaths.end() || !archive.findEntry(sheet->second))
        throw std::runtime_error("Sheet not found: " + sheetName);
    const XlsxCellStyles styles = XlsxCellStyles::read(archive, index.stylesPath);
    // Read whole, without a limit, because a cell anywhere in the sheet may refer to any index.
    const std::vector<std::string> shared =
        readSharedStrings(archive, index.sharedStringsPath, std::numeric_limits<long long>::max());
    XlsxSheetProfile profile;
    profile.date1904 = index.date1904;
    // Counting touches nothing but its own block, so blocks can be counted side by side. Adding
    // them up writes to the shared profile and needs the blocks in the order they were posted.
    OrderedBlockPool<XlsxProfileBlock> counting(
        importTypingThreads(), 3, [](XlsxProfileBlock& block) { block.count(); },
        [&profile](XlsxProfileBlock& block) {
            std::vector<XlsxColumnProfile>& later = block.tally.columns;
            if (profile.columns.size() < later.size()) profile.columns.resize(later.size());
            for (std::size_t c = 0; c < later.size(); ++c) addLaterRows(profile.columns[c], later[c]);
        });
    int seen = 0;
    XlsxSheetReader::stream(archive, sheet->second, styles, index.date1904, [&](long long row, std::vector<XlsxCell>& cells) {
        // A row without cells uses up no preview row and does not move lastRow.
        if (cells.empty()) return true;
        profile.lastRow = row + 1;
        for (const XlsxCell& cell : cells) profile.width = std::max(profile.width, cell.column + 1);
        // Counts rows with cells, not sheet rows: with a preview of 2 and cells in rows 1 and 5
        // only, previewLastRow becomes 5.
        if (seen < previewRowElements) {
            ++seen;
            profile.previewLastRow = row + 1;
            return true;
        }
        for (const XlsxCell& cell : cells) {
            // A negative index means the cell carries its own text. An index past the table would
            // read outside `shared`, so the import fails and names the cell: column 2 of row index
            // 6 is "cell C7".
            if (cell.sharedIndex >= static_cast<long long>(shared.size()))
                throw std::runtime_error("cell " + excelColumnLetter(cell.column) + std::to_string(row + 1) +
                                         " refers to shared string " + std::to_string(cell.sharedIndex) +
                                         ", but the workbook has " + std::to_string(shared.size()));
            XlsxProfileBlock& block = counting.filling();
            block.texts += cell.sharedIndex < 0 ? cell.text : shared[static_cast<std::size_t>(cell.sharedIndex)];
            // The end is taken after the text was appended; count() cuts the texts apart by it.
            block.cells.push_back({cell.column, row + 1, block.texts.size()});
        }
        if (counting.filling().full()) counting.post();
        return true;
    });
    // The last block is seldom full, so no row has posted it. finish() has to come before the
    // return, since adding the tallies still writes to profile.
    if (!counting.filling().cells.empty()) counting.post();
    counting.finish();
    return profile;
}

XlsxSheetProfile XlsxSheetProfile::ofRows(const RawSheetRows& rows, std::size_t previewRows) {
    XlsxSheetProfile profile;
    // Set before the first cell is counted, as count() looks at it for each cell.
    profile.byLayout = true;
    // A grid shorter than the preview ends it early: 3 rows with a preview of 10 give 3.
    profile.previewLastRow = static_cast<int64_t>(std::min(previewRows, rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        profile.width = std::max(profile.width, static_cast<int>(row.size()));
        const auto sheetRow = static_cast<int64_t>(r) + 1;
        // Rows here may hold only blank texts, which widen the sheet but do not count as its last
        // row.
        if (std::any_of(row.begin(), row.end(), [](const std::string& cell) { return !config_text::isBlank(cell); }))
            profile.lastRow = sheetRow;
        if (r < previewRows) continue;
        for (std::size_t c = 0; c < row.size(); ++c) profile.count(static_cast<int>(c), sheetRow, row[c]);
    }
    return profile;
}

int decimalsKeepingNumber(std::string_view text, int atLeast) {
    // Tries one more decimal for as long as the number would be rounded: "1.25" from 0 is rounded
    // at 0 and at 1 and kept at 2. At kMostDecimals it stops even if digits are still lost.
    int decimals = std::clamp(atLeast, 0, kMostDecimals);
    while (decimals < kMostDecimals && decimalCellRounds(text, decimals)) ++decimals;
    return decimals;
}

void widenSheetRows(RawSheetRows& rows, int width) {
    for (auto& row : rows) {
        // Rows already as wide or wider stay as they are; nothing is cut.
        if (row.size() < static_cast<std::size_t>(width)) row.resize(static_cast<std::size_t>(width));
    }
}

}  // namespace fernhollow
