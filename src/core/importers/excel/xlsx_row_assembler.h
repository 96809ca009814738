#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xlsx_workbook_parts.h"

namespace fernhollow {

// Turns the events of a sheet's rows (a row starts, a cell starts with its r, s and t attributes,
// the text of its values, the cell ends) into the cells of XlsxSheetReader's rows: positions,
// limits and the conversion of each value. Both the sheet scanner and the general XML reader
// drive it, so the two read every value the same way. A row or cell past the sheet's limits is
// refused: the call answers false and refusal() says why.
class XlsxRowAssembler {
public:
    XlsxRowAssembler(const std::string& sheetPath, const XlsxCellStyles& styles, bool date1904);

    bool startRow(std::optional<std::string_view> reference);
    // For rows read from the middle of a sheet: the row before the first, asked for only when the
    // first row has no number of its own. Answering none refuses that row without a reason (the
    // caller has no more use for the rows).
    void askRowBefore(std::function<std::optional<long long>()> rowBefore) { rowBefore_ = std::move(rowBefore); }
    bool startCell(std::optional<std::string_view> reference, std::optional<std::string_view> style,
                   std::optional<std::string_view> type);
    // The text of the cell's <v>, in as many pieces as it comes. An inline-string cell shows its
    // <is> text alone: a <v> beside it is no part of the value.
    bool appendText(std::string_view text) { return type_ == CellType::inlineString || appendCellText(text); }
    // The text of an inline <t>.
    bool appendInlineText(std::string_view text) { return appendCellText(text); }
    void endCell();
    // The ended row's cells with a value, in document order, for the caller to use or take
    // until the next event.
    std::vector<XlsxCell>& endRow();

    long long row() const { return row_; }
    const std::string& refusal() const { return refusal_; }

private:
    bool refuse(std::string why);
    bool appendCellText(std::string_view text);

    const std::string& sheetPath_;
    const XlsxCellStyles& styles_;
    bool date1904_;
    long long row_ = -1;
    int column_ = -1;
    int style_ = 0;
    // The cell's t attribute: "s" shared string, "b" boolean, text ("inlineStr", "str", "e",
    // "d"), anything else a number.
    enum class CellType { number, shared, boolean, text, inlineString } type_ = CellType::number;
    static CellType cellTypeOf(std::string_view type);
    std::string text_;
    // Cells are written over in place from row to row: their strings keep their buffers.
    std::vector<XlsxCell> cells_;
    std::size_t used_ = 0;
    std::string refusal_;
    std::function<std::optional<long long>()> rowBefore_;
};

}  // namespace fernhollow
