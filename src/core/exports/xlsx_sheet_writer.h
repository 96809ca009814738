#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/records/db_value.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace fernhollow {

// A one-worksheet workbook written row after row (libxlsxwriter's constant-memory mode: only the
// current row is held). Nothing reaches `path` before close(); a writer destroyed unclosed
// writes nothing.
class XlsxSheetWriter {
public:
    enum class Fill { none, header, shaded };

    static constexpr int64_t kMaxRows = 1048576;
    static constexpr size_t kMaxCellText = 32767;

    XlsxSheetWriter(const std::string& path, const std::string& sheetName);
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter&) = delete;
    XlsxSheetWriter& operator=(const XlsxSheetWriter&) = delete;

    void writeHeader(int column, const std::string& name, bool styled);
    // One value as its typed cell: numbers, booleans and dates as such; integers beyond 2^53,
    // DECIMALs of more than 15 significant digits and dates outside Excel's years as their exact
    // text (Excel holds numbers as doubles); null as an empty text.
    void writeValue(int64_t row, int column, const DbValue& value, Fill fill);
    void setColumnWidth(int column, double width);
    void freezeTopRow();
    void autoFilter(int64_t lastRow, int lastColumn);
    // Writes the package to `path`; throws with the library's reason.
    void close();

private:
    lxw_format* format(Fill fill, int kind);
    void check(int error, int64_t row, int column) const;

    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    // By fill and kind (0 plain, 1 date, 2 date-time); made when first used.
    std::array<std::array<lxw_format*, 3>, 3> formats_{};
};

}  // namespace fernhollow
