#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "core/print_report/pdf_report_text_extractor.h"
#include "support/pdf_test_writer.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using pdf_test::Page;
using pdf_test::TextPiece;

std::vector<std::string> nonBlankLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(" \f\r") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word == "\f" ? "" : word);
    return words;
}

// What poppler's own pdftotext prints for the file, page furniture and all.
std::string pdftotextLayout(const std::string& path) {
    std::string text;
    FILE* pipe = popen(("pdftotext -layout -enc UTF-8 '" + path + "' - 2>&1").c_str(), "r");
    if (!pipe) return "pdftotext did not start";
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) text.append(buffer.data(), n);
    const int status = pclose(pipe);
    return status == 0 ? text : "pdftotext failed: " + text;
}

// The reader's lines and pdftotext's lines hold the same words, line for line.
void expectSameWordsAsPdftotext(const std::string& path, const std::vector<std::string>& readerLines) {
    const std::vector<std::string> printed = nonBlankLines(pdftotextLayout(path));
    ASSERT_EQ(readerLines.size(), printed.size()) << pdftotextLayout(path);
    for (std::size_t i = 0; i < printed.size(); ++i) {
        EXPECT_EQ(wordsOf(readerLines[i]), wordsOf(printed[i])) << "line " << i + 1 << "\nreader:    " << readerLines[i]
                                                                << "\npdftotext: " << printed[i];
    }
}

struct Payment {
    const char* vendor;
    const char* payee;
    const char* amount;
};

const std::vector<Payment> kPayments = {
    {"CITIBANK - TRAVEL CBA CARD", "BAIN, J MATTHEW", "$1,619.73"},
    {"OFFICE DEPOT #1127", "O'NEIL, MARY-KATE", "$.00"},
    {"A & B JANITORIAL, LLC", "DE LA CRUZ, ANA", "-$12.50"},
    {"HOTEL DU LAC (GENEVA)", "LEFÈVRE, ÉLODIE", "€1.234,50"},
    {"LONDON RAIL", "SMYTHE-JONES, P", "£980.00"},
    {"CITIBANK - TRAVEL CBA CARD", "NG, T", "$27.00"},
};

// A state expenditure report in Helvetica: proportional text, names with commas, amounts with
// currency signs right-aligned at one edge, and one payee set as two pieces closer than a space.
std::vector<Page> expenditurePages() {
    std::vector<Page> pages;
    int number = 27;
    for (int p = 1; p <= 2; ++p) {
        Page page = {{40, 40, "STATE OF WESTMARCH - EXPENDITURE REPORT FY2023", 9},
                     {500, 40, "Page " + std::to_string(p) + " of 2", 7},
                     {40, 60, "No", 7},
                     {62, 60, "Date", 7},
                     {110, 60, "Vendor", 7},
                     {230, 60, "Payee", 7},
                     {470, 60, "Amount", 7, false, true}};
        double top = 74;
        TextPiece tight{230, 0, "KISHI,", 7};
        tight.then = "DANIEL M";
        tight.thenGap = 1.4;
        const auto row = [&](const std::string& vendor, TextPiece payee, const std::string& amount) {
            page.push_back({40, top, std::to_string(number++), 7});
            page.push_back({62, top, "07/0" + std::to_string(p) + "/2023", 7});
            page.push_back({110, top, vendor, 7});
            payee.top = top;
            page.push_back(payee);
            page.push_back({470, top, amount, 7, false, true});
            top += 11;
        };
        row("CITIBANK - TRAVEL CBA CARD", tight, "$3,000.00");
        for (const Payment& payment : kPayments) row(payment.vendor, {230, 0, payment.payee, 7}, payment.amount);
        pages.push_back(page);
    }
    return pages;
}

TEST(PdfPrintedText, LinesHoldTheWordsSpacesAndPunctuationThePagePrints) {
    testing::TempDir dir;
    const std::string path = (dir / "expenditure.pdf").string();
    pdf_test::writePdf(path, expenditurePages());
    const std::vector<std::string> lines = nonBlankLines(extractTextFromPdfFile(path));
    expectSameWordsAsPdftotext(path, lines);
    ASSERT_EQ(lines.size(), 18u);
    // Every character of a name and an amount stays, with the space the page prints.
    for (const char* part : {"KISHI, DANIEL M", "BAIN, J MATTHEW", "CITIBANK - TRAVEL CBA CARD", "O'NEIL, MARY-KATE",
                             "LEFÈVRE, ÉLODIE", "€1.234,50", "£980.00", "$.00", "-$12.50", "A & B JANITORIAL, LLC"}) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }))
            << part;
    }
    // Columns printed at one x stay at one column: the payee starts where its heading does.
    const std::size_t payeeColumn = lines[1].find("Payee");
    EXPECT_EQ(lines[2].find("KISHI, DANIEL M"), payeeColumn) << lines[2];
    EXPECT_EQ(lines[3].find("BAIN, J MATTHEW"), payeeColumn) << lines[3];
    // A cap stops after the lines asked for, with the same text.
    const std::vector<std::string> first = nonBlankLines(extractTextFromPdfFile(path, 5));
    EXPECT_EQ(first, std::vector<std::string>(lines.begin(), lines.begin() + 5));
}

// A Courier inventory listing: one drawn line per report line, amounts right-aligned. Its lines
// come back character for character, so fields cut by column hold the printed values.
TEST(PdfPrintedText, AMonospacedReportComesBackCharacterForCharacter) {
    const std::vector<std::string> report = {
        "Product No  Description             Qty   Unit Cost       Value",
        "100200300   BOLT, HEX 1/4\" ZINC       1200        0.05       60.00",
        "100200301   NUT, WING M6 (BOX/100)      15       12.99      194.85",
        "100200302   WASHER - FLAT, 3/8\"         0        0.02        0.00",
        "100200303   SEALANT, CLEAR 300ML        48        6.45      309.60",
        "100200304   GLOVES, NITRILE L          250        0.19       47.50",
        "100200305   DRILL BIT SET, 19 PC         3       24.00       72.00",
    };
    std::vector<Page> pages(1);
    double top = 60;
    for (const std::string& line : report) {
        pages[0].push_back({36, top, line, 10, true});
        top += 14;
    }
    testing::TempDir dir;
    const std::string path = (dir / "inventory.pdf").string();
    pdf_test::writePdf(path, pages);
    const std::vector<std::string> lines = nonBlankLines(extractTextFromPdfFile(path));
    expectSameWordsAsPdftotext(path, lines);
    EXPECT_EQ(lines, report);
}

// A payslip in Helvetica: a keyed employee line, then lines without keys whose amounts stand
// under the key line's columns, and a name whose words are a space apart.
std::vector<Page> payslipPages() {
    Page page = {{40, 40, "NORTHWIND PAYROLL SERVICES", 10}, {420, 40, "PAYSLIP 07/2023", 10},
                 {40, 58, "1001", 8},                    {80, 58, "ENGLERT, PAYTON A", 8},
                 {250, 58, "Dept 12", 8},                {560, 58, "Grade B", 8, false, true},
                 {40, 76, "Earnings", 8},                {250, 76, "Hours", 8},
                 {330, 76, "Rate", 8},                   {560, 76, "Amount", 8, false, true}};
    struct Line {
        const char* what;
        const char* hours;
        const char* rate;
        const char* amount;
    };
    const std::vector<Line> lines = {{"Basic pay", "160.00", "25.00", "4,000.00"}, {"Overtime", "10.00", "37.50", "375.00"},
                                     {"Holiday pay", "8.00", "25.00", "200.00"},   {"Deductions", "", "", ""},
                                     {"Income tax", "", "", "-812.00"},            {"Social security", "", "", "-290.00"},
                                     {"Pension", "", "", "-120.00"},               {"Union dues", "", "", "-15.00"},
                                     {"Net pay", "", "", "3,338.00"},              {"Paid to account ending 4471", "", "", ""},
                                     {"Questions: payroll@northwind.example", "", "", ""}};
    double top = 90;
    for (const Line& line : lines) {
        page.push_back({40, top, line.what, 8});
        if (*line.hours) page.push_back({250, top, line.hours, 8});
        if (*line.rate) page.push_back({330, top, line.rate, 8});
        if (*line.amount) page.push_back({560, top, line.amount, 8, false, true});
        top += 12;
    }
    return {page};
}

// Every printed line is a line of its own, in the order printed, and a name keeps the one space
// between its words: as pdftotext -layout reads the page, upright or turned.
TEST(PdfPrintedText, EveryPrintedLineIsALineWithItsWordsAsPrinted) {
    struct Case {
        const char* what;
        std::vector<Page> pages;
        int rotate;
        std::size_t lines;
    };
    Page rotated = {{40, 40, "Account", 9}, {160, 40, "Name", 9}, {520, 40, "Balance", 9, false, true},
                    {40, 56, "4711", 9},    {160, 56, "LEFEVRE, ANNE M", 9}, {520, 56, "1,234.50", 9, false, true},
                    {40, 70, "4712", 9},    {160, 70, "NG, T", 9},           {520, 70, "-12.00", 9, false, true}};
    // An inventory whose second, landscape page heads more columns than the first.
    const Page portrait = {{40, 40, "Product No", 9},      {120, 40, "Description", 9}, {400, 40, "Qty", 9, false, true},
                           {40, 54, "100200300", 9},       {120, 54, "BOLT, HEX ZINC", 9}, {400, 54, "1200", 9, false, true}};
    const Page landscape = {{40, 40, "Product No", 9},  {120, 40, "Description", 9}, {330, 40, "Bin", 9},
                            {560, 40, "Qty", 9, false, true}, {700, 40, "Value", 9, false, true},
                            {40, 54, "100200301", 9},   {120, 54, "NUT, WING M6", 9}, {330, 54, "A-07", 9},
                            {560, 54, "15", 9, false, true},  {700, 54, "194.85", 9, false, true}};
    const std::vector<Case> cases = {
        {"a payslip", payslipPages(), 0, 14},
        {"a landscape page turned a quarter", {rotated}, 90, 3},
        {"turned pages heading other columns", {portrait, landscape}, 90, 4},
        // Read across its lines, the state names would run together and the figures of
        // different rows glue into one number.
        {"a landscape table printed sideways on an unturned sheet", {rotated}, 270, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        const std::string path = (dir / "report.pdf").string();
        pdf_test::writePdf(path, c.pages, c.rotate);
        const std::vector<std::string> lines = nonBlankLines(extractTextFromPdfFile(path));
        expectSameWordsAsPdftotext(path, lines);
        EXPECT_EQ(lines.size(), c.lines);
        for (const std::string& line : lines) {
            for (const char* name : {"ENGLERT, PAYTON A", "LEFEVRE, ANNE M"}) {
                const std::string first(name, std::string(name).find(','));
                if (line.find(first) != std::string::npos) {
                    EXPECT_NE(line.find(name), std::string::npos) << line;
                }
            }
        }
    }
}

}  // namespace
}  // namespace fernhollow
