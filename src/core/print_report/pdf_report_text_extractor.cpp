#include "core/print_report/pdf_report_text_extractor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace pdf_report_layout_detail {

const char* const kNoTextMessage = "No extractable text in PDF. Scanned or image-only PDFs are not supported.";

using TextRow = std::vector<PdfTextWord>;  // kept in ascending order of left

// Column reports put their keys near the left margin and their amounts in the right zone; the
// distances are in character widths.
constexpr double kKeyZoneColumns = 16;
constexpr double kRightZoneColumns = 46;

std::vector<std::string> utf8Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        length = std::min(length, text.size() - i);
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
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

std::vector<TextRow> mergeOrphanFragments(const std::vector<TextRow>& rows, const Layout& layout) {
    std::vector<TextRow> merged;
    for (const TextRow& row : rows) {
        const bool joins = !row.empty() && !isStructuralLine(config_text::trim(joinedText(row))) &&
                           !startsNewDataRow(row, layout) && !merged.empty() && !merged.back().empty() &&
                           !isStructuralLine(config_text::trim(joinedText(merged.back()))) &&
                           startsNewDataRow(merged.back(), layout);
        if (!joins) {
            merged.push_back(row);
            continue;
        }
        TextRow& last = merged.back();
        last.insert(last.end(), row.begin(), row.end());
        std::stable_sort(last.begin(), last.end(), [](const PdfTextWord& a, const PdfTextWord& b) { return a.left < b.left; });
    }
    return merged;
}

bool isFixedColumnToken(const std::string& t) {
    static const ConfigRegex flag(R"(^[AD]$)");
    static const ConfigRegex date(R"(^\d{1,2}/\d{2}/\d{4}$)");
    static const ConfigRegex amount(R"(^-?[\d,]+\.\d+$)");
    static const ConfigRegex integer(R"(^-?[\d,]+$)");
    static const ConfigRegex phone(R"(^\(\d{3}\)\d{3}-\d{4}$)");
    return flag.matches(t) || date.matches(t) || amount.matches(t) || (t.size() >= 3 && integer.matches(t)) ||
           phone.matches(t);
}

long long nearestColumn(double value) { return std::llround(value); }

std::string buildFixedWidthLine(const TextRow& row, Layout layout) {
    if (layout.cw <= 0) layout.cw = 5.0;
    const double threshold = layout.ox + kRightZoneColumns * layout.cw;
    std::vector<PdfTextWord> anchored;
    std::vector<PdfTextWord> floating;
    for (const PdfTextWord& segment : row) {
        if (segment.left >= threshold || isFixedColumnToken(config_text::trim(segment.text))) anchored.push_back(segment);
        else floating.push_back(segment);
    }
    std::map<long long, std::string> grid;
    std::stable_sort(anchored.begin(), anchored.end(),
                     [](const PdfTextWord& a, const PdfTextWord& b) { return a.left < b.left; });
    long long nextFree = 0;
    for (const PdfTextWord& segment : anchored) {
        long long col = std::max(nextFree, nearestColumn((segment.left - layout.ox) / layout.cw));
        const std::vector<std::string> characters = utf8Characters(segment.text);
        for (std::size_t i = 0; i < characters.size(); ++i) grid[col + static_cast<long long>(i)] = characters[i];
        nextFree = col + static_cast<long long>(characters.size()) + 1;
    }
    std::vector<std::string> flow;  // the floating string, one character per cell
    std::optional<double> previousRight;
    for (const PdfTextWord& segment : floating) {
        const long long target = nearestColumn((segment.left - layout.ox) / layout.cw);
        if (previousRight) {
            const double gap = segment.left - *previousRight;
            if (gap > 0.35 * layout.cw) {
                const long long n = std::clamp<long long>(nearestColumn(gap / layout.cw), 1, 500);
                if (target < static_cast<long long>(flow.size()) + n) flow.insert(flow.end(), static_cast<std::size_t>(n), " ");
            }
        }
        while (static_cast<long long>(flow.size()) < target) flow.emplace_back(" ");
        for (std::string& character : utf8Characters(segment.text)) flow.push_back(std::move(character));
        previousRight = segment.right;
    }
    for (std::size_t i = 0; i < flow.size(); ++i) grid.try_emplace(static_cast<long long>(i), flow[i]);
    if (grid.empty()) return "";
    std::string line;
    const long long last = grid.rbegin()->first;
    for (long long col = 0; col <= last; ++col) {
        const auto cell = grid.find(col);
        line += cell == grid.end() ? std::string(" ") : cell->second;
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
    bool headerShown = false;
    for (const std::vector<TextRow>& rows : pages) {
        for (const TextRow& row : mergeOrphanFragments(rows, layout)) {
            if (row.empty()) continue;
            const std::string line = buildFixedWidthLine(row, layout);
            const std::string trimmed = config_text::trim(line);
            if (trimmed.empty()) continue;
            if (isRepeatedTableHeader(trimmed)) {
                if (headerShown) continue;
                headerShown = true;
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
