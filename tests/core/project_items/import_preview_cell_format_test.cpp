/*
 * Checks how imported text is shown in a preview and how sample values are read from a table
 * column. The formatting tests call plain functions on lists of inputs and expected texts, so they
 * need no database. The sampling tests run on a project opened by the shared fixture, through its
 * manager and path. Text that does not fit its kind comes back unchanged, a missing column or
 * blank table name gives an empty list, and a closed project throws.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "../duckdb/project_fixture.h"
#include "core/project_items/column_samples.h"
#include "core/project_items/import_preview_cell_format.h"

namespace fernhollow {
namespace {

// Turns the parsed fields into one string, so a single comparison covers the whole date and time
// and a failed parse reads "none". Millisecond and microsecond are separate three-digit parts
// printed side by side: 0 and 2 give ".000002".
std::string fieldsText(const std::optional<IsoDateTimeFields>& f) {
    if (!f) return "none";
    // A four-digit year needs 26 characters plus the terminator; snprintf would cut a longer text
    // instead of overrunning the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02d %02d:%02d:%02d.%03d%03d", f->year, f->month, f->day, f->hour,
                  f->minute, f->second, f->millisecond, f->microsecond);
    return buffer;
}

TEST(ImportPreviewCellFormat, PreviewCellsByKind) {
    struct Case {
        std::string value;
        std::string kind;
        std::optional<int> decimals;
        std::optional<TextDateFormat> dateFormat;
        std::optional<TextDateTimeFormat> dateTimeFormat;
        std::string expected;
    };
    // With no decimals given, numbers show two; a request for 25 is capped and -3 counts as 0, so
    // 1234.5 rounds up to "1235". A date cell drops the time part, while a datetime cell shows a
    // time for 44941.25 (a quarter day, 06:00) but the date alone for the whole serial 44941. The
    // eight digits of 20240115 are read as year, month and day, not as a serial.
    const std::vector<Case> cases = {
        {"1,234.5", "numeric", std::nullopt, std::nullopt, std::nullopt, "1234.50"},
        {"1,234.5", "numeric", 25, std::nullopt, std::nullopt, "1234.500000000000000000"},
        {"1,234.5", "numeric", -3, std::nullopt, std::nullopt, "1235"},
        {" -0.125 ", "numeric", 2, std::nullopt, std::nullopt, "-0.13"},
        {"abc", "numeric", 2, std::nullopt, std::nullopt, "abc"},
        {"", "numeric", 2, std::nullopt, std::nullopt, ""},
        {"1234.5", "Numeric", 2, std::nullopt, std::nullopt, "1234.5"},  // kinds compare with case
        {"44941", "date", std::nullopt, std::nullopt, std::nullopt, "2023-01-15"},
        {"20240115", "date", std::nullopt, std::nullopt, std::nullopt, "2024-01-15"},
        {"2024-01-15T10:30:00", "date", std::nullopt, std::nullopt, std::nullopt, "2024-01-15"},
        {"15/01/2024", "date", std::nullopt, TextDateFormat::euDmySlash, std::nullopt, "2024-01-15"},
        {"not a date", "date", std::nullopt, std::nullopt, std::nullopt, "not a date"},
        {"   ", "date", std::nullopt, std::nullopt, std::nullopt, "   "},
        {"44941.25", "datetime", std::nullopt, std::nullopt, std::nullopt, "2023-01-15 06:00:00"},
        {"44941", "datetime", std::nullopt, std::nullopt, std::nullopt, "2023-01-15"},
        {"2024-03-01 08:15:30", "datetime", std::nullopt, std::nullopt, std::nullopt, "2024-03-01 08:15:30"},
        {"03/01/2024 08:15", "datetime", std::nullopt, std::nullopt, TextDateTimeFormat::usMdyDateTime,
         "2024-03-01 08:15:00"},
        {"1.005", "numeric", 2, std::nullopt, std::nullopt, "1.01"},  // its own digits, not its double's
        {"-0.001", "numeric", 2, std::nullopt, std::nullopt, "0.00"},
        {"1e3", "numeric", 1, std::nullopt, std::nullopt, "1000.0"},
        {"x", "text", std::nullopt, std::nullopt, std::nullopt, "x"},
    };
    for (const auto& c : cases) {
        // The arguments are not in the order of the Case members: both date formats come before
        // the decimals, and the kind comes last.
        EXPECT_EQ(formatImportPreviewCell(c.value, c.dateFormat, c.dateTimeFormat, c.decimals, c.kind), c.expected)
            << c.kind << " '" << c.value << "'";
    }
}

TEST(ImportPreviewCellFormat, ExcelSerialsCountWholeDaysWhateverTheZone) {
    // Serial 1 is 1899-12-31, so the count starts from 1899-12-30, and the fraction is the share
    // of a day. 0.5 and 1000000 fall outside the accepted range. In the last row 0.0000115741 of a
    // day is 1.00000224 seconds, which must survive down to the microsecond as 00:00:01.000002.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"44941", "2023-01-15 00:00:00.000000"},     {"44941.5", "2023-01-15 12:00:00.000000"},
        {"1", "1899-12-31 00:00:00.000000"},         {"45,000.25", "2023-03-15 06:00:00.000000"},
        {"0.5", "none"},                             {"1000000", "none"},
        {"NaN", "none"},                             {"abc", "none"},
        {"45383.0000115741", "2024-04-01 00:00:01.000002"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(fieldsText(parseExcelSerialToDateTime(text)), expected) << text;
}

TEST(ImportPreviewCellFormat, FixedPointRoundsTiesAwayFromZero) {
    // printf would give 2 and 0.12 for the first two; 1.005 and 9.995 lie below their ties as doubles.
    const std::vector<std::tuple<double, int, std::string>> cases = {
        {2.5, 0, "3"},         {0.125, 2, "0.13"},   {3.5, 0, "4"},      {-2.5, 0, "-3"},  {1.005, 2, "1.00"},
        {0.1, 8, "0.10000000"}, {999.995, 2, "1000.00"}, {9.995, 2, "9.99"}, {99.5, 0, "100"}, {-0.0, 2, "0.00"},
        {1e20, 1, "100000000000000000000.0"}, {std::numeric_limits<double>::infinity(), 2, "Infinity"},
    };
    // A double is judged by its exact binary value, so 1.005 gives "1.00" here although the same
    // digits as preview text give "1.01". 99.5 checks that a carry can add a digit, -0.0 that zero
    // loses its sign, and 1e20 that whole parts beyond the 64-bit integer range still print in
    // full.
    for (const auto& [value, decimals, expected] : cases) {
        EXPECT_EQ(formatFixedPoint(value, decimals), expected) << value << " / " << decimals;
    }
}

TEST(ImportPreviewCellFormat, NumericCellDisplayOfAnyValue) {
    EXPECT_EQ(formatNumericCellDisplay(DbValue(2.5), 0), "3");
    // The decimals are capped at 8 here, a lower cap than the one for preview cells.
    EXPECT_EQ(formatNumericCellDisplay(DbValue(int64_t{7}), 20), "7.00000000");
    EXPECT_EQ(formatNumericCellDisplay(DbValue(std::string(" 7 ")), 2), "7.00");
    EXPECT_EQ(formatNumericCellDisplay(DbValue(std::string("1,250")), 1), "1250.0");
    EXPECT_EQ(formatNumericCellDisplay(DbValue(DbDecimal{"12.345"}), 2), "12.35");
    // A DbDecimal rounds on its own digits. As a double, 2.675 lies just below the tie and would
    // give -2.67.
    EXPECT_EQ(formatNumericCellDisplay(DbValue(DbDecimal{"-2.675"}), 2), "-2.68");
    EXPECT_EQ(formatNumericCellDisplay(DbValue(std::string("n/a")), 2), "n/a");
    EXPECT_EQ(formatNumericCellDisplay(DbValue(std::string("  ")), 2), "  ");
    // A null value shows as empty text, whereas blank or non-numeric text above is returned as it
    // came.
    EXPECT_EQ(formatNumericCellDisplay(DbValue(), 2), "");
}

using testing::ProjectFixture;

class ColumnSamplesTest : public ProjectFixture {};

TEST_F(ColumnSamplesTest, CleanseSamplesAreNonBlankTrimmedAndAtMostEighty) {
    // Of the 600 rows a third are NULL, a third are blank and 200 hold a padded date, enough to go
    // past the limit of 80. The dates repeat over 28 days, so reaching 80 samples also shows that
    // duplicates are kept.
    manager.execute("CREATE TABLE \"Ledger 2024\" (\"Posted On\" VARCHAR, Empty VARCHAR);"
                    "INSERT INTO \"Ledger 2024\" SELECT CASE WHEN range % 3 = 0 THEN NULL WHEN range % 3 = 1 THEN '  ' "
                    "ELSE ' 2024-01-' || lpad(CAST(range % 28 + 1 AS VARCHAR), 2, '0') || ' ' END, NULL FROM range(600)");
    const auto samples = ColumnSamples::loadCleanseFieldSamples(manager, path, "Posted On", "Ledger 2024");
    ASSERT_EQ(samples.size(), 80u);
    // A stored value is 12 characters with its two outer spaces, so a length of 10 proves the
    // trimming.
    for (const auto& sample : samples) EXPECT_EQ(sample.size(), 10u) << "'" << sample << "'";
    EXPECT_TRUE(ColumnSamples::loadCleanseFieldSamples(manager, path, "Empty", "Ledger 2024").empty());
    EXPECT_TRUE(ColumnSamples::loadCleanseFieldSamples(manager, path, "Posted On", "  ").empty());
    EXPECT_TRUE(ColumnSamples::loadCleanseFieldSamples(manager, "", "Posted On", "Ledger 2024").empty());
    // A missing column or a name with a quote is an empty list, never an error.
    EXPECT_TRUE(ColumnSamples::loadCleanseFieldSamples(manager, path, "x\" FROM t; --", "Ledger 2024").empty());
    // The failed lookups above must not cost the caller its open project.
    EXPECT_TRUE(manager.isOpen());
}

// A sample asked for after the user closed the project neither opens it again nor reads it.
TEST_F(ColumnSamplesTest, CleanseSamplesOfAClosedProjectEndTheReadAndLeaveItClosed) {
    manager.execute("CREATE TABLE t (d VARCHAR); INSERT INTO t VALUES ('01/02/2024')");
    manager.closeProject();
    EXPECT_THROW(ColumnSamples::loadCleanseFieldSamples(manager, path, "d", "t"), ProjectNotHeldException);
    EXPECT_FALSE(manager.isOpen());
    manager.openProject(path);  // for TearDown
}

}  // namespace
}  // namespace fernhollow
