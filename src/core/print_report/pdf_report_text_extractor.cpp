#include "core/print_report/pdf_report_text_extractor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace pdf_report_layout_detail {

const char* const kNoTextMessage = "No extractable text in PDF. Scanned or image-only PDFs are not supported.";

using TextRow = std::vector<PdfTextWord>;  // kept in ascending order of left

// Column reports put their keys near the left margin; the distance is in character widths.
constexpr double kKeyZoneColumns = 16;

// Characters in a UTF-8 text, a lead byte and the bytes it announces counting one.
long long utf8CharacterCount(const std::string& text) {
    long long count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        i += lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    }
    return count;
}

bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TextRow segmentsFromLine(const PdfTextLine& line) {
    TextRow row;
    for (const PdfTextWord& word : line.words) {
        if (word.text.empty() || word.text == " " || word.text == "\xC2\xA0") continue;
        row.push_back(word);
    }
    std::stable_sort(row.begin(), row.end(), [](const PdfTextWord& a, const PdfTextWord& b) { return a.left < b.left; });
    // A line's last word ends it: a fragment merged behind it starts a new word.
    if (!row.empty()) row.back().spaceAfter = true;
    return row;
}

double medianUpper(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double estimateCharWidth(const std::vector<PdfTextWord>& segments, const std::vector<double>& fontSizes) {
    std::vector<double> nineDigitKeys;
    std::vector<double> shortNumbers;
    std::vector<double> otherWords;
    for (const PdfTextWord& segment : segments) {
        const std::string t = config_text::trim(segment.text);
        const double w = segment.right - segment.left;
        double candidate = 0;
        std::vector<double>* list = &otherWords;
        if (t.size() == 9 && allDigits(t)) {
            candidate = w / 9;
            list = &nineDigitKeys;
        } else if (allDigits(t) && t.size() <= 4) {
            candidate = w / static_cast<double>(t.size());
            list = &shortNumbers;
        } else {
            const std::size_t length = utf8Length(segment.text);
            candidate = w / static_cast<double>(length == 0 ? 1 : length);
        }
        if (candidate > 0.5 && candidate < 40) list->push_back(candidate);
    }
    const std::vector<double>& chosen =
        nineDigitKeys.size() >= 5 ? nineDigitKeys : (shortNumbers.size() >= 5 ? shortNumbers : otherWords);
    if (!chosen.empty()) return medianUpper(chosen);
    std::vector<double> sizes;
    for (double size : fontSizes) {
        if (size > 0) sizes.push_back(size);
    }
    return sizes.empty() ? 5.0 : medianUpper(sizes) * 0.55;
}

double estimateOriginX(const std::vector<PdfTextWord>& segments) {
    for (const char* anchor : {"CompanyNum", "Product"}) {
        double origin = std::numeric_limits<double>::infinity();
        for (const PdfTextWord& segment : segments) {
            if (config_text::trim(segment.text) == anchor) origin = std::min(origin, segment.left);
        }
        if (std::isfinite(origin)) return origin;
    }
    double origin = std::numeric_limits<double>::infinity();
    for (const PdfTextWord& segment : segments) origin = std::min(origin, segment.left);
    return origin;
}

struct Layout {
    double cw = 5.0;
    double ox = 0;
};

bool isRowKeyText(const std::string& t) {
    if (t.size() >= 9 && allDigits(t.substr(0, 9))) {
        if (t.size() == 9) return true;
        const char next = t[9];
        const bool wordChar = std::isalnum(static_cast<unsigned char>(next)) || next == '_';
        if (!wordChar) return true;
    }
    return t.size() <= 8 && allDigits(t);
}

bool segmentIsRowKey(const PdfTextWord& segment, const Layout& layout) {
    return segment.left <= layout.ox + kKeyZoneColumns * layout.cw && isRowKeyText(config_text::trim(segment.text));
}

bool startsNewDataRow(const TextRow& row, const Layout& layout) {
    return std::any_of(row.begin(), row.end(), [&](const PdfTextWord& s) { return segmentIsRowKey(s, layout); });
}

bool isRepeatedTableHeader(const std::string& trimmed) {
    const auto has = [&](const char* part) { return trimmed.find(part) != std::string::npos; };
    return (has("CompanyNum") && has("CompanyName")) || (has("Product No") && has("Description"));
}

bool isStructuralLine(const std::string& text) {
    static const ConfigRegex pageNumber(R"(\bPage \d+ of \d+\b)");
    static const std::vector<const char*> markers = {"Product Class:", "Class Totals:", "Inventory Valuation", "As At "};
    if (isRepeatedTableHeader(text)) return true;
    for (const char* marker : markers) {
        if (text.find(marker) != std::string::npos) return true;
    }
    return pageNumber.matches(text);
}

std::string joinedText(const TextRow& row) {
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i) text += (i ? " " : "") + row[i].text;
    return text;
}

// Whether a word of one row stands over a word of the other: two printed lines, not one line
// and the rest of its wrapped text.
bool rowsShareColumns(const TextRow& a, const TextRow& b) {
    for (const PdfTextWord& x : a) {
        for (const PdfTextWord& y : b) {
            if (x.left < y.right && y.left < x.right) return true;
        }
    }
    return false;
}

// A row that is neither structural nor keyed joins the keyed, non-structural row before it when
// it only continues it (a wrapped description beside the row's words, under none of them). Each
// row is judged once, and the row joined into again only after it grew.
std::vector<TextRow> mergeOrphanFragments(const std::vector<TextRow>& rows, const Layout& layout) {
    std::vector<TextRow> merged;
    const auto structural = [](const TextRow& row) { return isStructuralLine(config_text::trim(joinedText(row))); };
    bool lastTakesFragments = false;
    for (const TextRow& row : rows) {
        const bool joins = lastTakesFragments && !row.empty() && !startsNewDataRow(row, layout) && !structural(row) &&
                           !rowsShareColumns(merged.back(), row);
        if (!joins) {
            merged.push_back(row);
            lastTakesFragments = !row.empty() && startsNewDataRow(row, layout) && !structural(row);
            continue;
        }
        TextRow& last = merged.back();
        last.insert(last.end(), row.begin(), row.end());
        std::stable_sort(last.begin(), last.end(), [](const PdfTextWord& a, const PdfTextWord& b) { return a.left < b.left; });
        lastTakesFragments = !structural(last);
    }
    return merged;
}

long long nearestColumn(double value) { return std::llround(value); }

// A space's width: a quarter of the font size, or a third of a column when no size is known.
double spaceWidthAfter(const PdfTextWord& word, double cw) {
    return word.fontSize > 0 ? 0.25 * word.fontSize : 0.35 * cw;
}

// Two words join with no space only where the page prints none: poppler saw no space after the
// first and the second starts where the first ends, within a space's width.
bool spaceBetween(const PdfTextWord& previous, const PdfTextWord& next, double cw) {
    const double gap = next.left - previous.right;
    const double space = spaceWidthAfter(previous, cw);
    return previous.spaceAfter || gap > space || gap < -space;
}

// Words a single space apart, as the words of a name or a description: one blank between them,
// wherever a proportional font's widths would put the later word's column.
bool oneSpaceApart(const PdfTextWord& previous, const PdfTextWord& next, double cw) {
    const double gap = next.left - previous.right;
    return spaceBetween(previous, next, cw) && gap >= 0 && gap <= 1.5 * spaceWidthAfter(previous, cw);
}

// Each word stands at the column its left edge gives, or further right when the words before it
// reach there: no character is ever overwritten, a printed space stays at least one column, and
// a word that touches the one before follows it directly.
// Gaps are not counted in columns, so a proportional font's words do not drift off their x; a
// word one space after the one before follows it after one blank.
std::string buildFixedWidthLine(const TextRow& row, Layout layout) {
    if (layout.cw <= 0) layout.cw = 5.0;
    std::string line;
    long long cursor = 0;  // characters written so far
    const PdfTextWord* previous = nullptr;
    for (const PdfTextWord& word : row) {
        long long column = nearestColumn((word.left - layout.ox) / layout.cw);
        if (previous && oneSpaceApart(*previous, word, layout.cw)) column = cursor + 1;
        // Touching words are one word of the page (a bracket in another font): nothing between.
        if (previous && !spaceBetween(*previous, word, layout.cw)) column = cursor;
        column = std::max(column, cursor + (previous && spaceBetween(*previous, word, layout.cw) ? 1 : 0));
        line.append(static_cast<std::size_t>(column - cursor), ' ');
        line += word.text;
        cursor = column + utf8CharacterCount(word.text);
        previous = &word;
    }
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

}  // namespace pdf_report_layout_detail

std::string layoutPdfReportText(const PdfTextDocument& document, std::optional<int> maxLines) {
    using namespace pdf_report_layout_detail;
    std::vector<std::vector<TextRow>> pages;
    std::vector<PdfTextWord> segments;
    std::vector<double> fontSizes;
    std::size_t rowCount = 0;
    const int count = document.pageCount();
    for (int index = 0; index < count; ++index) {
        std::vector<PdfTextLine> lines = document.pageLines(index);
        std::stable_sort(lines.begin(), lines.end(), [](const PdfTextLine& a, const PdfTextLine& b) {
            return a.top != b.top ? a.top < b.top : a.left < b.left;
        });
        std::vector<TextRow> rows;
        for (const PdfTextLine& line : lines) {
            rows.push_back(segmentsFromLine(line));
            segments.insert(segments.end(), rows.back().begin(), rows.back().end());
            fontSizes.push_back(line.fontSize);
        }
        rowCount += rows.size();
        pages.push_back(std::move(rows));
        if (maxLines && !segments.empty() && static_cast<long long>(rowCount) >= *maxLines) break;
    }
    if (segments.empty()) throw FernhollowException(kNoTextMessage);
    const Layout layout{estimateCharWidth(segments, fontSizes), estimateOriginX(segments)};

    std::vector<std::string> output;
    // A table header repeated on every page is kept once; one that heads other columns (a
    // landscape page's) is a header of its own.
    std::vector<std::string> headersShown;
    for (const std::vector<TextRow>& rows : pages) {
        for (const TextRow& row : mergeOrphanFragments(rows, layout)) {
            if (row.empty()) continue;
            const std::string line = buildFixedWidthLine(row, layout);
            const std::string trimmed = config_text::trim(line);
            if (trimmed.empty()) continue;
            if (isRepeatedTableHeader(trimmed)) {
                if (std::find(headersShown.begin(), headersShown.end(), line) != headersShown.end()) continue;
                headersShown.push_back(line);
            }
            output.push_back(line);
            if (maxLines && static_cast<long long>(output.size()) >= *maxLines) return joinLines(output);
        }
    }
    std::string text = joinLines(output);
    if (config_text::trim(text).empty()) throw FernhollowException(kNoTextMessage);
    return text;
}

}  // namespace fernhollow
