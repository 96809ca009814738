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

}  // namespace
}  // namespace fernhollow
