#include <gtest/gtest.h>

#include "core/importers/excel/excel_import_column_model.h"
#include "core/importers/import_cell_values.h"
#include "core/utils/civil_date.h"

namespace fernhollow {
namespace {

using Model = ExcelImportColumnModel;
using ExcelType = Model::ColumnType;

Model excelModelOf(RawSheetRows rows) {
    Model model;
    model.rows = std::move(rows);
    model.syncColumnTypes();
    return model;
}

TEST(ExcelImportColumnModel, ProposesTypesFormatsAndDecimalsFromTheRows) {
    Model model = excelModelOf({{"Amount", "Amount", "2024 Sales", ""},
                           {"1,234.50", "x", "2024-01-31", "10.125"},
                           {"7", "y", "2024-02-01", "3"}});
    EXPECT_EQ(model.resolvedColumnNames(), (std::vector<std::string>{"Amount", "Amount_2", "c_2024_Sales", "Column_4"}));
    EXPECT_EQ(model.columnType(0), ExcelType::numeric);
    EXPECT_EQ(model.resolvedDecimals(0), 1);  // trailing zeros do not count
    EXPECT_EQ(model.columnType(1), ExcelType::stringType);
    EXPECT_EQ(model.columnType(2), ExcelType::date);
    EXPECT_EQ(model.resolvedDateFormat(2), TextDateFormat::isoYmd);
    EXPECT_EQ(model.resolvedDecimals(3), 3);

    // A hand choice survives the header switch; a type change re-proposes the decimals.
    model.onColumnTypeChanged(1, ExcelType::numeric);
    model.onDecimalsChanged(1, 3);
    model.useFirstRowAsHeader = false;
    model.syncColumnTypes();
    EXPECT_EQ(model.columnType(1), ExcelType::numeric);
    EXPECT_EQ(model.resolvedDecimals(1), 3);
    EXPECT_EQ(model.columnType(0), ExcelType::stringType);  // "Amount" is now a sample
    model.onColumnTypeChanged(1, ExcelType::date);
    model.onColumnTypeChanged(1, ExcelType::numeric);
    EXPECT_EQ(model.resolvedDecimals(1), 2);  // no numbers among the samples
    EXPECT_EQ(model.resolvedColumnNames().front(), "Column_1");
}

// A sheet's (a Google sheet's) amounts written as text are numbers where every one reads; codes
// with a leading zero stay text.
TEST(ExcelImportColumnModel, WrittenAmountsAreNumbersAndZeroPaddedCodesText) {
    Model model = excelModelOf({{"Refund", "Code"}, {"(45.25)", "01"}, {"$1,200.50", "094001"}, {"(3.10)", "7"}});
    EXPECT_EQ(model.columnType(0), ExcelType::numeric);
    EXPECT_EQ(model.resolvedDecimals(0), 2);
    EXPECT_EQ(model.columnType(1), ExcelType::stringType);
}

// Dates among words are proposed as text; a column the user sets to Date by hand gets the format
// its own dates are written in, so the import reads them as the preview shows them.
TEST(ExcelImportColumnModel, ADateColumnSetByHandReadsItsOwnDates) {
    Model model = excelModelOf({{"Posted", "Booked"},
                                {"2024-01-31", "31/01/2024"},
                                {"pending", "n/a"},
                                {"2024-02-29", "29/02/2024"},
                                {"x", "y"}});
    EXPECT_EQ(model.columnType(0), ExcelType::stringType);
    EXPECT_EQ(model.columnType(1), ExcelType::stringType);
    model.onColumnTypeChanged(0, ExcelType::date);
    model.onColumnTypeChanged(1, ExcelType::date);
    const auto config = model.tryBuildConfig("/d/a.xlsx", "S", "T");
    ASSERT_TRUE(config.has_value());
    struct Read {
        std::size_t column;
        const char* text;
        int32_t days;
    };
    for (const Read& r : std::vector<Read>{{0, "2024-01-31", static_cast<int32_t>(daysFromCivil(2024, 1, 31))},
                                           {0, "2024-02-29", static_cast<int32_t>(daysFromCivil(2024, 2, 29))},
                                           {1, "31/01/2024", static_cast<int32_t>(daysFromCivil(2024, 1, 31))},
                                           {1, "29/02/2024", static_cast<int32_t>(daysFromCivil(2024, 2, 29))}})
        EXPECT_EQ(dateCellValue(r.text, config->columnDateFormats[r.column]), r.days) << r.text;
}

TEST(ExcelImportColumnModel, SkipsAclBlankRowsAndBuildsTheConfiguration) {
    Model model;
    model.rows = {{"", ""}, {" ", ""}, {"", ""}, {"title", ""}, {"id", "when"}, {"1", "2024-01-15 10:00:00"}};
    model.ignoreRowsText = "1";
    model.aclProjectTable = true;
    model.syncColumnTypes();
    EXPECT_EQ(model.previewColumnHeaders(), (std::vector<std::string>{"id", "when"}));
    EXPECT_EQ(model.columnType(1), ExcelType::dateTime);
    model.aclProjectTable = false;
    model.syncColumnTypes();
    EXPECT_EQ(model.previewColumnHeaders(), (std::vector<std::string>{"Column 1", "Column 2"}));

    model.aclProjectTable = true;
    model.syncColumnTypes();
    EXPECT_FALSE(model.tryBuildConfig("/d/a.xlsx", "S", "  ").has_value());
    EXPECT_FALSE(model.tryBuildConfig("/d/a.xlsx", std::nullopt, "T").has_value());
    const auto config = model.tryBuildConfig("/d/a.xlsx", "S", " T ");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->tableName, "T");
    EXPECT_EQ(config->columnTypes, (std::vector<std::string>{"numeric", "datetime"}));
    EXPECT_EQ(config->columnDateTimeFormats, (std::vector<std::string>{"", "iso_datetime"}));
    EXPECT_EQ(config->columnDecimals, (std::vector<int>{0, 0}));
    EXPECT_EQ(config->ignoreFirstRows, 1);

    // A stored configuration's choices hold; without stored decimals they are guessed again.
    auto stored = ExcelImportConfig::fromJsonString(
        R"({"filePath":"f","sheetName":"S","columnNames":["id","when"],"columnTypes":["numeric","datetime"],)"
        R"("columnDateTimeFormats":["","iso_datetime_seconds"]})");
    Model applied = model;
    applied.applyColumnTypesFromConfig(stored);
    EXPECT_EQ(applied.resolvedDateTimeFormat(1), TextDateTimeFormat::isoDateTime);
    EXPECT_EQ(applied.resolvedDecimals(0), 0);
    EXPECT_EQ(Model::aclFieldsForConfig(*config).size(), 2u);
}

// A workbook that lost a column since the import was saved: the saved types go to the columns of
// the same name, never by place, and what no longer matches is said.
TEST(ExcelImportColumnModel, SavedTypesFollowTheColumnNamesOfAChangedSheet) {
    const auto saved = ExcelImportConfig::fromJsonString(
        R"({"filePath":"f","sheetName":"S","columnNames":["id","memo","amount"],)"
        R"("columnTypes":["string","string","numeric"],"columnDecimals":[0,0,3]})");
    Model model = excelModelOf({{"id", "amount", "region"}, {"1", "2.5", "north"}, {"2", "7", "south"}});
    const std::vector<std::string> changes = model.applyColumnTypesFromConfig(saved);
    EXPECT_EQ(changes, (std::vector<std::string>{"missing \"memo\"", "new \"region\""}));
    EXPECT_EQ(model.columnType(0), ExcelType::stringType);  // saved, though the cells are numbers
    EXPECT_EQ(model.columnType(1), ExcelType::numeric);
    EXPECT_EQ(model.resolvedDecimals(1), 3);
    EXPECT_TRUE(model.columnTypeUserSet(1));
    EXPECT_EQ(model.columnType(2), ExcelType::stringType);
    EXPECT_FALSE(model.columnTypeUserSet(2));  // a new column gets a proposal, not a saved type

    Model same = excelModelOf({{"id", "memo", "amount"}, {"1", "x", "2.5"}});
    EXPECT_TRUE(same.applyColumnTypesFromConfig(saved).empty());
    EXPECT_EQ(same.columnType(2), ExcelType::numeric);
}

TEST(ExcelImportColumnModel, TableNameSuggestions) {
    EXPECT_EQ(Model::suggestTableNameFromFileAndSheet("/d/Q1 Sales.xlsx", "Sheet1"), "Q1_Sales");
    EXPECT_EQ(Model::suggestTableNameFromFileAndSheet("C:\\d\\2024.xlsx", "North Region"), "t_2024_North_Region");
    EXPECT_EQ(Model::suggestTableNameFromFileAndSheet("/d/!!!.xlsx", "SHEET1"), "imported_excel");
    EXPECT_EQ(Model::sanitizeTableNameToken("--", false), "");
    EXPECT_EQ(excelModelOf({{"a b", "a-b", "a_b"}}).resolvedColumnNames(), (std::vector<std::string>{"a_b", "a_b_2", "a_b_3"}));
    EXPECT_TRUE(excelModelOf({}).previewColumnHeaders().empty());
}

// A date-time under a date-only number format reads "2024-03-03 13:45:00": its column is proposed
// Date-time, and a Date column chosen over it names each time it cuts before the import.
TEST(ExcelImportColumnModel, TimesOfDayAreKeptOrNamedBeforeTheImport) {
    Model model = excelModelOf({{"Booked"}, {"2024-03-01"}, {"2024-03-03 13:45:00"}, {"2024-03-04"}, {"2024-03-05"}});
    EXPECT_EQ(model.columnType(0), ExcelType::dateTime);
    EXPECT_EQ(model.wholeSheetNote(0), std::nullopt);
    model.onColumnTypeChanged(0, ExcelType::date);
    EXPECT_EQ(model.wholeSheetNote(0), "Booked: 1 value will lose the time of day as Date (row 3 \"2024-03-03 13:45:00\")");
    // Whole days say nothing.
    Model days = excelModelOf({{"Booked"}, {"2024-03-01"}, {"2024-03-02"}, {"2024-03-03 00:00:00"}, {"2024-03-04"}});
    EXPECT_EQ(days.columnType(0), ExcelType::date);
    EXPECT_EQ(days.wholeSheetNote(0), std::nullopt);
}

// A workbook writes its numbers shortest, so "1.0" is a text cell (a version): a Numeric column
// would store 1. Such a column is proposed String and the change named; a sheet exported as shown
// ("3.00" for a number formatted so) keeps its amounts Numeric.
TEST(ExcelImportColumnModel, NumberTextsWrittenWithZerosAreKeptAsWritten) {
    const RawSheetRows rows = {{"Version", "Amount"}, {"1.0", "3"}, {"2.0", "4.5"}, {"3", "7"}};
    Model model;
    model.numbersInShortestForm = true;
    model.rows = rows;
    model.syncColumnTypes();
    EXPECT_EQ(model.columnType(0), ExcelType::stringType);
    EXPECT_EQ(model.columnType(1), ExcelType::numeric);
    EXPECT_EQ(model.wholeSheetNote(0), "Version: 2 values would lose a leading zero, a trailing point or a trailing zero as "
                                       "Numeric (row 2 \"1.0\"); String keeps every value");
    model.onColumnTypeChanged(0, ExcelType::numeric);
    model.onDecimalsChanged(0, 0);
    EXPECT_NE(model.wholeSheetNote(0)->find("2 values will lose a leading zero, a trailing point or a trailing zero"),
              std::string::npos);
    model.onDecimalsChanged(0, 1);  // "1.0" and "2.0" as written
    EXPECT_EQ(model.wholeSheetNote(0), std::nullopt);

    Model shown = excelModelOf({{"Amount"}, {"3.00"}, {"10.50"}});
    EXPECT_EQ(shown.columnType(0), ExcelType::numeric);
}

// A first row of signs only gives made-up names and would lose its values as a header: it is
// proposed as a record, and the wizard says why; a header with a sign among names stays one.
TEST(ExcelImportColumnModel, AFirstRowWithoutALetterOrDigitIsARecord) {
    const struct {
        const char* what;
        RawSheetRows rows;
        bool header;
    } cases[] = {
        {"a sheet of signs", {{"&"}, {"*"}, {"%"}}, false},
        {"signs in two columns", {{"&", "-"}, {"*", "+"}, {"%", "="}}, false},
        {"a sign among names", {{"#", "Name"}, {"1", "Ann"}, {"2", "Bo"}}, true},
        {"a word over signs", {{"Mark"}, {"*"}, {"%"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Model model;
        model.rows = c.rows;
        model.proposeHeaderRow();
        EXPECT_EQ(model.useFirstRowAsHeader, c.header);
        if (!c.header) {
            EXPECT_EQ(model.headerNote(), "First line read as data: \"&\" (column 1) has no letter or digit to name a column: "
                                          "as a header its value would be lost.");
        }
    }
}

}  // namespace
}  // namespace fernhollow
