#pragma once

// A small PDF writer for tests and benchmarks: pages of text shown in the standard Helvetica or
// Courier fonts (no font files needed), each piece at a point of the page, left- or
// right-aligned. Text is UTF-8; the characters of Windows-1252 (such as € £ ¥) are written in
// that encoding, anything else as "?".

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fernhollow::pdf_test {

struct TextPiece {
    TextPiece(double x_, double top_, std::string text_, double size_ = 8, bool courier_ = false,
              bool rightAligned_ = false)
        : x(x_), top(top_), text(std::move(text_)), size(size_), courier(courier_), rightAligned(rightAligned_) {}

    double x = 0;    // left edge, or right edge when rightAligned
    double top = 0;  // baseline, measured from the top of the page
    std::string text;
    double size = 8;
    bool courier = false;
    bool rightAligned = false;
    // Shown right after `text` in the same operation, `thenGap` points further on: words set
    // closer than a space, as some report writers place them.
    std::string then;
    double thenGap = 0;
};

using Page = std::vector<TextPiece>;

inline std::string toWinAnsi(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        unsigned code = 0;
        std::size_t length = c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : 2);
        code = c & (length == 2 ? 0x1F : (length == 3 ? 0x0F : 0x07));
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (code == 0x20AC) out += '\x80';
        else if (code >= 0xA0 && code <= 0xFF) out += static_cast<char>(code);
        else out += '?';
    }
    return out;
}

// Helvetica's advance widths (thousandths of the size) for what right-aligned amounts hold;
// Courier's are all 600.
inline double textWidth(const std::string& winAnsi, double size, bool courier) {
    double units = 0;
    for (char ch : winAnsi) {
        if (courier) units += 600;
        else if (ch == ',' || ch == '.' || ch == ' ') units += 278;
        else if (ch == '-' || ch == '(' || ch == ')') units += 333;
        else units += 556;  // digits and the currency signs
    }
    return units * size / 1000;
}

inline std::string escaped(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
        out += ch;
    }
    return out;
}

// With `rotate` 90 every page is a portrait sheet shown turned a quarter clockwise (/Rotate 90),
// its text drawn turned back so it reads upright on screen: the pieces' x and top are then the
// landscape page's, pageWidth across and pageHeight down. With 270 the text is drawn the same
// way but the sheet is not turned: a landscape table printed sideways, read up the page.
inline std::string pdfBytes(const std::vector<Page>& pages, double pageHeight = 792, double pageWidth = 612,
                            int rotate = 0) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"};
    std::string kids;
    char number[64];
    for (const Page& page : pages) {
        std::string content = "BT\n";
        for (const TextPiece& piece : page) {
            const std::string text = toWinAnsi(piece.text);
            const double x = piece.rightAligned ? piece.x - textWidth(text, piece.size, piece.courier) : piece.x;
            if (rotate == 90 || rotate == 270) {
                std::snprintf(number, sizeof number, "/F%d %.2f Tf 0 1 -1 0 %.3f %.3f Tm [(", piece.courier ? 2 : 1,
                              piece.size, piece.top, x);
            } else {
                std::snprintf(number, sizeof number, "/F%d %.2f Tf 1 0 0 1 %.3f %.3f Tm [(", piece.courier ? 2 : 1,
                              piece.size, x, pageHeight - piece.top);
            }
            content += number + escaped(text) + ")";
            if (!piece.then.empty()) {
                std::snprintf(number, sizeof number, " %.1f (", -piece.thenGap * 1000 / piece.size);
                content += number + escaped(toWinAnsi(piece.then)) + ")";
            }
            content += "] TJ\n";
        }
        content += "ET\n";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
        const std::size_t contentId = objects.size();
        if (rotate == 90) std::snprintf(number, sizeof number, "[0 0 %.0f %.0f] /Rotate 90", pageHeight, pageWidth);
        else if (rotate == 270) std::snprintf(number, sizeof number, "[0 0 %.0f %.0f]", pageHeight, pageWidth);
        else std::snprintf(number, sizeof number, "[0 0 %.0f %.0f]", pageWidth, pageHeight);
        objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + number +
                          " /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents " +
                          std::to_string(contentId) + " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        std::snprintf(number, sizeof number, "%010zu 00000 n \n", offset);
        out += number;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

inline void writePdf(const std::string& path, const std::vector<Page>& pages, int rotate = 0) {
    std::ofstream(path, std::ios::binary) << (rotate ? pdfBytes(pages, 612, 792, rotate) : pdfBytes(pages));
}

}  // namespace fernhollow::pdf_test
