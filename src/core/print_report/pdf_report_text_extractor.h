#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

// One word of a PDF page: its text and horizontal extent in page units, its font size, and
// whether the page prints a space after it (poppler tells; the gap alone may be narrower).
struct PdfTextWord {
    std::string text;
    double left = 0;
    double right = 0;
    double fontSize = 0;
    bool spaceAfter = false;
};

// One text line of a page: its box's left and top (top grows down the page), its font size and
// its words.
struct PdfTextLine {
    double left = 0;
    double top = 0;
    double fontSize = 0;
    std::vector<PdfTextWord> words;
};

// What the layout needs of an open PDF document.
class PdfTextDocument {
public:
    virtual ~PdfTextDocument() = default;
    virtual int pageCount() const = 0;
    virtual std::vector<PdfTextLine> pageLines(int pageIndex) const = 0;
};

// The report text of a text-based PDF: each word at the character column its x position gives,
// never over the word before it, every character kept, and a space wherever the page prints
// one; wrapped fragments joined to their keyed row, the repeated table header kept once, no blank
// lines and no trailing blanks; lines joined with "\n". With `maxLines`, pages are read only
// until that many rows were gathered and at most that many lines are returned. Throws
// FernhollowException "No extractable text in PDF. ..." when no page has any text.
std::string layoutPdfReportText(const PdfTextDocument& document, std::optional<int> maxLines = std::nullopt);

// The same from a PDF file read through poppler: "File not found: <path>", "PDF file is empty",
// "PDF has no pages" and the no-text message are the failures, besides poppler's own.
std::string extractTextFromPdfFile(const std::string& path, std::optional<int> maxLines = std::nullopt);

}  // namespace fernhollow
