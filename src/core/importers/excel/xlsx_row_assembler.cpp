/*
 * Builds typed cells from the attribute and value text of a sheet, one row at a time. The calls
 * must come in order: startRow, then for each cell startCell, its text pieces and endCell, and at
 * last endRow. The position, style, type and text gathered by the earlier calls stay in members
 * until endCell converts them into a cell slot, or drops the cell when it has no value. A limit
 * that is passed makes a call answer false with the reason stored.
 */
#include "core/importers/excel/xlsx_row_assembler.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/sql_utils/duckdb_date_formats.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

std::string_view trimmedView(std::string_view text) {
    while (!text.empty() && config_text::isBlankChar(text.front())) text.remove_prefix(1);
    while (!text.empty() && config_text::isBlankChar(text.back())) text.remove_suffix(1);
    return text;
}

// A non-negative whole number with blanks around it allowed: " 12 " gives 12, while "-1", "1.5"
// and an empty text give none. At most 15 digits are taken, so the sum cannot overflow.
std::optional<long long> parseIndex(std::string_view raw) {
    const std::string_view text = trimmedView(raw);
    if (text.empty() || text.size() > 15) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A stored number as a double: the plain form workbooks write ("40123", "0.5") read directly,
// any other through the general number reading.
std::optional<double> storedNumber(std::string_view text) {
    std::size_t i = 0, digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    }
    // `digits` counts those before the point only, so ".5" takes the general reading, as do "-3"
    // and "1e5", where the scan stops early.
    if (digits == 0 || i != text.size()) return parseFloatingPointText(text);
    double value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return parseFloatingPointText(text);
    return value;
}

// A stored double as the shortest text that reads back as it: workbooks write 17 significant
// digits (3.1019999999999999) where the cell shows 3.102.
void shortenStoredNumber(std::string& text) {
    // Texts of up to 15 characters, whole numbers and exponent forms stay as stored.
    if (text.size() <= 15 || text.find_first_of("eE") != std::string::npos || text.find('.') == std::string::npos) return;
    const auto number = parseFloatingPointText(text);
    if (!number || !std::isfinite(*number)) return;
    char buffer[64];
    // With no precision given, to_chars writes the fewest digits that read back as the same
    // double: 3.1019999999999999 becomes 3.102. Should the fixed form not fit the buffer, or not
    // be shorter, the stored text stays.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, *number, std::chars_format::fixed);
    if (written.ec == std::errc() && static_cast<std::size_t>(written.ptr - buffer) < text.size())
        text.assign(buffer, written.ptr);
}

}  // namespace

XlsxRowAssembler::CellType XlsxRowAssembler::cellTypeOf(std::string_view type) {
    // A missing t attribute arrives as an empty text and ends up as a number.
    if (type.size() == 1) {
        switch (type[0]) {
            case 's':
                return CellType::shared;
            case 'b':
                return CellType::boolean;
            case 'e':
            case 'd':
                return CellType::text;
            default:
                return CellType::number;
        }
    }
    if (type == "inlineStr") return CellType::inlineString;
    return type == "str" ? CellType::text : CellType::number;
}

// The path and the styles are kept by reference and must outlive the assembler.
XlsxRowAssembler::XlsxRowAssembler(const std::string& sheetPath, const XlsxCellStyles& styles, bool date1904)
    : sheetPath_(sheetPath), styles_(styles), date1904_(date1904) {}

// Answers false so that a caller can return the refusal directly.
bool XlsxRowAssembler::refuse(std::string why) {
    refusal_ = sheetPath_ + ": " + std::move(why);
    return false;
}

bool XlsxRowAssembler::startRow(std::optional<std::string_view> reference) {
    // 0 stands for a row with no usable number of its own.
    const long long number = reference ? parseIndex(*reference).value_or(0) : 0;
    if (rowBefore_) {
        if (number < 1) {
            const auto before = rowBefore_();
            // Leaves refusal_ empty, which is how this differs from a limit being passed.
            if (!before) return false;
            row_ = *before;
        }
        rowBefore_ = nullptr;
    }
    // Rows are 0-based here: r="5" gives 4. A row without a number follows the one before, and the
    // initial -1 makes a first such row 0.
    row_ = number >= 1 ? number - 1 : row_ + 1;
    column_ = -1;
    used_ = 0;
    if (row_ >= kXlsxMaxRows) {
        return refuse("row " + std::to_string(row_ + 1) + " is past the last row a sheet can have (" +
                      std::to_string(kXlsxMaxRows) + ")");
    }
    return true;
}

bool XlsxRowAssembler::startCell(std::optional<std::string_view> reference, std::optional<std::string_view> style,
                                 std::optional<std::string_view> type) {
    text_.clear();
    type_ = cellTypeOf(type.value_or(std::string_view()));
    const auto styleIndex = style ? parseIndex(*style) : std::nullopt;
    // A missing, unreadable or too large index falls back to style 0; the bound keeps the cast
    // within int.
    style_ = styleIndex && *styleIndex < std::numeric_limits<int>::max() ? static_cast<int>(*styleIndex) : 0;
    const int column = reference ? XlsxSheetReader::columnOfReference(*reference) : -1;
    // A cell without a usable reference takes the next column: after one in column C (2) it lands
    // in D (3).
    column_ = column >= 0 ? column : column_ + 1;
    if (column_ >= kXlsxMaxColumns) {
        return refuse("row " + std::to_string(row_ + 1) + " has a cell past the last column a sheet can have (" +
                      excelColumnLetter(kXlsxMaxColumns - 1) + ")");
    }
    return true;
}

bool XlsxRowAssembler::appendCellText(std::string_view text) {
    // Checked over the sum of the pieces, so a value split into many small ones meets the same
    // limit.
    text_.append(text);
    if (text_.size() <= kXlsxMaxCellText) return true;
    return refuse("the cell in column " + excelColumnLetter(std::max(column_, 0)) + " of row " + std::to_string(row_ + 1) +
                  " holds more than " + std::to_string(kXlsxMaxCellText) + " bytes of text");
}

void XlsxRowAssembler::endCell() {
    if (row_ < 0 || column_ < 0) return;
    long long sharedIndex = -1;
    XlsxValueKind kind = XlsxValueKind::text;
    if (type_ == CellType::shared) {
        const auto index = parseIndex(text_);
        // A shared cell whose index does not read is left out of the row. Otherwise the cell
        // carries the index and an empty text.
        if (!index) return;
        sharedIndex = *index;
        text_.clear();
    } else if (type_ == CellType::boolean) {
        text_ = trimmedView(text_) == "1" ? "TRUE" : "FALSE";
        kind = XlsxValueKind::boolean;
    } else if (type_ == CellType::text || type_ == CellType::inlineString) {
        if (text_.empty()) return;
    } else {
        if (text_.empty()) return;
        const auto styleKind = styles_.kindOf(style_);
        // Set before the conversion is tried: a value under a date or time style that does not
        // read as a number, or has no ISO text, stays a number with its stored text.
        kind = XlsxValueKind::number;
        if (styleKind != XlsxCellStyles::Kind::number) {
            if (const auto number = storedNumber(text_)) {
                if (auto iso = XlsxSheetReader::serialToIsoText(*number, styleKind, date1904_)) {
                    text_ = std::move(*iso);
                    kind = styleKind == XlsxCellStyles::Kind::date       ? XlsxValueKind::date
                           : styleKind == XlsxCellStyles::Kind::dateTime ? XlsxValueKind::dateTime
                                                                         : XlsxValueKind::time;
                    // A date-time style on a whole day still reads as a date-time.
                    if (kind == XlsxValueKind::date && text_.size() > 10) kind = XlsxValueKind::dateTime;
                    // The 1900 system's 29 February 1900 is shown as the workbook shows it, text
                    // that no calendar's date holds.
                    if (kind != XlsxValueKind::time && *number >= 60 && *number < 61 && !date1904_) kind = XlsxValueKind::text;
                }
            }
        } else {
            shortenStoredNumber(text_);
        }
    }
    // The caller may have swapped another vector into cells_ since the last row, so its size is
    // compared for each cell; a slot that exists is overwritten.
    if (used_ == cells_.size()) cells_.emplace_back();
    XlsxCell& cell = cells_[used_++];
    cell.column = column_;
    cell.sharedIndex = sharedIndex;
    cell.kind = kind;
    // Swapping hands the slot's old buffer to text_ for the next cell; the clear removes the old
    // text that came with it.
    cell.text.swap(text_);
    text_.clear();
}

std::vector<XlsxCell>& XlsxRowAssembler::endRow() {
    // Cuts off slots left from a longer row: after five cells, a row of three would otherwise end
    // with two old ones.
    cells_.resize(used_);
    used_ = 0;
    return cells_;
}

}  // namespace fernhollow
