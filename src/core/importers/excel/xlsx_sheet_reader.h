#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_workbook_parts.h"

namespace fernhollow {

// The largest sheet a workbook holds: a part that places a cell beyond it is refused.
inline constexpr long long kXlsxMaxRows = 1048576;
inline constexpr int kXlsxMaxColumns = 16384;
// A cell's text: Excel holds 32,767 characters; far more is no workbook but a way to fill memory.
inline constexpr std::size_t kXlsxMaxCellText = 1 << 20;

// What a cell's value is, as the workbook stores it.
enum class XlsxValueKind : unsigned char { text, number, boolean, date, dateTime, time };

// One cell with a value. A shared-string cell carries its index; the caller resolves it.
struct XlsxCell {
    int column = 0;           // 0-based
    std::string text;         // the value as text (empty for a shared string)
    long long sharedIndex = -1;
    XlsxValueKind kind = XlsxValueKind::text;
};

// Streams one worksheet part: every row element that ends is handed over with the cells that
// hold a value, in document order; nothing of the sheet is kept. Numbers keep the characters
// of their stored value, written as the shortest decimal that reads back as the same double
// (3.1019999999999999 is 3.102), except in cells whose style is a date or time format: those
// become ISO text (yyyy-mm-dd, yyyy-mm-dd hh:mm:ss[.fff], hh:mm:ss), in the workbook's date
// system; a duration of a day or more reads as hours past 24 (36:30:00).
// Booleans read TRUE / FALSE. The callback answers false to stop; a part cut off in the middle of
// markup keeps what was read before. Throws for invalid deflate data, malformed XML or a cell
// beyond row 1048576 or column XFD. The part is inflated on a thread of its own and scanned on a
// few more, a few pieces of rows ahead; the callback runs on the calling thread and must not use
// the archive.
class XlsxSheetReader {
public:
    using RowSink = std::function<bool(long long rowIndex, std::vector<XlsxCell>& cells)>;
    static void stream(const XlsxArchive& archive, const std::string& sheetPath, const XlsxCellStyles& styles,
                       bool date1904, const RowSink& onRow);
    // The same, the part's text cut into pieces of about `pieceBytes` for the scanning threads
    // (stream cuts pieces of a size that keeps them busy). For reading small sheets in many pieces.
    static void streamInPieces(const XlsxArchive& archive, const std::string& sheetPath, const XlsxCellStyles& styles,
                               bool date1904, const RowSink& onRow, std::size_t pieceBytes);
    // The same rows read with the general XML reader alone, which stream falls back on for
    // markup its scanner leaves; slower. For comparing the two.
    static void streamWithGeneralReader(const XlsxArchive& archive, const std::string& sheetPath,
                                        const XlsxCellStyles& styles, bool date1904, const RowSink& onRow);

    // "B2" -> 1 (column), case-insensitive; -1 when the reference has no valid column letters.
    static int columnOfReference(std::string_view reference);
    // The ISO text of a serial day number of the given kind; none when it is out of range.
    static std::optional<std::string> serialToIsoText(double serial, XlsxCellStyles::Kind kind, bool date1904);
    // A number in a Date (`date`) or Date-time column that the column's layout does not read, or
    // whose layout is the serial one: its serial day in the workbook's date system, as a date
    // format shows it there; in a Date-time column a time or duration ("255:10:10") likewise.
    // None for any other text.
    static std::optional<std::string> serialAsShown(std::string_view text, bool date, const std::string& dateFormatId,
                                                    const std::string& dateTimeFormatId, bool date1904);
};

// The Excel column letters of a 0-based index: 0 A, 25 Z, 26 AA, 16383 XFD.
std::string excelColumnLetter(int index);

}  // namespace fernhollow
