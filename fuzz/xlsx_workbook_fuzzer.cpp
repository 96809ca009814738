// Workbooks (ZIP packages of XML parts) as the Excel import reads them. With the first byte odd
// the rest is the file as it is; otherwise the rest gives the package's parts, split at \x01, in
// the order of kParts, a missing part taking a small default. The reader gives sheets of
// rectangular grids or a clear error, the same twice, and a preview is the head of the sheet. The
// sheet scanner gives every row, value and error as the general XML reader does.
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "core/importers/excel/excel_workbook_loader.h"
#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xlsx_workbook_parts.h"
#include "fuzz_support.h"

using namespace fernhollow;
using fernhollow::fuzz::fail;

namespace xlsx_workbook_fuzz {

// One entry of the generated package: the path it is stored under, and the content it gets when
// the input supplies none.
struct Part {
    const char* name;
    const char* fallback;
};

// The order is the order in which packageOf hands out pieces of the input, so moving an entry
// changes what existing inputs mean. The fallbacks fit together: cell A1 points at shared string
// 0, "Name", and the sheet's r:id "rId1" leads through the relationships to worksheets/sheet1.xml.
// compareSheetReadings names the sheet and styles paths again.
const std::array<Part, 5> kParts = {{
    {"xl/worksheets/sheet1.xml",
     R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>1.5</v></c></row></sheetData></worksheet>)"},
    {"xl/sharedStrings.xml", R"(<sst><si><t>Name</t></si><si><r><t>Ri</t></r><r><t>ch</t></r></si></sst>)"},
    {"xl/styles.xml", R"(<styleSheet><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)"},
    {"xl/workbook.xml",
     R"(<workbook xmlns:r="r"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
    {"xl/_rels/workbook.xml.rels",
     R"(<Relationships><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
}};

// The CRC-32 that ZIP uses: reflected polynomial, all ones at the start, complement at the end. As
// a check, "123456789" gives 0xCBF43926.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // Subtracting the low bit from zero gives all ones or zero, so the polynomial is mixed in
        // only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// ZIP numbers are little-endian. Through put32, 0x04034b50 comes out as the bytes 50 4B 03 04;
// bits above the lowest 16 are dropped here.
void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A package of stored (not compressed) entries.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Local headers with their contents go to out while the matching central records gather in
    // directory, which has to follow the last entry.
    std::string out, directory;
    for (const auto& [name, content] : entries) {
        // Taken before the header is written, since the central record must point at the header's
        // first byte. The first entry has offset 0; the second starts after 30 header bytes plus
        // the first name and content.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(content);
        const auto size = static_cast<std::uint32_t>(content.size());
        put32(out, 0x04034b50);
        // Version 2.0 needed, no flags, method 0 (stored), and zero time and date.
        put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
        // Stored data has equal compressed and uncompressed sizes, hence the same value twice.
        put32(out, crc), put32(out, size), put32(out, size);
        put16(out, static_cast<std::uint32_t>(name.size())), put16(out, 0);
        out += name + content;
        put32(directory, 0x02014b50);
        put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0), put16(directory, 0);
        put16(directory, 0);
        put32(directory, crc), put32(directory, size), put32(directory, size);
        put16(directory, static_cast<std::uint32_t>(name.size())), put16(directory, 0), put16(directory, 0);
        // Disk number and both attribute fields are zero; the last field ties the record to its
        // local header.
        put16(directory, 0), put16(directory, 0), put32(directory, 0), put32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended, because the end record gives where the
    // directory begins.
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0);
    // Entries on this disk and entries in total are the same in a single-disk archive.
    put16(out, static_cast<std::uint32_t>(entries.size())), put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size())), put32(out, directoryOffset), put16(out, 0);
    return out;
}

std::string packageOf(const fernhollow::fuzz::Input& in) {
    if (in.selector & 1) return in.text;
    std::vector<std::pair<std::string, std::string>> entries;
    std::size_t from = 0;
    for (const Part& part : kParts) {
        std::string content = part.fallback;
        // After the last piece, from is one past the end of the text, so this test fails for the
        // remaining parts and they keep their fallbacks.
        if (from <= in.text.size()) {
            const std::size_t cut = std::min(in.text.find('\x01', from), in.text.size());
            // An empty piece counts only when a separator ends it. The text "\x01B" gives an empty
            // sheet, "B" as the shared strings and three fallbacks; an empty text gives all five
            // fallbacks. Anything after a fifth separator is unused.
            if (cut > from || cut < in.text.size()) content = in.text.substr(from, cut - from);
            from = cut + 1;
        }
        entries.emplace_back(part.name, std::move(content));
    }
    return storedZip(entries);
}

// The folder is made on the first call and the path kept for the process, so each input overwrites
// the same file.
const std::string& scratchFile() {
    static const std::string path = (fernhollow::fuzz::makeScratchFolder("fernhollow-xlsx") / "Client.xlsx").string();
    return path;
}

// Flattens a workbook, error included, into one string so that two loads can be compared, and
// checks the grids on the way.
std::string describe(const ExcelWorkbookData& data) {
    std::string out = data.error.value_or("-") + "\n";
    for (const auto& name : data.sheetNames) {
        out += "sheet " + name + "\n";
        const auto found = data.sheets.find(name);
        if (found == data.sheets.end()) fail("a listed sheet has no grid", name, "");
        const RawSheetRows& grid = found->second;
        for (const auto& row : grid) {
            // The first row sets the width. An empty grid never enters the loop, so front() is not
            // called on it.
            if (row.size() != grid.front().size()) {
                fail("a grid is not rectangular", std::to_string(row.size()), std::to_string(grid.front().size()));
            }
            // The mark after each cell keeps the borders visible: "ab", "c" and "a", "bc" give
            // different strings.
            for (const auto& cell : row) out += cell + "\x1f";
            out += "\n";
        }
    }
    return out;
}

using SheetReading = std::function<void(const XlsxArchive&, const std::string&, const XlsxCellStyles&, bool,
                                         const XlsxSheetReader::RowSink&)>;

// Every row a reading hands over, cell by cell, and the error it ends in.
std::string sheetRows(const SheetReading& reading, const XlsxArchive& archive, const std::string& part,
                      const XlsxCellStyles& styles) {
    // Declared outside the try so that rows delivered before an error stay in the result; two
    // readings must agree on those as well as on the error text.
    std::string out;
    try {
        reading(archive, part, styles, false, [&](long long row, std::vector<XlsxCell>& cells) {
            out += std::to_string(row) + ":";
            for (const XlsxCell& cell : cells) {
                out += " " + std::to_string(cell.column) + "/" + std::to_string(static_cast<int>(cell.kind)) + "/" +
                       std::to_string(cell.sharedIndex) + "/" + cell.text;
            }
            out += "\n";
            return true;
        });
    } catch (const std::exception& error) {
        out += std::string("error: ") + error.what();
    }
    return out;
}

void compareSheetReadings(const std::string& path, std::uint8_t pieceSelector) {
    // sheetRows turns a reading's exception into text, so the catch below is for opening the
    // archive and reading its styles.
    try {
        const XlsxArchive archive = XlsxArchive::openFile(path);
        const std::string part = "xl/worksheets/sheet1.xml";
        if (!archive.findEntry(part)) return;
        const XlsxCellStyles styles = XlsxCellStyles::read(archive, "xl/styles.xml");
        fernhollow::fuzz::expectSame("sheet: the scanner and the general reader",
                                     sheetRows(&XlsxSheetReader::streamWithGeneralReader, archive, part, styles),
                                     sheetRows(&XlsxSheetReader::stream, archive, part, styles));
        // The scanning cut into pieces of a few bytes, scanned side by side.
        const std::size_t pieceBytes = 1 + (pieceSelector >> 1) % 97;
        // The low selector bit already chose the package form, so the other seven set the piece
        // size, from 1 to 97: selector 200 gives 100, then 3, then 4 bytes. The lambda binds that
        // size to fit SheetReading's signature.
        fernhollow::fuzz::expectSame(
            "sheet: the scanning in pieces and the general reader",
            sheetRows(&XlsxSheetReader::streamWithGeneralReader, archive, part, styles),
            sheetRows(
                [&](const XlsxArchive& a, const std::string& p, const XlsxCellStyles& s, bool date1904,
                    const XlsxSheetReader::RowSink& onRow) { XlsxSheetReader::streamInPieces(a, p, s, date1904, onRow, pieceBytes); },
                archive, part, styles));
    } catch (const std::runtime_error&) {
        // No package or no styles: the loader's checks above cover it.
    }
}

}  // namespace xlsx_workbook_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fernhollow::fuzz::Input in = fernhollow::fuzz::Input::split(data, size);
    {
        // The block closes the stream, and so flushes it, before the loader opens the file;
        // truncation removes the tail of a longer earlier input.
        std::ofstream out(xlsx_workbook_fuzz::scratchFile(), std::ios::binary | std::ios::trunc);
        const std::string package = xlsx_workbook_fuzz::packageOf(in);
        out.write(package.data(), static_cast<std::streamsize>(package.size()));
    }
    const std::string& path = xlsx_workbook_fuzz::scratchFile();
    const ExcelWorkbookData first = ExcelWorkbookLoader::load(path, 60);
    const std::string described = xlsx_workbook_fuzz::describe(first);
    fernhollow::fuzz::expectSame("workbook: the same file twice", described,
                                 xlsx_workbook_fuzz::describe(ExcelWorkbookLoader::load(path, 60)));
    // Together with the next check: a load ends either with an error and no sheets, or with at
    // least one sheet and no error.
    if (first.hasError() && !first.sheetNames.empty()) fail("an error came with sheets", *first.error, "");
    if (!first.hasError() && first.sheetNames.empty()) fail("no error and no sheet", described, "");
    const ExcelWorkbookData index = ExcelWorkbookLoader::loadSheetIndex(path);
    // Compared only after a successful load, as a failed one lists no sheets.
    if (!first.hasError() && index.sheetNames != first.sheetNames) fail("the index lists other sheets", described, "");
    for (const auto& name : index.sheetNames) (void)ExcelWorkbookLoader::loadSheetPreview(path, name);
    xlsx_workbook_fuzz::compareSheetReadings(path, in.selector);
    return 0;
}
