#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QTableWidget>

#include "support/pdf_test_writer.h"
#include "core/print_report/print_report_import.h"
#include "core/print_report/print_report_registration.h"
#include "core/qxj/import_print_report_qxj_command.h"
#include "core/sql_executor/app_command_registry.h"
#include "import_wizard_test_support.h"
#include "ui/importers/report_reader_screen.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui::testing {
namespace {

struct Claim {
    std::string no;
    std::string claimant;
    std::string amount;  // as printed
    std::string date;    // MM/DD/YYYY
};

// A fixed-width line of claim `c`: number at 0, claimant at 6, the amount right-aligned to end
// at 37, the date at 38.
std::string claimLine(const Claim& c) {
    std::string line = c.no + std::string(6 - c.no.size(), ' ') + c.claimant;
    line += std::string(37 - line.size() - c.amount.size(), ' ') + c.amount + " " + c.date;
    return line;
}

const char* const kClaimsTitle = "CLAIMS PAID";

std::string claimsText(const std::vector<Claim>& claims) {
    std::string text = std::string(kClaimsTitle) + "\nNo    Claimant                 Amount Date\n";
    for (const Claim& c : claims) text += claimLine(c) + "\n";
    return text;
}

// The same lines as a PDF set in Courier, four claims a page, each value placed on its own as a
// report writer does, the amounts right-aligned.
void writeClaimsPdf(const std::string& path, const std::vector<Claim>& claims) {
    constexpr double kSize = 10;
    constexpr double kColumn = 6;  // Courier's advance at 10 pt
    const auto at = [](int column) { return 40 + kColumn * column; };
    std::vector<pdf_test::Page> pages;
    for (std::size_t i = 0; i < claims.size(); ++i) {
        if (i % 4 == 0) {
            pages.emplace_back();
            pages.back().push_back(pdf_test::TextPiece(at(0), 40, kClaimsTitle, kSize, true));
            const std::pair<int, const char*> headings[] = {{0, "No"}, {6, "Claimant"}, {31, "Amount"}, {38, "Date"}};
            for (const auto& [column, heading] : headings)
                pages.back().push_back(pdf_test::TextPiece(at(column), 54, heading, kSize, true));
        }
        const Claim& c = claims[i];
        const double top = 68 + 14.0 * static_cast<double>(i % 4);
        pages.back().push_back({at(0), top, c.no, kSize, true});
        pages.back().push_back({at(6), top, c.claimant, kSize, true});
        pages.back().push_back({at(37), top, c.amount, kSize, true, true});
        pages.back().push_back({at(38), top, c.date, kSize, true});
    }
    pdf_test::writePdf(path, pages);
}

// What the table must hold, worked out from the claims themselves: the number without its
// leading zeros, the amount without its thousands commas, the date as ISO.
std::string claimsByHand(const std::vector<Claim>& claims) {
    std::string out;
    for (const Claim& c : claims) {
        std::string amount;
        for (char ch : c.amount) {
            if (ch == '.' && (amount.empty() || amount == "-")) amount += '0';  // ".00" is 0.00
            if (ch != ',') amount += ch;
        }
        out += std::to_string(std::stoi(c.no)) + "|" + c.claimant + "|" + amount + "|" + c.date.substr(6, 4) + "-" +
               c.date.substr(0, 2) + "-" + c.date.substr(3, 2) + "\n";
    }
    return out;
}

// The four fields, placed by where the first claim's values stand on the reader's own lines, so
// the PDF's layout decides the columns as it would for the user.
void defineClaimFields(ReportReaderController& reader, const Claim& first) {
    const auto& lines = reader.lines();
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const ReportLine& l) {
        return l.text.find(first.claimant) != std::string::npos;
    });
    ASSERT_NE(line, lines.end());
    const auto column = [&](const std::string& value) { return static_cast<int>(line->text.find(value)); };
    const int claimant = column(first.claimant);
    const int date = column(first.date);
    reader.addFilter({LineType::data, column(first.no), first.no, MatchType::numeric});
    reader.applyFilters();
    reader.createField("No", column(first.no), claimant - 1, LineType::data, std::nullopt, std::nullopt, 0, "Number");
    reader.createField("Claimant", claimant, claimant + 21, LineType::data, std::nullopt, std::nullopt, std::nullopt,
                       "String");
    reader.createField("Amount", claimant + 21, date - 1, LineType::data, std::nullopt, std::nullopt, 2, "Number");
    reader.createField("Paid", date, date + 10, LineType::data, std::string("us_mdy_slash"), std::nullopt, std::nullopt,
                       "Date");
}

struct ClaimsSource {
    const char* file;
    std::function<void(const std::string& path, const std::vector<Claim>&)> write;
};

// Imported from the reader, then the report changes (a value corrected, claims added on a new
// page) and the logged command runs again: each time the table holds what the reader's preview
// showed, and what the claims say by hand.
TEST(ReportReaderImport, TheTableHoldsThePreviewAndFollowsTheChangedReport) {
    const std::vector<Claim> first = {{"00101", "KISHI, DANIEL M", "1,619.73", "07/14/2023"},
                                      {"00102", "BAIN, J MATTHEW", ".00", "07/15/2023"},
                                      {"00103", "O'NEIL, MARY-KATE", "-12.50", "12/01/2023"}};
    std::vector<Claim> second = first;
    second[1].amount = "2,000.05";
    for (const char* no : {"00104", "00105"}) second.push_back({no, "DE LA CRUZ, ANA", "98,765.43", "01/31/2024"});
    const ClaimsSource sources[] = {
        {"claims.txt", [](const std::string& path, const std::vector<Claim>& c) { writeFile(path, claimsText(c)); }},
        {"claims.pdf", writeClaimsPdf},
    };
    registerPrintReportImporter();
    const auto replay = AppCommandRegistry::handlerFor(AppCommand::importPrintReport);
    ASSERT_TRUE(replay);
    const std::string query = "SELECT No, trim(Claimant), Amount, Paid FROM claims ORDER BY rowid";
    for (const ClaimsSource& source : sources) {
        SCOPED_TRACE(source.file);
        WizardProject project;
        const std::string path = (project.dir / source.file).string();
        source.write(path, first);
        ReportReaderImportResult result;
        auto* screen = openReportReader(nullptr, *project.worker, project.path(), false,
                                        [&](const ReportReaderImportResult& r) { result = r; });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
        screen->loadPath(path);
        defineClaimFields(screen->controller(), first.front());
        const std::string shown = tableCellsText(screen->previewTable());
        EXPECT_EQ(shown, claimsByHand(first));
        const std::string definition = screen->definitionJson();
        QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
        ASSERT_TRUE(fernhollow::testing::waitForEvent([&] { return result.tableName == "claims"; }, 10000));
        EXPECT_EQ(result.rowCount, 3);
        EXPECT_EQ(project.columns("claims"), "No DECIMAL(18,0)\nClaimant VARCHAR\nAmount DECIMAL(18,2)\nPaid DATE\n");
        EXPECT_EQ(project.rows(query), shown);

        // The report changes under the same name; the logged command reads it again, and a
        // reader restored from the same definition previews what the table now holds.
        source.write(path, second);
        const std::string command = buildImportPrintReportSqlCommand(definition, "claims");
        AppCommandContext context{DuckDbManager::instance(), "SQL Script", std::nullopt, std::string("s1"), std::nullopt,
                                  std::nullopt, std::string("s1"), command};
        EXPECT_EQ((*replay)(command, context), 5);
        EXPECT_EQ(project.rows(query), claimsByHand(second));
        ReportReaderScreenInputs inputs;
        inputs.taskMode = true;
        inputs.savedDefinition = definition;
        ReportReaderScreen restored(std::move(inputs), nullptr);
        EXPECT_EQ(tableCellsText(restored.previewTable()), project.rows(query));
    }
}

// A value that will not read as its field's type shows as the NULL the table will hold, in red,
// with the report's own text in its tooltip; the values beside it show as usual.
TEST(ReportReaderImport, AValueThatWillNotConvertShowsAsARedNull) {
    WizardProject project;
    const std::string path = (project.dir / "claims.txt").string();
    const std::vector<Claim> claims = {{"00101", "KISHI, DANIEL M", "1,619.73", "07/14/2023"},
                                       {"00102", "BAIN, J MATTHEW", "n/a", "07/40/2023"},
                                       {"00103", "NG, T", "27.5", "12/01/2023"}};
    writeFile(path, claimsText(claims));
    ReportReaderScreenInputs inputs;
    inputs.projectPath = project.path();
    ReportReaderScreen screen(std::move(inputs), project.worker.get());
    screen.resize(1100, 940);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.loadPath(path);
    defineClaimFields(screen.controller(), claims.front());
    QTableWidget* preview = screen.previewTable();
    EXPECT_EQ(tableCellsText(preview), "101|KISHI, DANIEL M|1619.73|2023-07-14\n102|BAIN, J MATTHEW|NULL|NULL\n"
                                      "103|NG, T|27.50|2023-12-01\n");
    const QColor red = preview->item(1, 2)->foreground().color();
    EXPECT_GT(red.red(), 2 * std::max(red.green(), red.blue())) << red.name().toStdString();
    EXPECT_EQ(preview->item(1, 2)->toolTip(), "\"n/a\" is no Number: the table holds NULL");
    EXPECT_EQ(preview->item(1, 3)->toolTip(), "\"07/40/2023\" is no Date: the table holds NULL");
    EXPECT_EQ(preview->item(0, 2)->foreground().color(), preview->item(0, 1)->foreground().color());
    EXPECT_TRUE(preview->item(0, 2)->toolTip().isEmpty());
    preview->scrollToItem(preview->item(1, 2));
    EXPECT_FALSE(fernhollow::testing::saveScreenshot(&screen, QStringLiteral("report_reader"),
                                                     QStringLiteral("report_null_value"))
                     .isEmpty());
}

}  // namespace
}  // namespace fernhollow::ui::testing
