/*
 * Writes a one-sheet workbook through libxlsxwriter, turning each database value into the cell
 * type that keeps it exact. The constructor opens the workbook, the write methods add cells with
 * formats taken from a small cache, and close() produces the file. Constant-memory mode flushes a
 * row when a later one begins, so rows must be written in increasing order, the header first.
 * Library errors on cells become exceptions that name the cell.
 */
#include "core/exports/xlsx_sheet_writer.h"

#include <cmath>

#include <xlsxwriter.h>

#include "core/utils/civil_date.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

constexpr int kPlain = 0;
// The kinds are also the second index into formats_, so a new kind needs a wider array there.
constexpr int kDate = 1;
constexpr int kDateTime = 2;
// Above this value doubles skip integers: 9007199254740993 would be stored as 9007199254740992.
constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53

// Counts digits from the first non-zero one and skips the sign and the point; trailing zeros
// count. "-0.00120" gives 3, for the digits 1, 2 and 0.
size_t significantDigits(const std::string& decimal) {
    size_t digits = 0;
    bool leading = true;
    for (char c : decimal) {
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        ++digits;
    }
    return digits;
}

bool inExcelYears(int64_t year) { return year >= 1900 && year <= 9999; }

}  // namespace

XlsxSheetWriter::XlsxSheetWriter(const std::string& path, const std::string& sheetName) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    workbook_ = workbook_new_opt(path.c_str(), &options);
    if (!workbook_) throw FernhollowException("Could not start the workbook " + path);
    sheet_ = workbook_add_worksheet(workbook_, sheetName.c_str());
    if (!sheet_) {
        // The destructor does not run for an object whose constructor throws, so the workbook is
        // freed here.
        lxw_workbook_free(workbook_);
        throw FernhollowException("Could not add the worksheet \"" + sheetName + "\"");
    }
}

XlsxSheetWriter::~XlsxSheetWriter() {
    // After close() the pointer is null, which prevents a second free.
    if (workbook_) lxw_workbook_free(workbook_);
}

// Returns null for a plain unfilled cell, which means the library's default format. Other
// combinations are created once and reused, because the workbook keeps each added format until it
// is freed; a new one per cell would grow memory with the row count.
lxw_format* XlsxSheetWriter::format(Fill fill, int kind) {
    if (fill == Fill::none && kind == kPlain) return nullptr;
    lxw_format*& slot = formats_[static_cast<int>(fill)][kind];
    if (slot) return slot;
    slot = workbook_add_format(workbook_);
    if (fill == Fill::header) {
        format_set_bold(slot);
        format_set_pattern(slot, LXW_PATTERN_SOLID);
        format_set_bg_color(slot, 0xBDBDBD);
    } else if (fill == Fill::shaded) {
        format_set_pattern(slot, LXW_PATTERN_SOLID);
        format_set_bg_color(slot, 0xE0E0E0);
    }
    if (kind == kDate) format_set_num_format(slot, "yyyy-mm-dd");
    if (kind == kDateTime) format_set_num_format(slot, "yyyy-mm-dd hh:mm:ss");
    return slot;
}

// Takes zero-based positions and reports them one-based, as Excel numbers rows: row 0, column 2
// reads "row 1, column 3".
void XlsxSheetWriter::check(int error, int64_t row, int column) const {
    if (error == LXW_NO_ERROR) return;
    throw FernhollowException("Could not write the cell at row " + std::to_string(row + 1) + ", column " +
                              std::to_string(column + 1) + ": " + lxw_strerror(static_cast<lxw_error>(error)));
}

void XlsxSheetWriter::writeHeader(int column, const std::string& name, bool styled) {
    check(worksheet_write_string(sheet_, 0, column, name.c_str(), styled ? format(Fill::header, kPlain) : nullptr), 0,
          column);
}

void XlsxSheetWriter::writeValue(int64_t row, int column, const DbValue& value, Fill fill) {
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(column);
    auto text = [&](const std::string& s) {
        if (s.size() > kMaxCellText) {
            throw FernhollowException("The value at row " + std::to_string(row + 1) + ", column " +
                                      std::to_string(column + 1) + " holds " + std::to_string(s.size()) +
                                      " characters; an Excel cell holds at most 32,767.");
        }
        check(worksheet_write_string(sheet_, r, c, s.c_str(), format(fill, kPlain)), row, column);
    };
    auto number = [&](double v) { check(worksheet_write_number(sheet_, r, c, v, format(fill, kPlain)), row, column); };

    // Going through text() passes the fill along, so an empty cell in a shaded row stays shaded.
    if (isNull(value)) return text("");
    if (const auto* b = std::get_if<bool>(&value)) {
        return check(worksheet_write_boolean(sheet_, r, c, *b, format(fill, kPlain)), row, column);
    }
    if (const auto* i = std::get_if<int64_t>(&value)) {
        // The comparison is made on the double, since the absolute value of the smallest int64_t
        // does not fit in an int64_t. 2^53 itself is already written as text.
        if (std::fabs(static_cast<double>(*i)) >= kLargestExactInteger) return text(std::to_string(*i));
        return number(static_cast<double>(*i));
    }
    if (const auto* real = std::get_if<double>(&value)) {
        // Excel has no number for NaN or the infinities.
        if (!std::isfinite(*real)) return text(dbValueText(value));
        return number(*real);
    }
    if (const auto* decimal = std::get_if<DbDecimal>(&value)) {
        // A double reproduces up to 15 decimal digits reliably: 123456789012.345 becomes a number,
        // 123456789012.3456 with its 16 digits stays text.
        if (significantDigits(decimal->text) > 15) return text(decimal->text);
        return number(std::stod(decimal->text));
    }
    if (const auto* date = std::get_if<DbDate>(&value)) {
        const CivilDate civil = civilFromDays(date->daysSinceEpoch);
        if (!inExcelYears(civil.year)) return text(dbValueText(value));
        lxw_datetime dt{static_cast<int>(civil.year), static_cast<int>(civil.month), static_cast<int>(civil.day), 0, 0, 0};
        return check(worksheet_write_datetime(sheet_, r, c, &dt, format(fill, kDate)), row, column);
    }
    if (const auto* stamp = std::get_if<DbTimestamp>(&value)) {
        int64_t days = stamp->microsSinceEpoch / 86400000000LL;
        int64_t micros = stamp->microsSinceEpoch % 86400000000LL;
        // Division truncates towards zero, so times before 1970 leave a negative remainder. For -1
        // microsecond, day 0 and remainder -1 become day -1 and 86399999999, which is 1969-12-31
        // 23:59:59.999999.
        if (micros < 0) {
            micros += 86400000000LL;
            --days;
        }
        const CivilDate civil = civilFromDays(days);
        if (!inExcelYears(civil.year)) return text(dbValueText(value));
        const int64_t seconds = micros / 1000000;
        // Splits the seconds of the day: 45296 gives 12 hours, 34 minutes and 56 seconds. The
        // microseconds stay in the cell's value as a fraction, although the format shows whole
        // seconds.
        lxw_datetime dt{static_cast<int>(civil.year),
                        static_cast<int>(civil.month),
                        static_cast<int>(civil.day),
                        static_cast<int>(seconds / 3600),
                        static_cast<int>(seconds / 60 % 60),
                        static_cast<double>(seconds % 60) + static_cast<double>(micros % 1000000) / 1e6};
        return check(worksheet_write_datetime(sheet_, r, c, &dt, format(fill, kDateTime)), row, column);
    }
    // Alternatives of DbValue without a branch above end up as their text.
    text(dbValueText(value));
}

void XlsxSheetWriter::setColumnWidth(int column, double width) {
    check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width, nullptr), 0,
          column);
}

// The arguments name the first cell that scrolls, so row 1 and column 0 hold only the header row
// in place.
void XlsxSheetWriter::freezeTopRow() { worksheet_freeze_panes(sheet_, 1, 0); }

// lastRow is zero-based and inclusive, counted from the header: with ten data rows it is 10.
void XlsxSheetWriter::autoFilter(int64_t lastRow, int lastColumn) {
    check(worksheet_autofilter(sheet_, 0, 0, static_cast<lxw_row_t>(lastRow), static_cast<lxw_col_t>(lastColumn)), 0, 0);
}

// Call once, after the last write: the sheet and the cached formats belong to the workbook and go
// with it.
void XlsxSheetWriter::close() {
    lxw_workbook* workbook = workbook_;
    workbook_ = nullptr;  // workbook_close frees it, whatever it answers
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) throw FernhollowException(std::string("Could not write the workbook: ") + lxw_strerror(error));
}

}  // namespace fernhollow
