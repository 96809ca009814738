#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xlsx_workbook_parts.h"

namespace fernhollow {

// The sheet scanner on several threads at once. The part's text, inflated on a thread of its own,
// is cut into pieces of whole rows (at a "<row" tag start), a few pieces are scanned side by side,
// and their rows go to the sink on the calling thread in sheet order. Each piece is read as one
// scanner reading the part from its start would read it there: a piece that does not end between
// two rows was cut where that scanner would have stopped anyway, and counts as markup it leaves.
// Memory holds a fixed number of pieces.
class XlsxSheetPieceScan {
public:
    static constexpr std::size_t kPieceBytes = std::size_t{512} << 10;
    // A piece grows past pieceBytes to the next row start; one that finds none within this much
    // more is a row no workbook writes, left to the general reader.
    static constexpr std::size_t kMostPieceGrowth = std::size_t{8} << 20;

    // None when the rows were read to </sheetData> or the sink stopped; else the rows handed over
    // before what the scanner leaves, which the general reader reads from the part's start.
    // Throws a row's or cell's refusal and the archive's failure to inflate, after the rows before.
    static std::optional<long long> run(const XlsxArchive& archive, const std::string& sheetPath,
                                        const XlsxCellStyles& styles, bool date1904,
                                        const XlsxSheetReader::RowSink& onRow, std::size_t pieceBytes = kPieceBytes);
};

}  // namespace fernhollow
