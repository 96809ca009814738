/*
 * Feeds hand-built page lines to layoutPdfReportText and compares the text that comes back, so the
 * layout rules run without a PDF being parsed. monospaceLine turns a string into words with x
 * positions, monospacePage stacks such lines down a page, and FakePdf serves the pages and counts
 * how many were read. The layout sees positions and words but no column numbers, so it has to work
 * the columns out again. The last test goes through extractTextFromPdfFile instead, for the
 * failure on a missing path.
 */
#include <gtest/gtest.h>

#include "core/print_report/pdf_report_text_extractor.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

// Column c stands at x = 30 + 6c, so a word at column 10 starts at 90. The expected strings count
// columns on this grid.
constexpr double kCharWidth = 6;
constexpr double kMargin = 30;

// A page line as a monospaced PDF would give it: each word of the text at its column.
PdfTextLine monospaceLine(double top, const std::string& text) {
    PdfTextLine line;
    line.top = top;
    line.fontSize = 10;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // find gives npos for the last word, and the clamp makes that word end with the text. In
        // "1001  Widget" the second word starts at i = 6, so its box runs from 66 to 102.
        const std::size_t end = std::min(text.find(' ', i), text.size());
        const double left = kMargin + static_cast<double>(i) * kCharWidth;
        line.words.push_back({text.substr(i, end - i), left, left + static_cast<double>(end - i) * kCharWidth});
        i = end;
    }
    line.left = line.words.empty() ? kMargin : line.words.front().left;
    return line;
}

std::vector<PdfTextLine> monospacePage(const std::vector<std::string>& texts) {
    std::vector<PdfTextLine> lines;
    for (std::size_t i = 0; i < texts.size(); ++i) lines.push_back(monospaceLine(40 + 12.0 * static_cast<double>(i), texts[i]));
    return lines;
}

class FakePdf : public PdfTextDocument {
public:
    explicit FakePdf(std::vector<std::vector<PdfTextLine>> pages) : pages_(std::move(pages)) {}
    int pageCount() const override { return static_cast<int>(pages_.size()); }
    std::vector<PdfTextLine> pageLines(int index) const override {
        ++pagesRead;
        return pages_[static_cast<std::size_t>(index)];
    }
    // Mutable because pageLines is const. The count runs on over calls, so checking a second cap
    // takes a new FakePdf.
    mutable int pagesRead = 0;

private:
    std::vector<std::vector<PdfTextLine>> pages_;
};

const std::string kHeader = "Product No  Description         Qty      Amount";

TEST(PdfReportLayout, WordsReturnToTheirColumnsAndTheRepeatedHeaderIsKeptOnce) {
    const std::vector<std::string> first = {kHeader, "1001        Widget               12    1,234.50",
                                            "1002        Gadget              300        3.00"};
    const std::vector<std::string> last = {kHeader, "1003        Sprocket             7         7.25", "Page 2 of 2"};
    // Lines are read top to bottom whatever order the page lists them in; an empty page adds nothing.
    std::vector<PdfTextLine> reversed = monospacePage(last);
    std::reverse(reversed.begin(), reversed.end());
    const FakePdf pdf({monospacePage(first), {}, reversed});
    EXPECT_EQ(layoutPdfReportText(pdf), kHeader + "\n" + first[1] + "\n" + first[2] + "\n" + last[1] + "\n" + last[2]);
}

TEST(PdfReportLayout, FragmentsAnchoredTokensAndCollisions) {
    struct Case {
        const char* what;
        std::vector<PdfTextWord> extra;  // words added to a keyed row "1001" at column 0
        std::string expected;
    };
    const auto at = [](double column, const std::string& text) {
        const double left = kMargin + column * kCharWidth;
        return PdfTextWord{text, left, left + static_cast<double>(text.size()) * kCharWidth};
    };
    // "Wid" fills columns 7 to 9 and ends at x = 90, so "get" moves to 90.5; its right edge is
    // worked out again to keep the box three characters wide.
    PdfTextWord touching = at(10, "get");
    touching.left += 0.5;  // starts 0.5 after "Wid" ends
    touching.right = touching.left + 3 * kCharWidth;
    PdfTextWord spaced = at(14, "DANIEL");  // set closer than a space, but printed with one
    // "KISHI," ends at 108 and column 14 is at 114, so a shift of 4.2 leaves a gap of 1.8, well
    // under one character.
    spaced.left -= 0.7 * kCharWidth;
    PdfTextWord comma = at(7, "KISHI,");
    comma.spaceAfter = true;
    // A word pushed on by an overlap starts one column after the earlier word's end: the 17
    // characters at column 6 end at 23, so "5.00" placed at 20 lands at 24.
    const std::vector<Case> cases = {
        {"touching words join", {at(7, "Wid"), touching}, "1001   Widget"},
        {"a space the page prints stays", {comma, spaced}, "1001   KISHI, DANIEL"},
        {"an amount keeps its column in the left zone", {at(30, "1,234.50")}, "1001                          1,234.50"},
        // Words whose boxes overlap are two words: each keeps every character, the later one moves on.
        {"an amount under a long text follows it", {at(6, "Averyverylongtext"), at(20, "5.00")},
         "1001  Averyverylongtext 5.00"},
        {"a plain word there follows the text", {at(6, "Averyverylongtext"), at(20, "Widget")},
         "1001  Averyverylongtext Widget"},
        {"overlapping amounts are pushed apart", {at(50, "1,234.50"), at(55, "99.00")},
         "1001" + std::string(46, ' ') + "1,234.50 99.00"},
        {"a later word far right keeps its column", {at(6, "Averyverylongdescription"), at(40, "5.00")},
         "1001  Averyverylongdescription" + std::string(10, ' ') + "5.00"},
    };
    for (const Case& c : cases) {
        PdfTextLine line = monospaceLine(40, "1001");
        line.words.insert(line.words.end(), c.extra.begin(), c.extra.end());
        // Five short numbers fix the character width at 6.
        const FakePdf pdf({{line, monospaceLine(60, "1 2 3 4 5")}});
        const std::string text = layoutPdfReportText(pdf);
        EXPECT_EQ(text.substr(0, text.find('\n')), c.expected) << c.what;
    }
}

TEST(PdfReportLayout, AWrappedDescriptionJoinsItsKeyedRowButNotATotalsLine) {
    // "blue" has no key and follows a keyed row, so it joins that row after one space. "carried"
    // stands at the same column 13 but follows the totals line, so it stays a line of its own with
    // its indent.
    const FakePdf pdf({monospacePage({"1001  Widget", "             blue", "Class Totals:   9.00", "             carried"})});
    EXPECT_EQ(layoutPdfReportText(pdf), "1001  Widget blue\nClass Totals:   9.00\n             carried");
}

TEST(PdfReportLayout, ACapReadsOnlyThePagesItNeeds) {
    const std::vector<std::string> rows = {"1001  A", "1002  B", "1003  C"};
    const FakePdf pdf({monospacePage(rows), monospacePage(rows), monospacePage(rows), monospacePage(rows)});
    // Three rows come from the first page and the fourth from the second, so two pages stay
    // unread. The repeated "1001  A" is kept, unlike the repeated column header above.
    EXPECT_EQ(layoutPdfReportText(pdf, 4), "1001  A\n1002  B\n1003  C\n1001  A");
    EXPECT_EQ(pdf.pagesRead, 2);
    const FakePdf again({monospacePage(rows), monospacePage(rows)});
    // A cap of 0 still gives one line, as a cap of 1 would.
    EXPECT_EQ(layoutPdfReportText(again, 0), "1001  A");
    EXPECT_EQ(again.pagesRead, 1);
}

TEST(PdfReportLayout, APdfWithoutTextSaysSo) {
    PdfTextLine blanks;
    // A space, a UTF-8 no-break space and an empty word: a page holding words like these counts as
    // a page without text.
    blanks.words = {{" ", 30, 36}, {"\xC2\xA0", 40, 46}, {"", 50, 50}};
    for (const FakePdf& pdf : {FakePdf({{}, {}}), FakePdf({{blanks}})}) {
        try {
            layoutPdfReportText(pdf);
            ADD_FAILURE() << "no failure";
        } catch (const FernhollowException& error) {
            EXPECT_STREQ(error.what(), "No extractable text in PDF. Scanned or image-only PDFs are not supported.");
        }
    }
}

TEST(PdfReportLayout, FileFailuresNameTheirCause) {
    const std::string missing = "/nonexistent/report.PDF";
    EXPECT_THROW(
        {
            try {
                extractTextFromPdfFile(missing);
            } catch (const FernhollowException& error) {
                EXPECT_EQ(std::string(error.what()), "File not found: " + missing);
                // Thrown on so that EXPECT_THROW sees it; with the exception swallowed here the
                // test would fail.
                throw;
            }
        },
        FernhollowException);
}

}  // namespace
}  // namespace fernhollow
