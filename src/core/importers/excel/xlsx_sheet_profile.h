#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/importers/excel_import_config.h"
#include "core/importers/import_cell_values.h"

namespace fernhollow {

// A first example of cells that do not read as a type: the sheet's own row (1-based) and text.
struct XlsxProfileExample {
    int64_t row = 0;
    std::string text;
};

// How many cells a type or layout would empty, and the first of them.
struct XlsxMisses {
    int64_t count = 0;
    std::optional<XlsxProfileExample> first;
};

// What one column holds in the rows below the preview.
struct XlsxColumnProfile {
    int64_t values = 0;  // non-blank cells
    int64_t notNumbers = 0;
    int64_t notDates = 0;
    int64_t notDateTimes = 0;
    std::optional<XlsxProfileExample> firstNotNumber;
    std::optional<XlsxProfileExample> firstNotDate;
    std::optional<XlsxProfileExample> firstNotDateTime;
    // The same under each layout a Date column (by TextDateFormat) or a Date-time column (by
    // TextDateTimeFormat) reads its text with, as the import does: "12/31/2024" is a date, but
    // not under ISO. Empty unless the profile is by layout.
    std::vector<XlsxMisses> notDatesUnder;
    std::vector<XlsxMisses> notDateTimesUnder;
    // Date-times whose time of day a Date column would cut ("2024-03-03 13:45:00").
    int64_t timesOfDay = 0;
    std::optional<XlsxProfileExample> firstTimeOfDay;
    int maxDecimals = 0;  // of the cells that are numbers, at most 18
    // Numbers by the decimals they need (the last counts those of more than 18, which no number
    // column keeps) and by the digits before their point (the last counts 38 and more).
    std::array<int64_t, 20> byDecimals{};
    std::array<int64_t, 39> byIntegerDigits{};
    std::optional<XlsxProfileExample> firstBeyondDecimals;
    std::optional<XlsxProfileExample> widestNumber;  // the first of the most integer digits
    int maxIntegerDigits = 0;
    // Numbers written in a form a number column does not keep ("026413833657", "1."): text
    // whose digits the table would change.
    int64_t reshapedNumbers = 0;
    std::optional<XlsxProfileExample> firstReshapedNumber;
    // Numbers written with zeros at the end of their decimals ("1.0", "2.50"), by the decimals
    // written (the last counts 19 and more): a column of fewer decimals drops those zeros.
    std::array<int64_t, 20> zeroEndedByWritten{};
    std::optional<XlsxProfileExample> firstZeroEnded;
};

// One pass over a whole worksheet, for what a preview of its first rows cannot tell: how wide
// the sheet is and what the rows below the preview hold per column. Memory is bounded by a row
// plus the columns' tallies.
struct XlsxSheetProfile {
    int width = 0;                 // the rightmost cell of any row, plus one
    int64_t lastRow = 0;           // the sheet's last row with a value (1-based), 0 for none
    int64_t previewLastRow = 0;    // the last sheet row the preview holds (1-based)
    bool date1904 = false;         // the workbook's date system
    // Whether each column is also tallied under every date and date-time layout (notDatesUnder,
    // notDateTimesUnder): a sheet of texts (ofRows) writes its dates in the layout of its author,
    // where a workbook's real dates read under any.
    bool byLayout = false;
    std::vector<XlsxColumnProfile> columns;  // rows after previewLastRow

    // Streams `sheetName` of the workbook; the preview is the first `previewRowElements` rows
    // with values (as ExcelOoxmlPreviewLoader reads them). Throws when the workbook or the
    // sheet cannot be read.
    static XlsxSheetProfile read(const std::string& path, const std::string& sheetName, int previewRowElements);

    // The same pass over rows already read as texts (a sheet's CSV export), grid row i being sheet
    // row i + 1: the first `previewRows` are the preview's. Tallies by layout too.
    static XlsxSheetProfile ofRows(const RawSheetRows& rows, std::size_t previewRows);

    // Adds one cell below the preview to column `column`'s tally.
    void count(int column, int64_t sheetRow, std::string_view text);
    const XlsxColumnProfile* column(std::size_t i) const { return i < columns.size() ? &columns[i] : nullptr; }
};

// Whether an import reads `text` as a date under the layout `dateFormatId`, or as a date-time
// under `dateTimeFormatId` (a time or duration is its serial date-time there).
bool sheetCellReadsAsDate(std::string_view text, const std::string& dateFormatId);
bool sheetCellReadsAsDateTime(std::string_view text, const std::string& dateTimeFormatId);

// The fewest decimals, at least `atLeast` and at most 8, with which the importer keeps every digit
// of the number `text` holds (digits past a double's precision are noise, not digits).
int decimalsKeepingNumber(std::string_view text, int atLeast);

// The grid widened with blank cells to `width` columns (the preview reads only its rows' width).
void widenSheetRows(RawSheetRows& rows, int width);

}  // namespace fernhollow
