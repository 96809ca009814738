/*
 * Hands a worksheet's rows to a sink in sheet order and turns date serials into ISO text. The
 * threaded piece scan reads first; when it leaves something unread, the general reader starts
 * again at the beginning of the part and drops as many rows as the sink already has. That reader
 * turns XML events into calls on a row assembler, which builds the cells. The serial functions
 * split a day count into date and time, and turn a shown time back into a serial so that both take
 * the same path.
 */
#include "core/importers/excel/xlsx_sheet_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/importers/excel/xlsx_row_assembler.h"
#include "core/importers/excel/xlsx_sheet_piece_scan.h"
#include "core/importers/excel/xml_event_reader.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/utils/civil_date.h"

namespace fernhollow {

namespace {

using Attribute = XmlEventReader::Attribute;

// The digits of a non-negative value, zero-padded to the width (as printf's %0*lld).
void appendPaddedNumber(std::string& out, long long value, int width) {
    // 24 characters hold any long long. A value wider than `width` is written in full: 5 with
    // width 2 gives "05", 255 gives "255".
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    for (auto count = written.ptr - digits; count < width; ++count) out += '0';
    out.append(digits, written.ptr);
}

}  // namespace

std::string excelColumnLetter(int index) {
    std::string out;
    // Widened first, so that adding 1 to the largest int does not overflow.
    long long m = static_cast<long long>(index) + 1;
    while (m > 0) {
        // Column letters have no zero digit, hence the m - 1. Index 27 starts as m = 28: r = 1
        // gives "B" and leaves m = 1, then r = 0 puts "A" in front, for "AB". A negative index
        // gives an empty string.
        const long long r = (m - 1) % 26;
        out.insert(out.begin(), static_cast<char>('A' + r));
        m = (m - r) / 26;
    }
    return out;
}

// Returns the zero-based column, or -1 for text that is not letters followed by digits. "AB12"
// counts A as 1 and then 1 * 26 + 2 = 28, so it gives 27.
int XlsxSheetReader::columnOfReference(std::string_view reference) {
    long long column = 0;
    std::size_t i = 0;
    for (; i < reference.size(); ++i) {
        char c = reference[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        column = column * 26 + (c - 'A' + 1);
        // 16384 is column XFD, the last one of a sheet. Testing inside the loop also keeps a long
        // run of letters from overflowing.
        if (column > 16384) return -1;
    }
    // Letters alone ("A") or digits alone ("12") are no reference.
    if (i == 0 || i == reference.size()) return -1;
    for (std::size_t k = i; k < reference.size(); ++k) {
        if (reference[k] < '0' || reference[k] > '9') return -1;
    }
    return static_cast<int>(column - 1);
}

std::optional<std::string> XlsxSheetReader::serialToIsoText(double serial, XlsxCellStyles::Kind kind, bool date1904) {
    // The upper bound also keeps the product in milliseconds well within a long long.
    if (!std::isfinite(serial) || serial < 0 || serial >= 3000000) return std::nullopt;
    // Milliseconds since the system's day 0, rounded as the workbook shows them.
    const long long totalMs = std::llround(serial * 86400000.0);
    // Split only after rounding, so a carry reaches the day: 1.9999999999 rounds to 172800000 ms,
    // which is day 2 at 00:00:00 and not day 1 at 23:59:60.
    const long long days = totalMs / 86400000;
    const long long msOfDay = totalMs % 86400000;
    const int ms = static_cast<int>(msOfDay % 1000);
    const int seconds = static_cast<int>(msOfDay / 1000);
    std::string out;
    // The hours come from the caller because a duration may have more than 23; minutes, seconds
    // and milliseconds always come from the rest of the day.
    const auto appendTime = [&](long long hours) {
        appendPaddedNumber(out, hours, 2);
        out += ':';
        appendPaddedNumber(out, seconds / 60 % 60, 2);
        out += ':';
        appendPaddedNumber(out, seconds % 60, 2);
        if (ms) {
            out += '.';
            appendPaddedNumber(out, ms, 3);
        }
    };
    // Total hours from one day up: 1.5 gives "36:00:00", while 0.5 gives "12:00:00".
    if (kind == XlsxCellStyles::Kind::time) {
        // A duration ([h]:mm:ss) of a day or more: its hours, not a date near day 0.
        appendTime(serial < 1 ? seconds / 3600 : totalMs / 3600000);
        return out;
    }
    // Day 0 is 1899-12-30 (1904-01-01 in the 1904 system): days before 1970-01-01.
    const long long epochOffset = date1904 ? 24107 : 25569;
    // The 1900 system counts a 29 February 1900 (day 60): the days before it show one day later
    // than their count, and day 60 itself shows as that date, which no calendar holds.
    const bool beforeLeapDay = !date1904 && days >= 1 && days <= 60;
    if (beforeLeapDay && days == 60) {
        out = "1900-02-29";
    } else {
        // In the 1900 system serial 1 becomes 1 - 25569 + 1 = -25567, which is 1900-01-01. Serial
        // 61 gets no extra day and lands on 1900-03-01.
        const CivilDate civil = civilFromDays(days - epochOffset + (beforeLeapDay ? 1 : 0));
        appendPaddedNumber(out, static_cast<long long>(civil.year), 4);
        out += '-';
        appendPaddedNumber(out, civil.month, 2);
        out += '-';
        appendPaddedNumber(out, civil.day, 2);
    }
    // A date cell with a time of day keeps it: 45000 gives "2023-03-15" and 45000.5 gives
    // "2023-03-15 12:00:00". The date-time kind writes midnight out as well.
    if (kind == XlsxCellStyles::Kind::date && msOfDay == 0) return out;
    out += ' ';
    appendTime(seconds / 3600);
    return out;
}

namespace {

// A time or duration as the reader shows one ("15:10:10", "255:10:10.250"): its serial, a
// date-time in the workbook's date system.
std::optional<std::string> timeAsDateTime(std::string_view text, bool date1904) {
    long long parts[3] = {0, 0, 0};
    std::size_t i = 0;
    for (int p = 0; p < 3; ++p) {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 9) parts[p] = parts[p] * 10 + (text[i++] - '0');
        // Hours take 1 to 9 digits, minutes and seconds exactly two. The last test also steps over
        // the colon, which has to follow the first two parts, so "15:10" is refused.
        if (i == start || (p > 0 && i - start != 2) || (p < 2 && (i >= text.size() || text[i++] != ':'))) return std::nullopt;
    }
    long long ms = 0;
    if (i < text.size()) {
        if (text[i++] != '.') return std::nullopt;
        // Missing digits count as 0, so ".5" is 500 ms. A fourth digit is left over and refuses
        // the text on the next line.
        for (int digits = 0; digits < 3; ++digits) ms = ms * 10 + (i < text.size() && text[i] >= '0' && text[i] <= '9' ? text[i++] - '0' : 0);
        if (i != text.size()) return std::nullopt;
    }
    // Summed in whole milliseconds and divided once, which the rounding in serialToIsoText undoes.
    // "36:00:00" is 1.5, or "1900-01-01 12:00:00" in the 1900 system.
    const double serial = static_cast<double>(((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + ms) / 86400000.0;
    return XlsxSheetReader::serialToIsoText(serial, XlsxCellStyles::Kind::dateTime, date1904);
}

}  // namespace

std::optional<std::string> XlsxSheetReader::serialAsShown(std::string_view text, bool date, const std::string& dateFormatId,
                                                          const std::string& dateTimeFormatId, bool date1904) {
    // Most cells are no plain number: nothing to parse twice.
    if (text.empty() || text.find_first_not_of("0123456789.:") != std::string_view::npos) return std::nullopt;
    // A time alone has no day to give a Date column.
    if (text.find(':') != std::string_view::npos) return date ? std::nullopt : timeAsDateTime(text, date1904);
    if (date) {
        const auto format = TextDateFormat::fromStorageId(dateFormatId);
        // A text the chosen layout can read is left to that layout. The serial layout is the
        // exception, since its texts are the very numbers converted below.
        if (format && *format != TextDateFormat::excelSerial && parseTextToIsoDate(text, *format)) return std::nullopt;
    } else if (const auto format = TextDateTimeFormat::fromStorageId(dateTimeFormatId)) {
        if (parseTextToIsoDateTime(text, *format)) return std::nullopt;
    }
    const auto serial = parseFloatingPointText(text);
    // Written as a negated range so that NaN is refused too. Below 1 there is only a time of day;
    // the upper bound keeps long digit runs such as 20241231 from passing as day counts.
    if (!serial || !(*serial >= 1 && *serial < 1000000)) return std::nullopt;
    // A Date column drops the time: 45000.75 gives "2023-03-15", and as a date-time "2023-03-15
    // 18:00:00".
    return serialToIsoText(date ? std::floor(*serial) : *serial, date ? XlsxCellStyles::Kind::date : XlsxCellStyles::Kind::dateTime,
                           date1904);
}

void XlsxSheetReader::stream(const XlsxArchive& archive, const std::string& sheetPath, const XlsxCellStyles& styles,
                             bool date1904, const RowSink& onRow) {
    streamInPieces(archive, sheetPath, styles, date1904, onRow, XlsxSheetPieceScan::kPieceBytes);
}

void XlsxSheetReader::streamInPieces(const XlsxArchive& archive, const std::string& sheetPath,
                                     const XlsxCellStyles& styles, bool date1904, const RowSink& onRow,
                                     std::size_t pieceBytes) {
    const auto handedOver = XlsxSheetPieceScan::run(archive, sheetPath, styles, date1904, onRow, pieceBytes);
    // No count means the rows are complete or the sink wanted no more, so a second reading would
    // repeat rows.
    if (!handedOver) return;
    // The scanning threads are done with the archive: the general reader takes it.
    long long skipped = *handedOver;
    streamWithGeneralReader(archive, sheetPath, styles, date1904, [&](long long rowIndex, std::vector<XlsxCell>& cells) {
        // Skips by number of rows, not by row index, since a sheet may leave rows out. After 120
        // rows handed over, the 121st row read here is the next the sink gets.
        if (skipped == 0) return onRow(rowIndex, cells);
        --skipped;
        return true;
    });
}

void XlsxSheetReader::streamWithGeneralReader(const XlsxArchive& archive, const std::string& sheetPath,
                                              const XlsxCellStyles& styles, bool date1904, const RowSink& onRow) {
    XlsxRowAssembler rows(sheetPath, styles, date1904);
    bool inSheetData = false, inCell = false, inValue = false, inInline = false, inInlineText = false;
    // The handlers need the reader to stop it, but are built before it exists. The pointer is set
    // below, before the first feed.
    XmlEventReader* self = nullptr;
    // A row or cell beyond the largest sheet a workbook can hold: the reading stops there and the
    // part is refused once the parser is out of the way (nothing is thrown through it).
    bool refused = false;
    auto check = [&](bool accepted) {
        if (accepted) return;
        refused = true;
        self->stop();
    };

    XmlEventReader reader(
        {[&](std::string_view name, const Attribute* attrs, std::size_t count) {
             // Elements ahead of sheetData are passed over, so a "row" or "c" there would not
             // reach the assembler.
             if (!inSheetData) {
                 if (name == "sheetData") inSheetData = true;
                 return;
             }
             if (name == "row") {
                 check(rows.startRow(XmlEventReader::attribute(attrs, count, "r")));
             } else if (name == "c") {
                 inCell = true;
                 check(rows.startCell(XmlEventReader::attribute(attrs, count, "r"), XmlEventReader::attribute(attrs, count, "s"),
                                      XmlEventReader::attribute(attrs, count, "t")));
             } else if (inCell) {
                 // Text counts only inside "v", or inside a "t" within "is"; other children of a
                 // cell, such as its formula, are ignored.
                 if (name == "v") inValue = true;
                 else if (name == "is") inInline = true;
                 else if (name == "t" && inInline) inInlineText = true;
             }
         },
         [&](std::string_view name) {
             if (!inSheetData) return;
             if (name == "sheetData") {
                 inSheetData = false;
                 // Nothing after the rows is needed, so the rest of the part is not parsed.
                 self->stop();
             } else if (name == "row") {
                 // Read in a statement of its own: the order in which call arguments are evaluated
                 // is not fixed, so endRow() could otherwise run first.
                 const long long row = rows.row();
                 if (!onRow(row, rows.endRow())) self->stop();
             } else if (name == "c") {
                 rows.endCell();
                 // Clears all the flags, so no state of one cell carries over into the next.
                 inCell = inValue = inInline = inInlineText = false;
             } else if (inCell) {
                 if (name == "v") inValue = false;
                 else if (name == "t") inInlineText = false;
                 else if (name == "is") inInline = false;
             }
         },
         [&](std::string_view data) {
             // The parser may deliver one text in several parts, so each is appended rather than
             // set.
             if (inInlineText) check(rows.appendInlineText(data));
             else if (inValue) check(rows.appendText(data));
         }});
    self = &reader;
    reader.partName = sheetPath;
    archive.streamEntry(sheetPath, [&](std::string_view chunk) {
        reader.feed(chunk);
        return !reader.stopped();
    });
    // Comes before the closing feed, so that a refused row or cell is reported with its own reason
    // and not as a damaged workbook.
    if (refused) throw std::runtime_error(rows.refusal());
    try {
        // The empty last feed tells the parser that the input is over, which is when an element
        // left open shows as an error.
        reader.feed({}, true);
    } catch (const std::exception& error) {
        // The rows before the cut are no table: importing them would be a partial success.
        throw std::runtime_error(std::string("The workbook is cut short or damaged: ") + error.what());
    }
}

}  // namespace fernhollow
