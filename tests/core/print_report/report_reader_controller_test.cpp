/*
 * Checks how a text report becomes table rows: line filters tag lines as header, data or footer,
 * and fields cut columns out of the tagged lines. One table of cases tries a single filter against
 * a single line; the fixture tests load a small listing, add filters and then fields, and read the
 * line types and rows back. The remaining tests cover loading, table names, line selection,
 * listener calls and spans that lie outside the line.
 */
#include <gtest/gtest.h>

#include "core/print_report/report_reader_controller.h"

namespace fernhollow {
namespace {

struct FilterCase {
    MatchType type;
    int column;
    std::string literal;
    std::string line;
    bool matches;
};

TEST(LineFilter, EachTestOnItsSpan) {
    // For blank, notBlank, numeric and text the literal gives only the width: three spaces at
    // column 10 need three characters there, so a line with two left fails. Numeric takes digits
    // with spaces around them, but no point, no sign and no all-blank span. Contains and endsWith
    // look from the column to the end of the line. In a regex, ^ stands for the column, so three
    // digits are found at column 2 of "  123 x" but not at column 1. A pattern that does not
    // compile matches nothing.
    const std::vector<FilterCase> cases = {
        // A line no longer than the column matches nothing, whatever the test.
        {MatchType::blank, 5, "", "abcde", false},
        {MatchType::endsWith, 5, "de", "abcde", false},
        {MatchType::exact, 0, "TOTAL", "TOTAL 12", true},
        {MatchType::exact, 0, "TOTAL", "TOTA", false},
        {MatchType::exact, 0, "TOTAL", "total 12", false},
        {MatchType::blank, 10, "   ", "0123456789   x", true},
        {MatchType::blank, 10, "   ", "0123456789  ", false},
        {MatchType::blank, 2, "", "abc", true},
        {MatchType::notBlank, 1, "  ", "a b ", true},
        {MatchType::notBlank, 1, "  ", "a   ", false},
        {MatchType::numeric, 0, "    ", " 42 ", true},
        {MatchType::numeric, 0, "    ", "12.5", false},
        {MatchType::numeric, 0, "  ", "-3", false},
        {MatchType::numeric, 0, " ", "  ", false},
        {MatchType::text, 0, "  ", "A1", true},
        {MatchType::text, 0, "  ", "1A", false},
        {MatchType::contains, 2, "Total", "  Class Total: 5", true},
        {MatchType::contains, 4, "Cl", "  Class", false},
        {MatchType::startsWith, 2, "Cl", "  Class", true},
        {MatchType::endsWith, 0, "-", "12.00-", true},
        {MatchType::regex, 2, "^\\d{3}", "  123 x", true},
        {MatchType::regex, 1, "^\\d{3}", "  123 x", false},
        {MatchType::regex, 0, "[", "[ anything", false},
        // Columns count characters: the accented letter is one column.
        {MatchType::exact, 4, "ABC", "Café ABC", false},
        {MatchType::exact, 5, "ABC", "Café ABC", true},
    };
    for (const FilterCase& c : cases) {
        const LineFilter filter{LineType::data, c.column, c.literal, c.type};
        EXPECT_EQ(filter.matches(c.line), c.matches)
            << matchTypeName(c.type) << " '" << c.literal << "' at " << c.column << " on '" << c.line << "'";
    }
}

// A small invoice listing: a header per customer, detail lines, a footer with the total.
const char* kReaderReport =
    "ACME LTD              Sales listing\n"
    "Customer: C001 North\n"
    "  1001 Widget        12.50\n"
    "  1002 Gadget         3.00\n"
    "Total:           15.50\n"
    "Customer: C002 South\n"
    "  1003 Sprocket       7.25\n"
    "Total:            7.25\n"
    "  1004 Orphan         1.00\n";

// GoogleTest builds a new fixture object for each test, so filters and fields added in one test do
// not reach the next.
class ReaderTest : public ::testing::Test {
protected:
    // The filters get the indexes 0, 1 and 2 in this order, and the tests below update and remove
    // them by index. The four spaces of the data filter cover columns 2 to 5, where the listing
    // has its item numbers.
    void SetUp() override {
        reader.loadReportFromText(kReaderReport, "/data/reports/Q3 sales-report (final).txt");
        reader.addFilter({LineType::header, 0, "Customer:", MatchType::exact});
        reader.addFilter({LineType::footer, 0, "Total:", MatchType::exact});
        reader.addFilter({LineType::data, 2, "    ", MatchType::numeric});
    }
    // Gives one letter per report line, the first of its type name. The listing ends in a newline,
    // so there is a tenth, empty line, which stays "u".
    std::string types() const {
        std::string out;
        for (const ReportLine& line : reader.lines()) out += lineTypeName(line.type)[0];
        return out;
    }
    ReportReaderController reader;
};

TEST_F(ReaderTest, RowsTakeTheHeaderAboveAndTheFooterBelow) {
    // The end column is exclusive: 10 to 14 cuts the four characters "C001". Cut text is trimmed
    // and may end before the end column, so Amount, 20 to 40, still yields "12.50" from a line of
    // 26 characters. The last optional argument is the number of decimals.
    reader.createField("Customer", 10, 14, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String");
    reader.createField("Item", 2, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    reader.createField("Amount", 20, 40, LineType::data, std::nullopt, std::nullopt, 2, "Number");
    reader.createField("Total", 17, 30, LineType::footer, std::nullopt, std::nullopt, std::nullopt, "String");
    EXPECT_EQ(types(), "uhddfhdfdu");
    EXPECT_EQ(reader.dataLineCount(), 4);
    EXPECT_EQ(reader.tableName(), "Q3_sales_report_final");
    const auto rows = reader.extractedTableRows();
    ASSERT_EQ(rows.size(), 4u);
    const PrintReportRow first = {{"Customer", "C001"}, {"Item", "1001"}, {"Amount", "12.50"}, {"Total", "15.50"}};
    EXPECT_EQ(rows[0], first);
    // Row 2 is item 1003, the first data line after the second Customer line, so its header value
    // has changed.
    EXPECT_EQ(rows[2][0].second, "C002");
    // Below the last footer there is no footer value; the header above still counts.
    const PrintReportRow last = {{"Customer", "C002"}, {"Item", "1004"}, {"Amount", "1.00"}, {"Total", ""}};
    EXPECT_EQ(rows[3], last);
}

TEST_F(ReaderTest, EarlierFiltersWinAndChangesRetypeOnlyWhatTheyTagged) {
    // A later filter never re-types a line an earlier one typed.
    reader.addFilter({LineType::footer, 0, "Customer", MatchType::startsWith});
    EXPECT_EQ(types(), "uhddfhdfdu");
    reader.updateFilter(1, {LineType::footer, 2, "1004", MatchType::exact});
    // The Total lines lose their type; the 1004 line keeps the detail type it already had.
    EXPECT_EQ(types(), "uhdduhdudu");
    reader.createField("Customer", 10, 14, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String");
    reader.addFilter({LineType::header, 0, "ACME", MatchType::exact});
    reader.removeFilter(0);  // another header filter remains: the header field stays
    EXPECT_EQ(reader.fields().size(), 1u);
    // The Customer lines fall through to the footer test that follows.
    EXPECT_EQ(types(), "hfddufdudu");
    // Removing index 0 moved the later filters down by one, so the ACME filter, added as index 4,
    // is now 3.
    reader.removeFilter(3);  // the last header filter: its fields and tags go
    EXPECT_TRUE(reader.fields().empty());
    EXPECT_EQ(types(), "ufddufdudu");
    reader.removeFilter(7);  // out of range: nothing, not even a notification
    reader.clearFilters();
    EXPECT_EQ(types(), "uuuuuuuuuu");
}

TEST_F(ReaderTest, FieldNamesStayUniqueWhenCreatedAndShareOneEntryWhenRenamed) {
    reader.createField("A", 2, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    // Decimals above 18 are cut down to 18, and a Number created without any gets 2.
    reader.createField("B", 7, 15, LineType::data, std::nullopt, std::nullopt, 25, "Number");
    EXPECT_EQ(reader.fields()[1].decimals, 18);
    reader.createField("A", 20, 40, LineType::data, std::nullopt, std::nullopt, std::nullopt, "Number");
    ASSERT_EQ(reader.fields().size(), 2u);
    EXPECT_EQ(reader.fields()[0].startCol, 20);  // in the old field's place
    EXPECT_EQ(reader.fields()[0].decimals, 2);
    // Unlike creating, renaming to a name in use leaves both fields in place. A row holds one
    // entry per name, and the later field supplies its value: "Widget" from columns 7 to 15, not
    // the amount from 20 to 40. A String field has no decimals.
    reader.updateField(1, "A", 7, 15, "String", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(reader.fields()[1].decimals.has_value());
    const auto rows = reader.extractedTableRows();
    const PrintReportRow first = {{"A", "Widget"}};
    EXPECT_EQ(rows[0], first);
}

TEST(ReportReaderController, SplittingSelectionFileNameAndNotifications) {
    ReportReaderController reader;
    int notified = 0;
    reader.addListener([&] { ++notified; });
    // A cap of 0 means no limit, the same as no cap. Lines are split at "\n" alone, so the "\r"
    // stays in the text of the first one.
    for (std::optional<int> cap : {std::optional<int>(5), std::optional<int>(0), std::optional<int>()}) {
        reader.loadReportFromText("a\r\nb\nc", "", cap);
        EXPECT_EQ(reader.lines().size(), 3u);
    }
    EXPECT_EQ(reader.lines()[0].text, "a\r");
    EXPECT_EQ(reader.tableName(), "i_Report");  // a blank path keeps the name
    reader.loadReportFromText("a\nb\nc", "C:\\reports\\2024 stock.txt", 2);
    EXPECT_EQ(reader.lines().size(), 2u);
    EXPECT_EQ(reader.tableName(), "t_2024_stock");
    EXPECT_EQ(reader.currentFileName(), "2024 stock.txt");
    reader.loadReportFromText("x\n", "C:/reports/jan.txt");
    ASSERT_EQ(reader.lines().size(), 2u);
    EXPECT_EQ(reader.lines()[1].text, "");
    EXPECT_EQ(reader.currentFileName(), "C:/reports/jan.txt");

    notified = 0;
    // With true the selection grows to a range that takes in the given line: 10, then 5 to 10,
    // then 5 to 12. With false a selected line is dropped, which leaves seven of the eight, while
    // an unselected one replaces the whole selection.
    reader.toggleLineSelection(10, true);
    reader.toggleLineSelection(5, true);
    EXPECT_EQ(reader.selectedLines(), (std::vector<int>{5, 6, 7, 8, 9, 10}));
    reader.toggleLineSelection(12, true);
    EXPECT_EQ(reader.selectedLines().front(), 5);
    EXPECT_EQ(reader.selectedLines().back(), 12);
    reader.toggleLineSelection(7, false);
    EXPECT_EQ(reader.selectedLines().size(), 7u);
    reader.toggleLineSelection(3, false);
    EXPECT_EQ(reader.selectedLines(), (std::vector<int>{3}));
    reader.toggleLineSelection(3, false);
    EXPECT_TRUE(reader.selectedLines().empty());
    // Each of the six toggles notifies once. Deleting a field that does not exist changes nothing
    // and so does not notify.
    EXPECT_EQ(notified, 6);
    reader.deleteField(0);
    EXPECT_EQ(notified, 6);
}

TEST(ReportReaderController, SuggestedTableNames) {
    // The folder and the last extension go, runs of other characters become one underscore, and
    // underscores at the ends are dropped. A name that starts with a digit gets "t_" in front, and
    // one with nothing left becomes "i_Report".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/r/Q3 sales-report (final).txt", "Q3_sales_report_final"},
        {"C:\\r\\2024 stock.txt", "t_2024_stock"},
        {"/r/__ ().txt", "i_Report"},
        {"/r/.txt", "i_Report"},
        {"/r/a.b.c", "a_b"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(suggestPrintReportTableNameFromFilePath(path), name) << path;
}

TEST(ReportReaderController, OutOfRangeSpansCutNothingInsteadOfFailing) {
    ReportReaderController reader;
    reader.loadReportFromText("  1001 Widget\n  1002", "");
    reader.addFilter({LineType::data, -3, "      ", MatchType::notBlank});
    reader.createField("Name", 7, 40, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    // An end before the start gives an empty value. The negative start of the next field counts as
    // column 0 while its end stays at 6, so "  1001" is cut and trimmed to "1001".
    reader.createField("Odd", 6, 2, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    reader.createField("Lead", -4, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    const auto rows = reader.extractedTableRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (PrintReportRow{{"Name", "Widget"}, {"Odd", ""}, {"Lead", "1001"}}));
    EXPECT_EQ(rows[1], (PrintReportRow{{"Name", ""}, {"Odd", ""}, {"Lead", "1002"}}));
}

}  // namespace
}  // namespace fernhollow
