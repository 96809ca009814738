#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include <poppler-document.h>
#include <poppler-page.h>

#include "core/print_report/pdf_report_text_extractor.h"
#include "core/utils/fernhollow_exception.h"
#include "core/utils/text_encoding.h"

namespace fernhollow {

namespace pdf_poppler_detail {

// poppler's own conversion opens a character-set converter for every word; a report has many.
std::string utf8Of(const poppler::ustring& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;  // a lone half of a pair
        appendUtf8CodePoint(code, out);
    }
    return out;
}

// How a page's text runs, in quarter turns (poppler's word rotation): that of most of its words.
// A page set sideways (its text drawn turned, a landscape table on a portrait sheet) is read
// the way its text runs, as pdftotext does, not across its lines.
int readingTurn(const std::vector<poppler::text_box>& boxes) {
    int counts[4] = {0, 0, 0, 0};
    for (const poppler::text_box& box : boxes) ++counts[box.rotation() & 3];
    return static_cast<int>(std::max_element(counts, counts + 4) - counts);
}

// A word's box turned back so that its text runs left to right and its lines downwards; only
// the order and the distances matter, so the turned coordinates may be negative.
struct Upright {
    double left, right, top, bottom;
};
Upright upright(const poppler::rectf& r, int turn) {
    switch (turn) {
        case 1:  // the text runs down the page
            return {r.top(), r.bottom(), -r.right(), -r.left()};
        case 2:  // upside down
            return {-r.right(), -r.left(), -r.bottom(), -r.top()};
        case 3:  // the text runs up the page
            return {-r.bottom(), -r.top(), r.left(), r.right()};
        default:
            return {r.left(), r.right(), r.top(), r.bottom()};
    }
}

// poppler gives words; a line is the words whose vertical middles lie within half a word's
// height of the line's first word, read top to bottom.
class PopplerTextDocument : public PdfTextDocument {
public:
    explicit PopplerTextDocument(std::unique_ptr<poppler::document> document) : document_(std::move(document)) {}

    int pageCount() const override { return document_->pages(); }

    std::vector<PdfTextLine> pageLines(int pageIndex) const override {
        const std::unique_ptr<poppler::page> page(document_->create_page(pageIndex));
        if (!page) return {};
        struct Word {
            PdfTextWord word;
            double top;
            double middle;
            double height;
            double fontSize;
        };
        std::vector<Word> words;
        const std::vector<poppler::text_box> boxes = page->text_list(poppler::page::text_list_include_font);
        const int turn = readingTurn(boxes);
        for (const poppler::text_box& box : boxes) {
            const Upright r = upright(box.bbox(), turn);
            words.push_back({{utf8Of(box.text()), r.left, r.right, box.get_font_size(), box.has_space_after()}, r.top,
                             r.top + (r.bottom - r.top) / 2, r.bottom - r.top, box.get_font_size()});
        }
        std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.middle < b.middle; });
        std::vector<PdfTextLine> lines;
        double lineMiddle = 0;
        double lineHeight = 0;
        for (const Word& word : words) {
            if (lines.empty() || std::abs(word.middle - lineMiddle) > std::max(lineHeight, word.height) / 2) {
                lines.push_back({word.word.left, word.top, word.fontSize, {}});
                lineMiddle = word.middle;
                lineHeight = word.height;
            }
            PdfTextLine& line = lines.back();
            line.left = std::min(line.left, word.word.left);
            line.top = std::min(line.top, word.top);
            line.fontSize = std::max(line.fontSize, word.fontSize);
            line.words.push_back(word.word);
        }
        return lines;
    }

private:
    std::unique_ptr<poppler::document> document_;
};

}  // namespace pdf_poppler_detail

std::string extractTextFromPdfFile(const std::string& path, std::optional<int> maxLines) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) throw FernhollowException("File not found: " + path);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw FernhollowException("Could not read " + path);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) throw FernhollowException("Could not read " + path);
    if (bytes.empty()) throw FernhollowException("PDF file is empty");
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!document) throw FernhollowException("The PDF could not be opened (damaged or encrypted): " + path);
    if (document->is_locked()) throw FernhollowException("The PDF is password-protected: " + path);
    if (document->pages() <= 0) throw FernhollowException("PDF has no pages");
    const pdf_poppler_detail::PopplerTextDocument source(std::move(document));
    return layoutPdfReportText(source, maxLines);
}

}  // namespace fernhollow
