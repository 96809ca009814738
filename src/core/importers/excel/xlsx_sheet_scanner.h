#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/importers/excel/xlsx_row_assembler.h"
#include "core/importers/excel/xlsx_sheet_reader.h"

namespace fernhollow {

// Reads the content of a sheet's <sheetData> element, fed chunk by chunk from the byte after its
// start tag, for the form workbooks write: <row> of <c r= s= t=> with <v>, <f> and <is><t>,
// whitespace between them, the five named entities and numeric character references. Anything
// else (a namespace prefix, another element, CDATA, a comment, a carriage return in a value, a
// byte that is no character) is "unusual": the scanner stops there without handing over the row
// it is in, and the caller reads the part with the general XML reader instead. What it accepts it
// reads as that reader does, and it holds no more of the sheet than the chunk and the element
// the chunk cut.
class XlsxSheetScanner {
public:
    enum class Outcome { more, done, stopped, unusual, refused };

    XlsxSheetScanner(XlsxRowAssembler& rows, const XlsxSheetReader::RowSink& onRow);

    // more: the chunk was read, more is wanted; done: </sheetData> was reached; stopped: the sink
    // answered false; refused: the assembler refused a row or cell (its refusal() says why).
    Outcome feed(std::string_view chunk);
    long long rowsHandedOver() const { return handedOver_; }
    // After `more`: the text read so far ended between two rows, nothing of an element held.
    bool betweenRows() const { return place_ == Place::sheetData && pending_.empty(); }

private:
    enum class Place { sheetData, row, cell, value, formula, inlineString, inlineText };
    enum class Step { done, incomplete, unusual, refused, stopped, sheetEnd };

    // Reads from `at` up to an element `end` cuts (`at` is left at its start).
    Outcome scan(const char*& at, const char* end);
    Step scanOne(const char*& at, const char* end);
    Step scanTag(const char*& at, const char* end);
    Step scanText(const char*& at, const char* end);

    struct Attribute {
        std::string_view name;
        std::string_view value;
    };
    static constexpr std::size_t kMostAttributes = 16;

    XlsxRowAssembler& rows_;
    const XlsxSheetReader::RowSink& onRow_;
    Place place_ = Place::sheetData;
    std::string pending_;   // the unread tail of the chunks so far
    std::string decoded_;   // a value's text with its references replaced
    std::array<Attribute, kMostAttributes> attributes_;  // of the tag being read
    long long handedOver_ = 0;
};

}  // namespace fernhollow
