/*
 * Builds small workbook packages in memory and writes them as zip archives with libzip. Chained
 * calls collect sheets, shared strings and extra parts; write then generates the standard workbook
 * parts, lays the caller's own parts over them and opens the archive last. Names and markup are
 * pasted in as given, so callers pass text that is already escaped. writeTextSheet turns a grid of
 * texts into rows and takes the same path.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

namespace fernhollow::testing {

// Writes small .xlsx packages for the tests: worksheets given as their <sheetData> rows, shared
// strings and a styles part whose style 1 is a date format and style 2 a date-time format.
class XlsxTestWriter {
public:
    struct Sheet {
        std::string name;
        std::string sheetData = "";  // the rows, "<row r=\"1\">...</row>..."
        std::string extra = "";      // markup after sheetData (mergeCells, ...)
        std::string dimension = "A1";
        bool chart = false;        // a chart sheet instead of a worksheet
    };

    XlsxTestWriter& sheet(Sheet sheet) {
        sheets_.push_back(std::move(sheet));
        return *this;
    }
    // Each item becomes the inside of one si element, so it brings its own inner markup. A second
    // call replaces the list instead of adding to it.
    XlsxTestWriter& sharedStrings(std::vector<std::string> items) {
        shared_ = std::move(items);
        return *this;
    }
    // Parts replaced or added as given (for broken or unusual packages).
    XlsxTestWriter& part(std::string name, std::string content) {
        parts_.emplace_back(std::move(name), std::move(content));
        return *this;
    }
    XlsxTestWriter& date1904() {
        date1904_ = true;
        return *this;
    }

    void write(const std::string& path) const {
        std::vector<std::pair<std::string, std::string>> parts;
        std::string rels = R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
        std::string book = R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";
        if (date1904_) book += R"(<workbookPr date1904="1"/>)";
        book += "<sheets>";
        for (std::size_t i = 0; i < sheets_.size(); ++i) {
            const Sheet& s = sheets_[i];
            const std::string id = "rId" + std::to_string(i + 1);
            // Worksheets and chart sheets share one count: a chart sheet in second place is
            // chartsheets/sheet2.xml with id rId2. Relationship targets are relative to the
            // workbook's folder, so xl/ is added to the part name but not to the target.
            const std::string file = (s.chart ? "chartsheets/sheet" : "worksheets/sheet") + std::to_string(i + 1) + ".xml";
            rels += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
                    (s.chart ? "chartsheet" : "worksheet") + "\" Target=\"" + file + "\"/>";
            book += "<sheet name=\"" + s.name + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id + "\"/>";
            parts.emplace_back("xl/" + file,
                               R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref=")" +
                                   s.dimension + "\"/><sheetData>" + s.sheetData + "</sheetData>" + s.extra + "</worksheet>");
        }
        rels += R"(<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
        rels += R"(<Relationship Id="rIdT" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
        rels += "</Relationships>";
        book += "</sheets></workbook>";
        std::string sst = R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
        for (const std::string& item : shared_) sst += "<si>" + item + "</si>";
        sst += "</sst>";
        // A cell's style number is a position in cellXfs counted from 0: style 2 is the third
        // entry, whose format 164 is defined in numFmts. An entry inserted earlier would shift the
        // styles the tests refer to.
        const std::string styles =
            R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
            R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd\ hh:mm"/></numFmts>)"
            R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="4"/></cellXfs></styleSheet>)";
        parts.emplace_back("[Content_Types].xml", R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
        parts.emplace_back("xl/workbook.xml", book);
        parts.emplace_back("xl/_rels/workbook.xml.rels", rels);
        parts.emplace_back("xl/sharedStrings.xml", sst);
        parts.emplace_back("xl/styles.xml", styles);
        // Runs after the standard parts are listed, so a given part wins over the generated one of
        // that name. Of two given parts with one name the later wins.
        for (const auto& [name, content] : parts_) {
            bool replaced = false;
            for (auto& existing : parts) {
                if (existing.first == name) {
                    existing.second = content;
                    replaced = true;
                }
            }
            if (!replaced) parts.emplace_back(name, content);
        }
        int error = 0;
        // An archive already at the path is emptied first, so a rewrite keeps no earlier parts.
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive) throw std::runtime_error("cannot create " + path);
        for (const auto& [name, content] : parts) {
            // This marker takes a part out of the package, for tests that need it missing.
            if (content == "<deleted>") continue;
            // The final 0 leaves ownership of the buffer with this function, and libzip reads it
            // as late as zip_close. Binding the pair by reference matters too: a copy would be
            // gone after its round.
            zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
            if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
                // A source belongs to the archive once it is added; after a failed add it must
                // still be freed here.
                zip_source_free(source);
                zip_discard(archive);
                throw std::runtime_error("cannot add " + name);
            }
        }
        // The buffers must live until the archive is written.
        if (zip_close(archive) < 0) {
            zip_discard(archive);
            throw std::runtime_error("cannot write " + path);
        }
    }

private:
    std::vector<Sheet> sheets_;
    std::vector<std::string> shared_;
    std::vector<std::pair<std::string, std::string>> parts_;
    bool date1904_ = false;
};

// A worksheet "Ledger" of text cells; "" leaves a cell out, "<empty>" writes a cell without text.
inline void writeTextSheet(const std::string& path, const std::vector<std::vector<std::string>>& grid) {
    std::string data;
    for (std::size_t r = 0; r < grid.size(); ++r) {
        const std::string number = std::to_string(r + 1);
        data += "<row r=\"" + number + "\">";
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            // Skipping keeps later cells in their columns: "a", "", "b" in the first row gives A1
            // and C1.
            if (grid[r][c].empty()) continue;
            const std::string text = grid[r][c] == "<empty>" ? "" : grid[r][c];
            // The column is a single letter, so a row has room for 26 cells, A to Z. Type str
            // holds the text in the cell itself, without a shared string.
            data += "<c r=\"" + std::string(1, static_cast<char>('A' + c)) + number + "\" t=\"str\"><v>" + text + "</v></c>";
        }
        data += "</row>";
    }
    XlsxTestWriter().sheet({"Ledger", data}).write(path);
}

}  // namespace fernhollow::testing
